/*
 * Puts controls around an ArrayTestEngine, which does the sending and keeps the settings. User
 * actions are passed to the engine, and it answers through the host methods at the end, which read
 * the check boxes, fill the labels and enable or disable the controls. The settings are copied
 * from the engine to the controls in Form_Load, after the engine's own load, and back in
 * Form_Unload, before the engine's unload. In between, the packet count is read from its field
 * when a test starts, while the scroll bars and the data type report each change at once.
 */
#include "linktests/ui/formtstarray.h"

#include "foundation/convert.h"
#include "foundation/modes.h"
#include "foundation/ui/mainwindowseam.h"
#include "foundation/ui/textnum.h"
#include "linktests/ui/testwindowkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using namespace LinkTestWindows;

formTstArray::formTstArray()
{
    setObjectName("formTstArray");
    setWindowTitle(ArrayTestEngine::Caption);

    comboArrayType = new QComboBox(this);
    comboArrayType->setObjectName("comboArrayType");
    const char* types[] = {"ASCII Pattern", "ASCII Number Pattern", "Binary Pattern", "Random Binary Data"};
    // The item data equals the position and is later cast to ArrayDataType, so the order of the
    // names must follow the values of that enumeration.
    for (int i = 0; i < 4; ++i)
        comboArrayType->addItem(QString::fromLatin1(types[i]), i);
    // The limits 1 and 256 are repeated in the clamp of Form_Load; change them together.
    scrollNumPackets = MakeScrollBar(*this, "scrollNumPackets", 1, 256, 1, 16);
    labelNumPackets = MakeValueLabel(*this, "labelNumPackets", "1");
    scrollPacketDelay = MakeScrollBar(*this, "scrollPacketDelay", 0, 120, 1, 10);
    labelPacketDelay = MakeValueLabel(*this, "labelPacketDelay", "0.00 S");
    textNumOfPackets = MakeCountField(*this, "textNumOfPackets");
    frameComPort = new QGroupBox("Co&m Port:", this);
    frameComPort->setObjectName("frameComPort");
    optionPrimaryCom = new QRadioButton("Primary", frameComPort);
    optionPrimaryCom->setObjectName("optionPrimaryCom");
    optionSecondaryCom = new QRadioButton("Secondary", frameComPort);
    optionSecondaryCom->setObjectName("optionSecondaryCom");
    auto* portLayout = new QHBoxLayout(frameComPort);
    portLayout->addWidget(optionPrimaryCom);
    portLayout->addWidget(optionSecondaryCom);
    checkPause = new QCheckBox("P&ause", this);
    checkPause->setObjectName("checkPause");
    checkTestDribbleBit = new QCheckBox("Dribble Bit Test", this);
    checkTestDribbleBit->setObjectName("checkTestDribbleBit");
    buttonStart = MakeButton(*this, "buttonStart", "&Start");
    buttonStop = MakeButton(*this, "buttonStop", "St&op");
    buttonClose = MakeButton(*this, "buttonClose", "&Close");
    labelPacketSize = MakeValueLabel(*this, "labelPacketSize", "16");
    labelPacketsTxed = MakeValueLabel(*this, "labelPacketsTxed", "0");

    auto* grid = new QGridLayout;
    AddRow(*grid, 0, MakeCaption(*this, "&Type of Data:"), comboArrayType);
    AddRow(*grid, 1, MakeCaption(*this, "Packet Size (Bytes):"), labelPacketSize);
    auto* packetsRow = new QHBoxLayout;
    packetsRow->addWidget(scrollNumPackets);
    packetsRow->addWidget(labelNumPackets);
    auto* packetsCaption = MakeCaption(*this, "# of P&ackets:");
    packetsCaption->setBuddy(scrollNumPackets);
    grid->addWidget(packetsCaption, 2, 0);
    grid->addLayout(packetsRow, 2, 1);
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(scrollPacketDelay);
    delayRow->addWidget(labelPacketDelay);
    auto* delayCaption = MakeCaption(*this, "Packet &Delay (s):");
    delayCaption->setBuddy(scrollPacketDelay);
    grid->addWidget(delayCaption, 3, 0);
    grid->addLayout(delayRow, 3, 1);
    AddRow(*grid, 4, MakeCaption(*this, "# of Pac&kets to Send:"), textNumOfPackets);
    AddRow(*grid, 5, MakeCaption(*this, "Packets Tx'ed:"), labelPacketsTxed);
    grid->addWidget(frameComPort, 6, 0, 1, 2);
    auto* checks = new QHBoxLayout;
    checks->addWidget(checkPause);
    checks->addWidget(checkTestDribbleBit);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {buttonStart, buttonStop, buttonClose})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(checks);
    layout->addLayout(buttons);

    engine.timerTx.setObjectName("timerTx");
    engine.timerActive.setObjectName("timerActive");
    // The engine owns its timers, but they are registered with the window just as a form's own
    // timers are.
    RegisterTimer(&engine.timerTx);
    RegisterTimer(&engine.timerActive);

    connect(comboArrayType, &QComboBox::currentIndexChanged, this, [this] { comboArrayType_Click(); });
    connect(scrollNumPackets, &QScrollBar::valueChanged, this,
            [this](int value) { engine.scrollNumPackets_Change(value); });
    connect(scrollPacketDelay, &QScrollBar::valueChanged, this,
            [this](int value) { engine.scrollPacketDelay_Change(value); });
    // Switching the port makes both radio buttons emit toggled, one with false and one with true.
    // The test lets only the newly chosen port through, so the engine is told once.
    connect(optionPrimaryCom, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            engine.optionPrimaryCom_Click();
    });
    connect(optionSecondaryCom, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            engine.optionSecondaryCom_Click();
    });
    connect(buttonStart, &QPushButton::clicked, this, [this] { buttonStart_Click(); });
    connect(buttonStop, &QPushButton::clicked, this, [this] { buttonStop_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
}

formTstArray::~formTstArray() = default;

void formTstArray::RestoreFormParameters(const std::string& fileName, const std::string& sectionName)
{
    ToolWindow::RestoreFormParameters(fileName, sectionName);
    // The engine's settings share the file and the section with the window's own parameters, so
    // their key names must not collide.
    engine.RestoreFormParameters(fileName, sectionName);
}

void formTstArray::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    // A window that was never loaded writes nothing, which leaves the stored parameters as they
    // are.
    if (!wasLoaded)
        return;
    ToolWindow::SaveFormParameters(fileName, sectionName);
    engine.SaveFormParameters(fileName, sectionName);
}

