/*
 * Runs the window for the port settings of two links: it builds the pages, fills them from the
 * link objects and hands the edited values back on OK. Loading copies both links into the
 * controls. The port option buttons and the tab then decide which fields are open, and OK reads
 * the pages into plain structs that pass several checks before they are applied. Each page also
 * has a remembered TCP port, kept apart from its port field because the field shows a fixed number
 * while the Zova option is chosen. Form_Load resets the controls before loading, and the option
 * handlers rely on that known start.
 */
#include "terminal/ui/formportsettings.h"

#include "foundation/convert.h"
#include "foundation/modes.h"
#include "foundation/ui/dialogkeys.h"
#include "foundation/ui/mainwindowseam.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "link/swapports.h"
#include "platform/dialogs.h"
#include "terminal/ui/terminalcontrols.h"
#include "terminal/ui/terminalwindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using TerminalUi::Guarded;

namespace {

// The parent owns the new widget and deletes it, so the raw pointers kept in the form's members
// must not be deleted by hand. The object name is set here for each control built through this
// helper.
template <typename Widget>
Widget* Make(QWidget* parent, const QString& name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    return widget;
}

// Joins the three parts into an object name, so one build routine serves both pages: "frame",
// "Primary" and "ComPort" give "framePrimaryComPort".
QString Named(const char* before, const char* linkWord, const char* after)
{
    return QString::fromLatin1(before) + QString::fromLatin1(linkWord) + QString::fromLatin1(after);
}

// Each number is stored twice, as the visible text and as item data, and SelectedNumber reads the
// data first. Signals are blocked because clearing and refilling moves the current index.
// Afterwards the first entry is current, so the caller has to set the wanted index itself.
void FillNumbers(QComboBox* combo, const std::vector<std::int32_t>& numbers)
{
    const QSignalBlocker block(combo);
    combo->clear();
    for (std::int32_t number : numbers)
        combo->addItem(QString::number(number), number);
}

// These entries carry no item data. A number in such a list, like the stop bits "1" and "2", is
// therefore recovered by SelectedNumber from the text.
void FillTexts(QComboBox* combo, std::initializer_list<const char*> texts)
{
    combo->clear();
    for (const char* text : texts)
        combo->addItem(QString::fromLatin1(text));
}

// Selects a position when the list has it; otherwise the list keeps what it shows.
void SelectIfValid(QComboBox* combo, int index)
{
    if (index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

// Six characters are just enough for the largest value used here, "600.00".
void SetupSeconds(TextNum* field, double minimum, double maximum)
{
    field->setNumtype(TextNum::TypeDecimal);
    field->setNumformat("0.00");
    field->setNummin(minimum);
    field->setNummax(maximum);
    field->setMaxlength(6);
    field->SetSteps(0.1, 1.0);
}

// Covers one byte: two hex digits reach from 00 to FF, which is the range 0 to 255.
void SetupHexChar(TextNum* field)
{
    field->setNumtype(TextNum::TypeHex2);
    field->setNumformat("00");
    field->setNummin(0);
    field->setNummax(255);
    field->setMaxlength(2);
}

// Gives the number of the chosen entry, or nothing when no entry is chosen or neither its data nor
// its text is a number. Callers use the empty result to fall back on the link's present value, so
// it must stay distinct from 0.
std::optional<std::int32_t> SelectedNumber(const QComboBox* combo)
{
    if (combo->currentIndex() < 0)
        return std::nullopt;
    bool ok = false;
    const int value = combo->currentData().toInt(&ok);
    if (ok)
        return value;
    // Reached for entries added without data: an empty QVariant sets ok to false, and the text "2"
    // then gives 2.
    const int fromText = combo->currentText().toInt(&ok);
    return ok ? std::optional<std::int32_t>(fromText) : std::nullopt;
}

} // namespace

// The swap copies indexes by position in this array, so both pages must give the same kind of list
// at the same place. One more list means raising the 7 here, in the header and in PageState inside
// buttonSwap_Click.
std::array<QComboBox*, 7> formPortSettings::LinkPageControls::Lists() const
{
    return {comboPortNum, comboBaudRate, comboDataBits, comboParity, comboStopBits, comboDtrEnable, comboTxMode};
}

formPortSettings::formPortSettings()
{
    setObjectName(QStringLiteral("formPortSettings"));
    setWindowTitle(QStringLiteral("Port Settings"));
    BuildControls();
    ResetControls();
}

// ---- Building ----------------------------------------------------------------------------------

void formPortSettings::BuildLinkPage(QWidget* tab, LinkPageControls& page, const char* linkWord,
                                     const char* frameCaption, const char* note)
{
    // Builds one page from the link word, so both pages get the same controls under different
    // object names. Widgets are created in the order in which they appear, which Qt also takes as
    // the default Tab order.
    auto* tabLayout = new QVBoxLayout(tab);
    page.frameComPort = Make<QGroupBox>(tab, Named("frame", linkWord, "ComPort"));
    page.frameComPort->setTitle(QString::fromLatin1(frameCaption));
    tabLayout->addWidget(page.frameComPort);
    auto* grid = new QGridLayout(page.frameComPort);

    page.framePortSelect = Make<QGroupBox>(page.frameComPort, Named("frame", linkWord, "PortSelect"));
    page.framePortSelect->setTitle(QStringLiteral("Port Se&lect:"));
    auto* options = new QVBoxLayout(page.framePortSelect);
    page.optionUseComPort = Make<QRadioButton>(page.framePortSelect, Named("option", linkWord, "UseComPort"));
    page.optionUseComPort->setText(QStringLiteral("Com Port"));
    page.optionTcpUseIpPort = Make<QRadioButton>(page.framePortSelect, Named("option", linkWord, "TcpUseIpPort"));
    page.optionTcpUseIpPort->setText(QStringLiteral("IP Port"));
    page.optionTcpUseZovaPort = Make<QRadioButton>(page.framePortSelect, Named("option", linkWord, "TcpUseZovaPort"));
    page.optionTcpUseZovaPort->setText(QStringLiteral("Zova Port"));
    options->addWidget(page.optionUseComPort);
    options->addWidget(page.optionTcpUseIpPort);
    options->addWidget(page.optionTcpUseZovaPort);
    grid->addWidget(page.framePortSelect, 0, 0, 3, 1);

    page.labelNote = Make<QLabel>(page.frameComPort, Named("label", linkWord, "Note"));
    page.labelNote->setText(QString::fromLatin1(note));
    page.labelNote->setWordWrap(true);
    grid->addWidget(page.labelNote, 0, 2, 3, 1);

    page.textTcpRemoteHost = Make<TerminalTextBox>(page.frameComPort, Named("text", linkWord, "TcpRemoteHost"));
    page.textTcpRemotePort = Make<TextNum>(page.frameComPort, Named("text", linkWord, "TcpRemotePort"));
    page.textTcpRemotePort->setNumtype(TextNum::TypeWhole);
    page.textTcpRemotePort->setNummin(1);
    page.textTcpRemotePort->setNummax(65535);
    page.textTcpRemotePort->setMaxlength(5);
    page.textTcpRemotePort->SetSteps(1, 10, 100, 1000);

    // The lists are not editable, so the operator can pick an entry but not type one, and the
    // current text is one of the filled entries or empty.
    const auto makeCombo = [&](const char* name) {
        auto* combo = Make<QComboBox>(page.frameComPort, Named("combo", linkWord, name));
        combo->setEditable(false);
        return combo;
    };
    page.comboPortNum = makeCombo("PortNum");
    page.comboBaudRate = makeCombo("BaudRate");
    page.comboDataBits = makeCombo("DataBits");
    page.comboParity = makeCombo("Parity");
    page.comboStopBits = makeCombo("StopBits");
    page.comboDtrEnable = makeCombo("DtrEnable");
    page.comboTxMode = makeCombo("TxMode");

    // The order of the rows fixes both the place in the grid and the index in labelGeneral. That
    // array holds nine labels, so a further row needs it enlarged as well.
    const std::array<std::pair<const char*, QWidget*>, 9> rows{{
        {"IP A&ddress:", page.textTcpRemoteHost},
        {"IP Por&t #:", page.textTcpRemotePort},
        {"Co&m Port:", page.comboPortNum},
        {"&Baud Rate:", page.comboBaudRate},
        {"Da&ta Bits:", page.comboDataBits},
        {"Parit&y:", page.comboParity},
        {"Stop B&its:", page.comboStopBits},
        {"DTR Enab&le:", page.comboDtrEnable},
        {"Mo&de:", page.comboTxMode},
    }};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        auto* label = Make<QLabel>(page.frameComPort,
                                   Named("labelGeneral", linkWord, "") + QStringLiteral("_%1").arg(k));
        label->setText(QString::fromLatin1(rows[k].first));
        // The buddy makes the letter after "&" in the caption move the focus to the field beside
        // it.
        label->setBuddy(rows[k].second);
        page.labelGeneral[k] = label;
        // Grid rows 0 to 2 are taken by the option group and the note, so entry 0 lands in row 3
        // and entry 8 in row 11. The field spans columns 1 and 2, below the note.
        grid->addWidget(label, static_cast<int>(k) + 3, 0);
        grid->addWidget(rows[k].second, static_cast<int>(k) + 3, 1, 1, 2);
    }
}

void formPortSettings::BuildAdvancedPage(QWidget* tab)
{
    auto* tabLayout = new QVBoxLayout(tab);
    frameAdvancedSettings = Make<QGroupBox>(tab, QStringLiteral("frameAdvancedSettings"));
    frameAdvancedSettings->setTitle(QStringLiteral("Advanced Settings:"));
    tabLayout->addWidget(frameAdvancedSettings);
    auto* grid = new QGridLayout(frameAdvancedSettings);

    checkIgnoreDCD = Make<QCheckBox>(frameAdvancedSettings, QStringLiteral("checkIgnoreDCD"));
    checkIgnoreDCD->setText(QStringLiteral("&Ignore DCD Before Tx'ing:"));
    checkIgnoreDCD->setLayoutDirection(Qt::RightToLeft);
    grid->addWidget(checkIgnoreDCD, 0, 0, 1, 3);

    textDcdTimeout = Make<TextNum>(frameAdvancedSettings, QStringLiteral("textDcdTimeout"));
    textCtsTimeout = Make<TextNum>(frameAdvancedSettings, QStringLiteral("textCtsTimeout"));
    textSyncChar = Make<TextNum>(frameAdvancedSettings, QStringLiteral("textSyncChar"));
    textEscChar = Make<TextNum>(frameAdvancedSettings, QStringLiteral("textEscChar"));
    textIpResponseInterval = Make<TextNum>(frameAdvancedSettings, QStringLiteral("textIpResponseInterval"));
    comboQspBaudrate = Make<QComboBox>(frameAdvancedSettings, QStringLiteral("comboQspBaudrate"));
    SetupSeconds(textDcdTimeout, 0.05, 600);
    SetupSeconds(textCtsTimeout, 0.05, 600);
    SetupSeconds(textIpResponseInterval, 0.75, MaxResponseSeconds);
    SetupHexChar(textSyncChar);
    SetupHexChar(textEscChar);
    // This list is filled once, here, and ResetControls leaves it alone. LoadSettings looks up its
    // index in the same entries, so the order must stay as given.
    for (std::int32_t rate : PortSettings::QspBaudRateEntries())
        comboQspBaudrate->addItem(QString::number(rate), rate);

    struct Row {
        const char* caption;
        const char* prefix;
        QWidget* field;
    };
    const std::array<Row, 6> rows{{
        {"&DCD   Timeout (S):", nullptr, textDcdTimeout},
        {"&CTS   Timeout (S):", nullptr, textCtsTimeout},
        {"S&YNC Character (in Hex):", "0x", textSyncChar},
        {"ESC   Character (in He&x):", "0x", textEscChar},
        {"&TCP/IP Response (S):", nullptr, textIpResponseInterval},
        {"Q&SP  Baud Rate:", nullptr, comboQspBaudrate},
    }};
    // Row 0 holds the check box, so the fields take rows 1 to 6. Column 1 is filled only for
    // entries with a prefix, the "0x" of the two hex characters; the others leave it empty.
    int row = 1;
    for (const Row& entry : rows) {
        auto* label = new QLabel(QString::fromLatin1(entry.caption), frameAdvancedSettings);
        label->setBuddy(entry.field);
        grid->addWidget(label, row, 0);
        if (entry.prefix != nullptr)
            grid->addWidget(new QLabel(QString::fromLatin1(entry.prefix), frameAdvancedSettings), row, 1);
        grid->addWidget(entry.field, row, 2);
        ++row;
    }
}

void formPortSettings::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    tabPortSettings = Make<QTabWidget>(this, QStringLiteral("tabPortSettings"));
    layout->addWidget(tabPortSettings);
    // The tab pages start without a parent. addTab below puts them into the tab widget, which then
    // owns them together with everything built on them.
    auto* primaryTab = new QWidget();
    auto* secondaryTab = new QWidget();
    auto* advancedTab = new QWidget();
    BuildLinkPage(primaryTab, primary, "Primary", "Primary Com Port:",
                  "The Primary Port      (Host/Local Port)      is the Main Port      for the tools of      this App.");
    BuildLinkPage(secondaryTab, secondary, "Secondary", "Secondary Com Port:",
                  "The Secondary Port (Remote Port) is used only for those tools that require two Ports.");
    BuildAdvancedPage(advancedTab);
    // The order of these calls fixes the indexes that EnableTabPage tests: 0 Primary, 1 Secondary,
    // 2 Advanced. Adding the first tab can already emit currentChanged, which does no harm as the
    // signals are connected further down, after the buttons exist that the handler touches.
    tabPortSettings->addTab(primaryTab, QStringLiteral("&Primary"));
    tabPortSettings->addTab(secondaryTab, QStringLiteral("&Secondary"));
    tabPortSettings->addTab(advancedTab, QStringLiteral("&Advanced"));

