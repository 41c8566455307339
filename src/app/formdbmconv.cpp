/*
 * Keeps two number fields, dBm and watts, showing the same power. A change, a button or Return in
 * a field calls ConvertDbmToWatts or ConvertWattsToDbm, which take the value through the DbmConv
 * functions and write the other field. Both conversions stay off until Form_Load has put the
 * initial texts in place, and each switches the opposite one off while it writes. Form_Unload
 * keeps the dBm value so that the next Form_Load can bring it back.
 */
#include "app/formdbmconv.h"

#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The two texts are the same power (30 dBm is 1 W), so they agree although no conversion runs when
// they are set.
constexpr const char* InitialDbmText = "30.0";
constexpr const char* InitialWattsText = "1.00";

} // namespace

namespace DbmConv {

double DbmToWatts(double dbm)
{
    // Example: 40 dBm gives 10^4 x 0.001 = 10 W; each 10 dB step is a factor of ten.
    return std::pow(10.0, dbm / 10.0) * 0.001;
}

std::optional<double> WattsToDbm(double watts)
{
    // Written as a negated test so that a NaN, for which watts > 0.0 is false, is turned away with
    // zero and negative values.
    if (!(watts > 0.0))
        return std::nullopt;
    // Example: 2 W is 2000 times 0.001, and ln 2000 / ln 10 = 3.301, which gives 33.01 dBm.
    return 10.0 * std::log(watts / 0.001) / std::log(10.0);
}

} // namespace DbmConv