void formTstArray::Form_Load()
{
    {
        // The controls as designed; the engine's load chooses the link.
        const QSignalBlocker quietPrimary(optionPrimaryCom);
        // Checking one radio button clears the other and both would emit, so both are blocked;
        // otherwise this reset would already reach the engine's port handlers.
        const QSignalBlocker quietSecondary(optionSecondaryCom);
        const QSignalBlocker quietType(comboArrayType);
        const QSignalBlocker quietPackets(scrollNumPackets);
        const QSignalBlocker quietDelay(scrollPacketDelay);
        (engine.secondaryPort ? optionSecondaryCom : optionPrimaryCom)->setChecked(true);
        // Clearing the selection makes the later choice of an entry a real change, even for entry
        // 0, so that comboArrayType_Click is sure to run and tell the engine the type.
        comboArrayType->setCurrentIndex(-1);
        scrollNumPackets->setValue(1);
        scrollPacketDelay->setValue(0);
        checkPause->setChecked(false);
    }
    buttonStop->setEnabled(false);
    // Outside engineer mode the box is hidden as well as disabled, and EnableSettings then leaves
    // it alone.
    checkTestDribbleBit->setEnabled(EngineerMode);
    checkTestDribbleBit->setVisible(EngineerMode);
    // The lines below read the engine's settings, so they have to stay after this call.
    engine.Load();
    // A stored data type outside the list takes the nearest entry.
    comboArrayType->setCurrentIndex(std::clamp<int>(engine.dataTypeIndex, 0, 3));
    textNumOfPackets->SetValue(engine.packetsSetting);
    // A stored 0 becomes 1 and a stored 300 becomes 256. The signals are live again here, so a
    // value other than 1 also reaches the engine through valueChanged.
    scrollNumPackets->setValue(std::clamp<int>(engine.numberOfPackets, 1, 256));
    scrollPacketDelay->setValue(
        std::clamp<int>(engine.packetDelay, 0, ArrayTestEngine::MaxPacketDelay));
    // The scroll bar was set to 0 above, so a stored delay of 0 changes nothing and emits no
    // signal. The direct call makes sure the engine handles the value in that case too; for other
    // delays it repeats the same value.
    engine.scrollPacketDelay_Change(scrollPacketDelay->value());
    ShowLabels();
}