    auto* buttons = new QHBoxLayout();
    layout->addLayout(buttons);
    buttonSwap = Make<QPushButton>(this, QStringLiteral("buttonSwap"));
    buttonSwap->setText(QStringLiteral("Swap Com Po&rts"));
    buttonOK = Make<QPushButton>(this, QStringLiteral("buttonOK"));
    buttonOK->setText(QStringLiteral("&OK"));
    buttonOK->setDefault(true);
    buttonCancel = Make<QPushButton>(this, QStringLiteral("buttonCancel"));
    buttonCancel->setText(QStringLiteral("&Cancel"));
    DialogKeys::SetCancelButton(*buttonCancel);
    buttons->addWidget(buttonSwap);
    buttons->addStretch();
    buttons->addWidget(buttonOK);
    buttons->addWidget(buttonCancel);

    // Connects a signal to a member without parameters. The inner lambda takes no arguments, and
    // Qt drops the surplus ones, so clicked(bool) and currentChanged(int) can both go through it.
    const auto on = [this](auto* sender, auto signal, void (formPortSettings::*handler)()) {
        connect(sender, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on(buttonOK, &QPushButton::clicked, &formPortSettings::buttonOK_Click);
    on(buttonCancel, &QPushButton::clicked, &formPortSettings::buttonCancel_Click);
    on(buttonSwap, &QPushButton::clicked, &formPortSettings::buttonSwap_Click);
    on(tabPortSettings, &QTabWidget::currentChanged, &formPortSettings::tabPortSettings_Click);
    on(checkIgnoreDCD, &QCheckBox::toggled, &formPortSettings::checkIgnoreDCD_Click);
    on(primary.textTcpRemotePort, &TextNum::Change, &formPortSettings::textPrimaryTcpRemotePort_Change);
    on(secondary.textTcpRemotePort, &TextNum::Change, &formPortSettings::textSecondaryTcpRemotePort_Change);
    // A change of option emits toggled twice, once for the button that goes off and once for the
    // one that goes on. Only the second is acted on. By then Qt has already unchecked the old
    // button, so EnableLinkFields sees the final choice.
    for (QRadioButton* option :
         {primary.optionUseComPort, primary.optionTcpUseIpPort, primary.optionTcpUseZovaPort})
        connect(option, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                Guarded([this] { EnablePrimaryFields(); });
        });
    for (QRadioButton* option :
         {secondary.optionUseComPort, secondary.optionTcpUseIpPort, secondary.optionTcpUseZovaPort})
        connect(option, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                Guarded([this] { EnableSecondaryFields(); });
        });