formDbmConv::formDbmConv()
{
    setObjectName("formDbmConv");
    setWindowTitle("dBm Converter");

    labelDbm = new QLabel("dBm:", this);
    labelWatts = new QLabel("Watts:", this);

    textDbm = new TextNum(this);
    textDbm->setObjectName("textDbm");
    textDbm->setNumtype(TextNum::TypeDecimal);
    textDbm->setNumformat("0.0");
    // 10 to 50 dBm is 0.01 to 100 W, so the low end matches the least watts value set below.
    textDbm->setNummin(10);
    textDbm->setNummax(50);
    textDbm->setMaxlength(4);
    textDbm->SetSteps(0.1, 1.0);
    textDbm->setAlignment(Qt::AlignRight);

    textWatts = new TextNum(this);
    textWatts->setObjectName("textWatts");
    textWatts->setNumtype(TextNum::TypeDecimal);
    textWatts->setNumformat("0.00");
    textWatts->setNummin(0.01);
    textWatts->setMaxlength(7);
    textWatts->SetSteps(0.01, 0.1);
    textWatts->setAlignment(Qt::AlignRight);

    labelDbm->setBuddy(textDbm);
    labelWatts->setBuddy(textWatts);

    buttonCalcDbm = new QPushButton("Calc dBm", this);
    buttonCalcDbm->setObjectName("buttonCalcDbm");
    buttonCalcWatts = new QPushButton("Calc Watts", this);
    buttonCalcWatts->setObjectName("buttonCalcWatts");
    buttonClose = new QPushButton("&Close", this);
    buttonClose->setObjectName("buttonClose");

    auto* grid = new QGridLayout;
    grid->addWidget(labelDbm, 0, 0);
    grid->addWidget(textDbm, 0, 1);
    grid->addWidget(buttonCalcWatts, 0, 2);
    grid->addWidget(labelWatts, 1, 0);
    grid->addWidget(textWatts, 1, 1);
    grid->addWidget(buttonCalcDbm, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonClose);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(buttonCalcDbm, &QPushButton::clicked, this, [this] { buttonCalcDbm_Click(); });
    connect(buttonCalcWatts, &QPushButton::clicked, this, [this] { buttonCalcWatts_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(textDbm, &TextNum::Change, this, [this] { textDbm_Change(); });
    connect(textWatts, &TextNum::Change, this, [this] { textWatts_Change(); });
    textDbm->KeyDownHandler = [this](int& keyCode, int shift) { textDbm_KeyDown(keyCode, shift); };
    textWatts->KeyDownHandler = [this](int& keyCode, int shift) {
        textWatts_KeyDown(keyCode, shift);
    };
    connect(textDbm, &TextNum::DblClick, this, [this] { textDbm_DblClick(); });
    connect(textWatts, &TextNum::DblClick, this, [this] { textWatts_DblClick(); });
    connect(textDbm, &TextNum::DragDrop, this,
            [this](QWidget* source, QPoint) { textDbm_DragDrop(source); });
    connect(textWatts, &TextNum::DragDrop, this,
            [this](QWidget* source, QPoint) { textWatts_DragDrop(source); });

    // Design-time texts.
    textDbm->SetText(InitialDbmText);
    // Change is already connected here, but both flags are still false, so neither text starts a
    // conversion.
    textWatts->SetText(InitialWattsText);
}

formDbmConv::~formDbmConv() = default;

void formDbmConv::Form_Load()
{
    // The controls come back with their design-time texts; that is no conversion.
    wattsToDbmEnabled = false;
    dbmToWattsEnabled = false;
    textDbm->SetText(InitialDbmText);
    textWatts->SetText(InitialWattsText);

    // The flags must be on before lastDbm goes in, or its change would stop at the guard in
    // ConvertDbmToWatts and leave 1.00 in the watts field.
    wattsToDbmEnabled = true;
    dbmToWattsEnabled = true;
    if (lastDbm != 0.0)
        textDbm->SetValue(lastDbm); // its change fills the watts field
}

bool formDbmConv::Form_Unload()
{
    lastDbm = textDbm->Value();
    return true;
}

void formDbmConv::ConvertDbmToWatts()
{
    if (!dbmToWattsEnabled)
        return;
    const double watts = DbmConv::DbmToWatts(textDbm->Value());
    // Without this, textWatts_Change could convert the watts text back: 10.4 dBm is 0.01096 W, and
    // a field holding 0.01 would turn the dBm value into 10.0 while it is being typed.
    wattsToDbmEnabled = false;
    textWatts->SetValue(watts);
    wattsToDbmEnabled = true;
}

void formDbmConv::ConvertWattsToDbm()
{
    if (!wattsToDbmEnabled)
        return;
    // A watts value of 0 or less has no logarithm: the dBm field shows 0.
    const double dbm = DbmConv::WattsToDbm(textWatts->Value()).value_or(0.0);
    dbmToWattsEnabled = false;
    textDbm->SetValue(dbm);
    dbmToWattsEnabled = true;
}

// Converts without the length test of textWatts_Change, as Return in the watts field does, so a
// short text such as "0.5" gives its dBm value (about 27.0).
void formDbmConv::buttonCalcDbm_Click()
{
    ConvertWattsToDbm();
}

void formDbmConv::buttonCalcWatts_Click()
{
    ConvertDbmToWatts();
}

void formDbmConv::buttonClose_Click()
{
    Unload();
}

void formDbmConv::textDbm_Change()
{
    ConvertDbmToWatts();
}

void formDbmConv::textWatts_Change()
{
    // Typing "0.5" does not convert yet; "0.50" does.
    if (textWatts->text().size() >= 4)
        ConvertWattsToDbm();
}

void formDbmConv::textDbm_KeyDown(int& keyCode, int /*shift*/)
{
    if (keyCode != KeyCodes::KeyReturn)
        return;
    ConvertDbmToWatts();
    textDbm->setFocus();
}

void formDbmConv::textWatts_KeyDown(int& keyCode, int /*shift*/)
{
    if (keyCode != KeyCodes::KeyReturn)
        return;
    ConvertWattsToDbm();
    textWatts->setFocus();
}

void formDbmConv::textDbm_DblClick()
{
    textDbm->Drag();
}

void formDbmConv::textWatts_DblClick()
{
    textWatts->Drag();
}

void formDbmConv::textDbm_DragDrop(QWidget* source)
{
    DragCopy::DropText(textDbm, source);
}

void formDbmConv::textWatts_DragDrop(QWidget* source)
{
    DragCopy::DropText(textWatts, source);
}