void formTstArray::Form_Activate()
{
    // The engine hears of an activation only while the window is loaded.
    if (loaded)
        engine.Form_Activate();
}

bool formTstArray::Form_Unload()
{
    // The controls are read back before the engine unloads, so that it finds the final settings.
    // An index of -1 would be stored as it is, and the clamp in Form_Load would turn it into 0.
    engine.dataTypeIndex = static_cast<std::int16_t>(comboArrayType->currentIndex());
    // If the field can't be converted to a whole number, the previous packet count stays.
    engine.packetsSetting = Convert::CLng(textNumOfPackets->Value()).value_or(engine.packetsSetting);
    // The narrowing loses nothing, as the bar ends at 256.
    engine.numberOfPackets = static_cast<std::int16_t>(scrollNumPackets->value());
    engine.packetDelay = static_cast<std::int16_t>(scrollPacketDelay->value());
    engine.Unload();
    return true;
}

void formTstArray::buttonStart_Click()
{
    // The count goes over as the field holds it, without the conversion Form_Unload makes, so the
    // engine has to deal with its range and fraction.
    engine.buttonStart_Click(textNumOfPackets->Value(), scrollPacketDelay->value());
}

void formTstArray::comboArrayType_Click()
{
    const int index = comboArrayType->currentIndex();
    // With no entry selected, itemData is an invalid QVariant whose toInt gives 0, which would
    // pass for the first data type.
    if (index < 0)
        return;
    engine.comboArrayType_Click(static_cast<ArrayDataType>(comboArrayType->itemData(index).toInt()),
                                scrollNumPackets->value());
}

bool formTstArray::PauseChecked()
{
    // The box is read at the moment of the call. EnableSettings never disables it, so the operator
    // can pause and resume while a test runs.
    return checkPause->isChecked();
}

bool formTstArray::DribbleBitChecked()
{
    return checkTestDribbleBit->isChecked();
}

// The text goes to all four kinds of terminal output, whichever port is selected for the test.
void formTstArray::MarkDribbleBit(const std::string& text)
{
    // Primary hex, Primary ASCII, Secondary hex, Secondary ASCII.
    for (const int kind : {4, 0, 5, 1})
        MainWindowSeam::Current().TerminalRxSpecial(kind, text);
}

// The engine prepares the texts and this method only copies them, so a changed value shows up only
// after the next call.
void formTstArray::ShowLabels()
{
    labelPacketsTxed->setText(ToWidget(engine.labels.packetsTxed));
    labelNumPackets->setText(ToWidget(engine.labels.numPackets));
    labelPacketSize->setText(ToWidget(engine.labels.packetSize));
    labelPacketDelay->setText(ToWidget(engine.labels.packetDelay));
}

void formTstArray::EnableSettings(bool idle)
{
    // These controls are locked during a test so that its settings can't change under it. Pause
    // and Close aren't in the list and stay usable.
    for (QWidget* control : std::initializer_list<QWidget*>{buttonStart, scrollNumPackets,
                                                            scrollPacketDelay, textNumOfPackets,
                                                            frameComPort, comboArrayType})
        control->setEnabled(idle);
    // Both buttons have their new state before the focus moves, because Qt doesn't give the focus
    // to a disabled widget.
    buttonStop->setEnabled(!idle);
    if (EngineerMode)
        checkTestDribbleBit->setEnabled(idle);
    (idle ? buttonStart : buttonStop)->setFocus(Qt::OtherFocusReason);
}