    // Host fields select their whole text on entry; the nine fields pass their text on by drag.
    for (TerminalTextBox* host : {primary.textTcpRemoteHost, secondary.textTcpRemoteHost}) {
        connect(host, &TerminalTextBox::GotFocus, host, [host] {
            // The zero timer lets the current event finish first. When a mouse click brings the
            // focus, the press that follows would otherwise place the cursor and undo the
            // selection. With the host as context object, the call is dropped if the host is gone
            // by then.
            QTimer::singleShot(0, host, [host] { host->selectAll(); });
        });
        connect(host, &TerminalTextBox::DblClick, host, [host] { DragCopy::BeginControlDrag(host); });
        connect(host, &TerminalTextBox::DragDrop, host,
                [host](QWidget* source) { DragCopy::DropText(host, source); });
    }
    for (TextNum* field : {primary.textTcpRemotePort, secondary.textTcpRemotePort, textDcdTimeout,
                           textCtsTimeout, textSyncChar, textEscChar, textIpResponseInterval}) {
        connect(field, &TextNum::DblClick, field, [field] { field->Drag(); });
        connect(field, &TextNum::DragDrop, field,
                [field](QWidget* source, QPoint) { DragCopy::DropText(field, source); });
    }
}

// The design-time state: "Com Port" chosen, host and port fields disabled with their design
// texts, the fixed lists filled.
void formPortSettings::ResetControls()
{
    for (LinkPageControls* page : {&primary, &secondary}) {
        // The blocked options keep setChecked from running the Enable handlers halfway through the
        // reset. The blocked port field keeps the design text "23" from reaching the Change
        // handler and replacing the remembered port.
        const QSignalBlocker blockCom(page->optionUseComPort);
        const QSignalBlocker blockIp(page->optionTcpUseIpPort);
        const QSignalBlocker blockZova(page->optionTcpUseZovaPort);
        const QSignalBlocker blockPort(page->textTcpRemotePort);
        page->optionUseComPort->setChecked(true);
        page->textTcpRemoteHost->SetText("127.0.0.1");
        page->textTcpRemoteHost->setEnabled(false);
        page->textTcpRemotePort->SetText("23");
        page->textTcpRemotePort->setEnabled(false);
        page->comboPortNum->clear();
        // The text counts from 1 and the data from 0: "Com1" carries 0. ReadPage adds the 1 back.
        for (int k = 0; k < PortSettings::ComPortCount; ++k)
            page->comboPortNum->addItem(QStringLiteral("Com%1").arg(k + 1), k);
        FillTexts(page->comboParity, {"None", "Odd", "Even"});
        FillTexts(page->comboStopBits, {"1", "2"});
        FillTexts(page->comboDtrEnable, {"No", "Yes"});
        page->comboTxMode->clear();
        for (const char* text : PortSettings::TxModeTexts())
            page->comboTxMode->addItem(QString::fromLatin1(text));
    }
    // Keeps the tab change from calling EnableTabPage here; LoadSettings calls it once everything
    // is filled.
    const QSignalBlocker blockTab(tabPortSettings);
    tabPortSettings->setCurrentIndex(0);
    textDcdTimeout->SetText("600.00");
    textCtsTimeout->SetText("600.00");
    textIpResponseInterval->setNummin(0.75);
    textIpResponseInterval->SetText("32.76");
    textSyncChar->SetText("00");
    textEscChar->SetText("00");
}

// ---- Filling -------------------------------------------------------------------------------------

void formPortSettings::LoadLinkPage(LinkPageControls& page, const classComm& link, std::int32_t& rememberedPort)
{
    for (QComboBox* combo : page.Lists())
        combo->setEnabled(true);
    // Port 3 selects index 2, "Com3". A number outside 1 to ComPortCount selects nothing, and
    // ReadPage turns an empty selection into port 0.
    page.comboPortNum->setCurrentIndex(
        link.portNumber >= 1 && link.portNumber <= PortSettings::ComPortCount ? link.portNumber - 1 : -1);
    // The entries depend on EngineerMode, so this list and the data bits are refilled on each
    // load. The index is looked up in the same vector that filled the list and would not fit
    // another one.
    const auto bauds = PortSettings::BaudRateEntries(EngineerMode);
    FillNumbers(page.comboBaudRate, bauds);
    page.comboBaudRate->setCurrentIndex(PortSettings::IndexOrLast(bauds, link.baudRate));
    page.comboParity->setCurrentIndex(PortSettings::ParityIndex(link.parityStr));
    const auto dataBits = PortSettings::DataBitsEntries(EngineerMode);
    FillNumbers(page.comboDataBits, dataBits);
    page.comboDataBits->setCurrentIndex(PortSettings::IndexOrLast(dataBits, link.dataBits));
    // Stop bits 2 select index 1. A stored 0 would give -1, and the list then keeps its current
    // entry.
    SelectIfValid(page.comboStopBits, link.stopBits - 1);
    page.comboDtrEnable->setCurrentIndex(link.dtrEnabled ? 1 : 0);
    page.comboTxMode->setCurrentIndex(PortSettings::TxModeIndex(link.txModeValue));
    page.textTcpRemoteHost->SetText(link.tcpRemoteHost);
    // Set before the field is written: SetValue may raise Change, whose handler stores the field's
    // number in this same variable unless Zova is chosen.
    rememberedPort = link.tcpRemotePort;
    page.textTcpRemotePort->SetValue(rememberedPort);
    page.optionTcpUseIpPort->setEnabled(true);
    page.optionTcpUseZovaPort->setEnabled(true);
    SelectPortOption(page, link.tcpUseIpPort, link.tcpUseZovaPort);
}

// The IP option wins if both flags are set, and Com is what remains when neither is. Checking a
// button that is already checked emits no toggled signal, so a caller that can't be sure of a
// change has to call the Enable methods itself.
void formPortSettings::SelectPortOption(LinkPageControls& page, bool useIpPort, bool useZovaPort)
{
    if (useIpPort)
        page.optionTcpUseIpPort->setChecked(true);
    else if (useZovaPort)
        page.optionTcpUseZovaPort->setChecked(true);
    else
        page.optionUseComPort->setChecked(true);
}

void formPortSettings::LoadSettings()
{
    tabPortSettings->setCurrentIndex(0);
    // The two pages, each step for the Primary link first (the lists of a page do not depend
    // on each other, so page by page gives the same result).
    LoadLinkPage(primary, ComGen::PrimaryComm(), primaryRemotePort);
    LoadLinkPage(secondary, ComGen::SecondaryComm(), secondaryRemotePort);

    // The Advanced page is shared by both links but is filled from the Primary one alone. Its
    // fields, apart from the response interval and the QSP rate, open only in engineer mode.
    const classComm& link = ComGen::PrimaryComm();
    checkIgnoreDCD->setChecked(link.ignoreDCD);
    checkIgnoreDCD->setEnabled(EngineerMode);
    textDcdTimeout->SetValue(link.dcdTimeoutTime);
    textDcdTimeout->setEnabled(!checkIgnoreDCD->isChecked() && EngineerMode);
    textSyncChar->SetValue(link.syncChar);
    textEscChar->SetValue(link.escChar);
    textCtsTimeout->SetValue(link.ctsTimeoutTime);
    for (TextNum* field : {textSyncChar, textEscChar, textCtsTimeout})
        field->setEnabled(EngineerMode);
    textIpResponseInterval->setNummin(1.5);
    // The link holds thousandths of a second and the field shows seconds: 1500 appears as 1.5, and
    // 32760 as 32.76, the field's maximum.
    textIpResponseInterval->SetValue(link.ipResponseInterval / 1000.0);
    textIpResponseInterval->setEnabled(true);
    comboQspBaudrate->setEnabled(true);
    // The entries are copied into a vector because that is the form in which the index lookup is
    // given its list.
    const auto& rates = PortSettings::QspBaudRateEntries();
    comboQspBaudrate->setCurrentIndex(
        PortSettings::IndexOrLast(std::vector<std::int32_t>(rates.begin(), rates.end()), link.qspBaudRate));
    // Needed even though the first line selects tab 0: if that tab was already current, no
    // currentChanged is emitted and the frames would keep their earlier state.
    EnableTabPage();
}

// Opens the frame of the shown tab and closes the other two. The swap button concerns the two link
// pages, so it is disabled and hidden on the Advanced tab.
void formPortSettings::EnableTabPage()
{
    const int shown = tabPortSettings->currentIndex();
    primary.frameComPort->setEnabled(shown == 0);
    secondary.frameComPort->setEnabled(shown == 1);
    frameAdvancedSettings->setEnabled(shown == 2);
    buttonSwap->setEnabled(shown != 2);
    buttonSwap->setVisible(shown != 2);
}

// Com opens the seven lists and closes host and port. IP does the reverse. Zova opens the host
// alone, since its port is fixed.
void formPortSettings::EnableLinkFields(LinkPageControls& page, std::int32_t rememberedPort)
{
    const bool com = page.optionUseComPort->isChecked();
    const bool zova = !com && page.optionTcpUseZovaPort->isChecked();
    for (QComboBox* combo : page.Lists())
        combo->setEnabled(com);
    page.textTcpRemoteHost->setEnabled(!com);
    page.textTcpRemotePort->setEnabled(!com && !zova);
    // Under Zova the field shows the fixed port while the remembered one stays untouched. If the
    // operator enters 4000 under IP, picks Zova and then returns to IP, the field shows 4000
    // again.
    page.textTcpRemotePort->SetValue(zova ? PortSettings::ZovaPort : rememberedPort);
}

void formPortSettings::EnablePrimaryFields()
{
    EnableLinkFields(primary, primaryRemotePort);
}

void formPortSettings::EnableSecondaryFields()
{
    EnableLinkFields(secondary, secondaryRemotePort);
}

// ---- Field events ----------------------------------------------------------------------------------

void formPortSettings::tabPortSettings_Click()
{
    EnableTabPage();
}

// The DCD timeout has a use only while DCD is not ignored, so it opens when the box is unchecked,
// and then only in engineer mode. LoadSettings applies the same condition, and the two must stay
// alike.
void formPortSettings::checkIgnoreDCD_Click()
{
    textDcdTimeout->setEnabled(!checkIgnoreDCD->isChecked() && EngineerMode);
}

// Keeps the remembered port in step with the field. Under Zova the change is ignored, because the
// number then comes from EnableLinkFields and would overwrite the operator's own port. If the text
// converts to no number, the former port stays.
void formPortSettings::textPrimaryTcpRemotePort_Change()
{
    if (!primary.optionTcpUseZovaPort->isChecked())
        primaryRemotePort = Convert::CLng(primary.textTcpRemotePort->Value()).value_or(primaryRemotePort);
}

// Follows the same rule as the Primary handler, for the Secondary page's own remembered port.
void formPortSettings::textSecondaryTcpRemotePort_Change()
{
    if (!secondary.optionTcpUseZovaPort->isChecked())
        secondaryRemotePort = Convert::CLng(secondary.textTcpRemotePort->Value()).value_or(secondaryRemotePort);
}

// ---- Buttons and lifecycle -------------------------------------------------------------------------

PortSettings::LinkPage formPortSettings::ReadPage(const LinkPageControls& page, const classComm& link,
                                                  std::int32_t rememberedPort) const
{
    PortSettings::LinkPage out;
    out.portNumber = 0;
    // The entry data counts from 0, so "Com3" with data 2 gives port 3. With nothing selected the
    // 0 set above remains.
    if (const auto index = SelectedNumber(page.comboPortNum))
        out.portNumber = static_cast<std::int16_t>(*index + 1);
    out.baudRate = SelectedNumber(page.comboBaudRate).value_or(link.baudRate);
    out.dataBits = static_cast<std::int16_t>(SelectedNumber(page.comboDataBits).value_or(link.dataBits));
    // The link takes the parity as one letter: "None" gives "N", "Odd" gives "O". Without a
    // selection the link's own letter is kept.
    out.parityStr = page.comboParity->currentIndex() >= 0
                        ? TerminalUi::FromWidget(page.comboParity->currentText().left(1))
                        : link.parityStr;
    out.stopBits = static_cast<std::int16_t>(SelectedNumber(page.comboStopBits).value_or(link.stopBits));
    out.dtrEnabled = page.comboDtrEnable->currentText() == QStringLiteral("Yes");
    // The position in the list is itself the mode value, so the entries of TxModeTexts can't be
    // reordered without changing what is written.
    out.txModeValue = page.comboTxMode->currentIndex() >= 0 ? page.comboTxMode->currentIndex() : link.txModeValue;
    out.host = page.textTcpRemoteHost->Text();
    // Taken from the remembered port and not from the field, which under Zova shows the fixed
    // number. The operator's own port is thus kept even when another option is chosen.
    out.remotePort = rememberedPort;
    out.useIpPort = page.optionTcpUseIpPort->isChecked();
    out.useZovaPort = page.optionTcpUseZovaPort->isChecked();
    return out;
}

// Reads the fields as they stand, including disabled ones, so values closed to the operator go
// back as they were loaded. The response time leaves here in seconds, while the link holds
// thousandths.
PortSettings::AdvancedPage formPortSettings::ReadAdvanced(const classComm& link) const
{
    PortSettings::AdvancedPage out;
    out.ignoreDCD = checkIgnoreDCD->isChecked();
    out.dcdTimeoutTime = textDcdTimeout->Value();
    out.syncChar = textSyncChar->Value();
    out.escChar = textEscChar->Value();
    out.ctsTimeoutTime = textCtsTimeout->Value();
    out.responseSeconds = textIpResponseInterval->Value();
    out.qspBaudRate = SelectedNumber(comboQspBaudrate).value_or(link.qspBaudRate);
    return out;
}

// Both pages are read before anything is decided, and no link is written until each check has
// passed. Every early return leaves the window open with its entries, so the operator can correct
// them or try again.
void formPortSettings::buttonOK_Click()
{
    classComm& primaryLink = ComGen::PrimaryComm();
    classComm& secondaryLink = ComGen::SecondaryComm();
    const PortSettings::LinkPage primaryPage = ReadPage(primary, primaryLink, primaryRemotePort);
    const PortSettings::LinkPage secondaryPage = ReadPage(secondary, secondaryLink, secondaryRemotePort);
    if (primaryPage.portNumber == secondaryPage.portNumber) {
        Platform::MsgBox("Primary and Secondary Com Ports must be different!", Platform::MsgButtons::OK,
                         Platform::MsgIcon::Exclamation, "Port Number Error");
        return;
    }
    // A job over a link that the pages lead elsewhere keeps its unit: the change waits, with
    // the operator's choice still in the window, until the job has ended.
    const std::string refusal = ComGen::LinkChangeRefusal(
        PortSettings::LeadsElsewhere(primaryLink, primaryPage) ? &primaryLink : nullptr,
        PortSettings::LeadsElsewhere(secondaryLink, secondaryPage) ? &secondaryLink : nullptr);
    if (!refusal.empty()) {
        ComGen::ShowSwapRefusal(refusal);
        return;
    }
    // OK closes and reopens the links: a link held for a job is left as it is (its box said
    // so), and the window keeps the operator's choice until the job has ended.
    if (!primaryLink.SettingsMayChange() || !secondaryLink.SettingsMayChange())
        return;
    PortSettings::ApplyToLinks(primaryLink, secondaryLink, primaryPage, secondaryPage,
                               ReadAdvanced(primaryLink));
    Unload();
}

void formPortSettings::buttonCancel_Click()
{
    Unload();
}

void formPortSettings::buttonSwap_Click()
{
    // Holds what one page shows, detached from the controls. The lists are kept as indexes, which
    // works because both pages fill each list from the same entries.
    struct PageState {
        std::array<int, 7> lists{};
        std::string host;
        std::int32_t rememberedPort = 0;
        bool useIpPort = false;
        bool useZovaPort = false;
    };
    const auto take = [](const LinkPageControls& page, std::int32_t remembered) {
        PageState state;
        const auto lists = page.Lists();
        for (std::size_t k = 0; k < lists.size(); ++k)
            state.lists[k] = lists[k]->currentIndex();
        state.host = page.textTcpRemoteHost->Text();
        state.rememberedPort = remembered;
        state.useIpPort = page.optionTcpUseIpPort->isChecked();
        state.useZovaPort = page.optionTcpUseZovaPort->isChecked();
        return state;
    };
    // Writes a saved state into a page. An index beyond the end of the target list becomes -1, no
    // selection. The port is set before the option, as in LoadLinkPage, so that the toggled
    // handler finds the right remembered value.
    const auto give = [this](LinkPageControls& page, std::int32_t& remembered, const PageState& state) {
        const auto lists = page.Lists();
        for (std::size_t k = 0; k < lists.size(); ++k)
            lists[k]->setCurrentIndex(state.lists[k] < lists[k]->count() ? state.lists[k] : -1);
        page.textTcpRemoteHost->SetText(state.host);
        remembered = state.rememberedPort;
        page.textTcpRemotePort->SetValue(remembered);
        SelectPortOption(page, state.useIpPort, state.useZovaPort);
    };
    // Both states are taken before either page is written; otherwise the second copy would read
    // values already replaced. The exchange stays within the window, and the links change only
    // through OK.
    const PageState fromSecondary = take(secondary, secondaryRemotePort);
    const PageState fromPrimary = take(primary, primaryRemotePort);
    give(primary, primaryRemotePort, fromSecondary);
    give(secondary, secondaryRemotePort, fromPrimary);
    // Needed when an option stays the same across the swap, since no toggled signal comes then.
    // With Zova on both pages, for example, the port fields hold the remembered ports at this
    // point, and these calls put the fixed Zova port back.
    EnablePrimaryFields();
    EnableSecondaryFields();
}

// Unlike Form_Load, this doesn't reset the controls first, so an option may already be checked and
// emit nothing. LoadLinkPage has by then enabled all seven lists, and the two calls close them
// again on a page that uses IP or Zova.
void formPortSettings::UpdateChanges()
{
    LoadSettings();
    EnablePrimaryFields();
    EnableSecondaryFields();
}

// The reset comes first because it refills the fixed lists and puts both pages on Com with host
// and port closed. A link on Com then needs no toggled signal to look right, and any other choice
// is a real change that raises one.
void formPortSettings::Form_Load()
{
    ResetControls();
    LoadSettings();
}

// Runs the main window's port display on unloading, whether OK applied new settings or Cancel left
// the links alone.
bool formPortSettings::Form_Unload()
{
    MainWindowSeam::Current().DisplayComPorts();
    return true;
}
