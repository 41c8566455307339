// The modem simulator window.
#include "diagnostics/ui/formdiagtst.h"

#include "diagnostics/ui/diagwidgets.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "params/modemparmimage.h"
#include "link/linkhold.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <cctype>

using DiagWidgets::MakeCheck;
using DiagWidgets::MakeFrame;
using DiagWidgets::MakeLabel;
using DiagWidgets::MakeOption;

namespace {

// Builds the simulator's controls, moves their values to and from the responder object sim, and
// starts, paces and ends its runs. Settings go from the ini file into members, from there into the
// controls at Form_Load, and back from the controls at Start or Form_Unload, before
// SaveFormParameters writes the members. A run begins in buttonStart_Click, goes on through
// PacketTick calls from two timers and through link callbacks, and ends in buttonStop_Click or
// Form_Unload. The responder calls back into the window to send, to read the chosen options and to
// stop. RangeFields and sim.Ranges() are matched by index, so both must keep the same order.
struct RangeFieldNames {
    const char* startName;
    const char* startCaption;
    const char* endName;
    const char* endCaption;
    const char* startKey;
    const char* endKey;
};

// In the responder's range order.
constexpr std::array<RangeFieldNames, 10> RangeFields = {{
    {"textStartRemoteID", "Start Rem I&D:", "textEndRemoteID", "End Rem I&D:", "Start ID", "End ID"},
    {"textStartRssi", "Start RSSI:", "textEndRssi", "End RSSI:", "Start RSSI", "End RSSI"},
    {"textStartRemRssi", "Start Rem RSSI:", "textEndRemRssi", "End Rem RSSI:", "Start Remote RSSI",
     "End Remote RSSI"},
    {"textStartTemp", "Start Temp:", "textEndTemp", "End Temp:", "Start Temp", "End Temp"},
    {"textStartBatt", "Start Batt:", "textEndBatt", "End Batt:", "Start Batt", "End Batt"},
    {"textStartPeak", "Start Peak:", "textEndPeak", "End Peak:", "Start Peak", "End Peak"},
    {"textStartExt1", "Start Ext1:", "textEndExt1", "End Ext1:", "Start EXT1", "End EXT1"},
    {"textStartExt2", "Start Ext2:", "textEndExt2", "End Ext2:", "Start EXT2", "End EXT2"},
    {"textStartFwdP", "Start Fwd Pwr:", "textEndFwdP", "End Fwd Pwr:", "Start Fwd Pwr", "End Fwd Pwr"},
    {"textStartRevP", "Start Rev Pwr:", "textEndRevP", "End Rev Pwr:", "Start Rev Pwr", "End Rev Pwr"},
}};

// Text that does not parse leaves value untouched, so a damaged setting keeps what the member
// already held.
void ReadInt16(const std::string& text, std::int16_t& value)
{
    if (const auto parsed = Convert::ParseInt16(text))
        value = *parsed;
}

void ReadInt32(const std::string& text, std::int32_t& value)
{
    if (const auto parsed = Convert::ParseInt32(text))
        value = *parsed;
}

// Accepts "true" and "false" in any letter case, otherwise a number where nonzero means true:
// "TRUE" and "-1" give true, "0" gives false. Other text leaves value as it was.
void ReadBool(const std::string& text, bool& value)
{
    std::string lower = text;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true")
        value = true;
    else if (lower == "false")
        value = false;
    else if (const auto number = Convert::ParseNumber(text))
        value = *number != 0.0;
}

// Used when fields are taken over: a field whose content CInt cannot convert keeps the member's
// previous value instead of setting it to zero.
void TakeInt16(const TextNum& field, std::int16_t& value)
{
    if (const auto parsed = Convert::CInt(field.Value()))
        value = *parsed;
}

} // namespace

// Creates the controls, lays them out and connects them before setting the initial choices. The
// stored settings are not shown here; Form_Load does that at each opening.
formDiagTst::formDiagTst()
{
    setObjectName("formDiagTst");
    setWindowTitle(QString::fromLatin1(Caption));

    auto* frameTestSelect = MakeFrame(*this, "frameTestSelect", "&Test:");
    optionOnlineQsp = MakeOption(*frameTestSelect, "optionOnlineQsp", "Online QSP");
    optionOnlineStr = MakeOption(*frameTestSelect, "optionOnlineStr", "Online STR");
    optionOffline = MakeOption(*frameTestSelect, "optionOffline", "Offline");
    {
        auto* box = new QVBoxLayout(frameTestSelect);
        box->addWidget(optionOnlineQsp);
        box->addWidget(optionOnlineStr);
        box->addWidget(optionOffline);
    }
    // Radio buttons exclude each other within one parent widget, so the port pair sits in its own
    // frame. In a shared parent, choosing a port would clear the test choice.
    auto* frameComPort = MakeFrame(*this, "frameComPort", "Co&m Port:");
    optionPrimaryComm = MakeOption(*frameComPort, "optionPrimaryComm", "Primary");
    optionSecondaryComm = MakeOption(*frameComPort, "optionSecondaryComm", "Secondary");
    {
        auto* box = new QVBoxLayout(frameComPort);
        box->addWidget(optionPrimaryComm);
        box->addWidget(optionSecondaryComm);
    }
    checkPause = MakeCheck(*this, "checkPause", "P&ause");
    checkExt1OutputOn = MakeCheck(*this, "checkExt1OutputOn", "External I/O 1 ON");
    checkExt2OutputOn = MakeCheck(*this, "checkExt2OutputOn", "External I/O 2 ON");

    auto* labelDelay = MakeLabel(*this, "labelPacketDelay", "Diag &Delay (s):");
    comboPacketDelay = new QComboBox(this);
    comboPacketDelay->setObjectName("comboPacketDelay");
    // Each entry shows seconds and carries the same delay in milliseconds as item data: k = 8
    // shows "1.000" and holds 1000. The last, k = 40, holds 5000, which fits the 16-bit
    // packetDelayMs.
    for (int k = 0; k < DelayEntries; ++k)
        comboPacketDelay->addItem(DiagWidgets::ToQt(Convert::FormatNumber(k * 0.125, "0.000")), k * 125);
    labelDelay->setBuddy(comboPacketDelay);

    buttonStart = ModemWindowKit::MakeButton(*this, "buttonStart", "&Start");
    buttonStop = ModemWindowKit::MakeButton(*this, "buttonStop", "St&op");
    buttonClear = ModemWindowKit::MakeButton(*this, "buttonClear", "C&lear");
    buttonClose = ModemWindowKit::MakeButton(*this, "buttonClose", "&Close");
    labelPacketsTxed = MakeLabel(*this, "labelPacketsTxed", "0");

    auto* fields = new QGridLayout;
    // A column here is a caption and field pair, so column 1 fills grid columns 2 and 3. The buddy
    // link lets the caption's & shortcut move the focus to the field.
    auto addField = [&](int row, int column, const char* caption, TextNum* field) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setBuddy(field);
        fields->addWidget(label, row, column * 2);
        fields->addWidget(field, row, column * 2 + 1);
    };
    textMasterID = DiagWidgets::MakeTextNum(*this, "textMasterID", TextNum::TypeWhole, 1, 1023, 4, 1, 10, "0");
    textNumOfPackets = DiagWidgets::MakeTextNum(*this, "textNumOfPackets", TextNum::TypeUnsigned32, 0,
                                                4294967295.0, 10, 1, 10, "0");
    addField(0, 0, "Master I&D:", textMasterID);
    addField(0, 1, "Pac&kets to Send:", textNumOfPackets);
    for (std::size_t i = 0; i < RangeFields.size(); ++i) {
        const RangeFieldNames& names = RangeFields[i];
        // Range 0 holds station IDs and takes 1 to 1023 in four digits; the other nine take 0 to
        // 255 in three. This relies on the ID range staying first in RangeFields.
        const double maximum = i == 0 ? 1023 : 255;
        const int digits = i == 0 ? 4 : 3;
        const double minimum = i == 0 ? 1 : 0;
        startFields[i] = DiagWidgets::MakeTextNum(*this, names.startName, TextNum::TypeWhole, minimum,
                                                  maximum, digits, 1, 10, "0");
        endFields[i] = DiagWidgets::MakeTextNum(*this, names.endName, TextNum::TypeWhole, minimum,
                                                maximum, digits, 1, 10, "0");
        // Grid row 0 already holds the master ID and the packet count, so range i goes to row i +
        // 1.
        addField(static_cast<int>(i) + 1, 0, names.startCaption, startFields[i]);
        addField(static_cast<int>(i) + 1, 1, names.endCaption, endFields[i]);
    }

    auto* side = new QVBoxLayout;
    side->addWidget(frameTestSelect);
    side->addWidget(frameComPort);
    side->addWidget(checkPause);
    side->addWidget(checkExt1OutputOn);
    side->addWidget(checkExt2OutputOn);
    side->addWidget(labelDelay);
    side->addWidget(comboPacketDelay);
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel("Packets Tx'ed:", this));
    count->addWidget(labelPacketsTxed);
    side->addLayout(count);
    side->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(fields);
    columns->addLayout(side);
    DiagWidgets::LayoutAboveButtons(*this, columns, {buttonStart, buttonStop, buttonClear, buttonClose});

    connect(buttonStart, &QPushButton::clicked, this, [this] { buttonStart_Click(); });
    connect(buttonStop, &QPushButton::clicked, this, [this] { buttonStop_Click(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    DiagWidgets::OnChosen(optionPrimaryComm, this, &formDiagTst::optionPrimaryComm_Click);
    DiagWidgets::OnChosen(optionSecondaryComm, this, &formDiagTst::optionSecondaryComm_Click);
    connect(timerTestTx, &QTimer::timeout, this, [this] { timerTestTx_Timer(); });
    connect(timerActive, &QTimer::timeout, this, [this] { timerActive_Timer(); });

    // The state the window is created in.
    optionOnlineStr->setChecked(true);
    {
        // Blocked so that this initial choice does not run optionPrimaryComm_Click; subscribing to
        // a link is left to Form_Load.
        const QSignalBlocker quiet(optionPrimaryComm);
        optionPrimaryComm->setChecked(true);
    }
}

formDiagTst::~formDiagTst() = default;

// Reads the radio button at each call instead of storing the link. A run stays on one link because
// SetSettingsEnabled(false) locks both port buttons until it stops.
classComm& formDiagTst::SelectedLink() const
{
    return optionSecondaryComm->isChecked() ? ComGen::SecondaryComm() : ComGen::PrimaryComm();
}

// ---------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------

void formDiagTst::RestoreFormParameters(const std::string& fileName, const std::string& sectionName)
{
    ToolWindow::RestoreFormParameters(fileName, sectionName);
    const auto read = [&](const char* key, auto current) {
        return General::ReadIni(fileName, sectionName, key, current);
    };
    ReadInt16(read("Packet Delay", packetDelayIndex), packetDelayIndex);
    ReadInt32(read("Packets", sim.packetsToSend), sim.packetsToSend);
    ReadBool(read("Secondary Port", useSecondaryPort), useSecondaryPort);
    ReadBool(read("Offline Test", offlineTest), offlineTest);
    ReadInt16(read("Master ID", sim.masterId), sim.masterId);
    // Ranges() yields pointers, so the values read go straight into the responder. Its size must
    // not exceed that of RangeFields, which is indexed alongside it.
    const auto ranges = sim.Ranges();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        ReadInt16(read(RangeFields[i].startKey, ranges[i]->startValue), ranges[i]->startValue);
        ReadInt16(read(RangeFields[i].endKey, ranges[i]->endValue), ranges[i]->endValue);
    }
}

// Writes the members, not the controls. The delay, port and offline choices reach their members in
// Form_Unload, so changes to them in an open window are not in the file until it has unloaded.
void formDiagTst::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    // A window that was not loaded in this session writes nothing, and its section of the file
    // stays as it is.
    if (!wasLoaded)
        return;
    ToolWindow::SaveFormParameters(fileName, sectionName);
    General::WriteIni(fileName, sectionName, "Packet Delay", packetDelayIndex);
    General::WriteIni(fileName, sectionName, "Packets", sim.packetsToSend);
    General::WriteIni(fileName, sectionName, "Secondary Port", useSecondaryPort);
    General::WriteIni(fileName, sectionName, "Offline Test", offlineTest);
    General::WriteIni(fileName, sectionName, "Master ID", sim.masterId);
    const auto ranges = sim.Ranges();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        General::WriteIni(fileName, sectionName, RangeFields[i].startKey, ranges[i]->startValue);
        General::WriteIni(fileName, sectionName, RangeFields[i].endKey, ranges[i]->endValue);
    }
}

// ---------------------------------------------------------------------------------------
// Fields and members
// ---------------------------------------------------------------------------------------

void formDiagTst::ShowFields()
{
    textNumOfPackets->SetValue(sim.packetsToSend);
    textMasterID->SetValue(sim.masterId);
    const auto ranges = sim.Ranges();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        startFields[i]->SetValue(ranges[i]->startValue);
        endFields[i]->SetValue(ranges[i]->endValue);
    }
}

void formDiagTst::TakeFields()
{
    if (const auto packets = Convert::CLng(textNumOfPackets->Value()))
        sim.packetsToSend = *packets;
    TakeInt16(*textMasterID, sim.masterId);
    const auto ranges = sim.Ranges();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        TakeInt16(*startFields[i], ranges[i]->startValue);
        TakeInt16(*endFields[i], ranges[i]->endValue);
    }
}

// Switches between the idle state (true) and the running state (false); Start and Stop are enabled
// in turn. Pause, the two output boxes, Clear and Close are left alone, so they stay usable during
// a run.
void formDiagTst::SetSettingsEnabled(bool enabled)
{
    buttonStart->setEnabled(enabled);
    comboPacketDelay->setEnabled(enabled);
    textMasterID->setEnabled(enabled);
    textNumOfPackets->setEnabled(enabled);
    for (std::size_t i = 0; i < startFields.size(); ++i) {
        startFields[i]->setEnabled(enabled);
        endFields[i]->setEnabled(enabled);
    }
    for (QRadioButton* option :
         {optionOnlineQsp, optionOnlineStr, optionOffline, optionPrimaryComm, optionSecondaryComm})
        option->setEnabled(enabled);
    buttonStop->setEnabled(!enabled);
}

// ---------------------------------------------------------------------------------------
// Load, activation, unload
// ---------------------------------------------------------------------------------------

void formDiagTst::Form_Load()
{
    {
        // Both buttons are blocked because checking Primary also unchecks Secondary, and either
        // change could otherwise run a port handler before the subscription below is made.
        const QSignalBlocker quietPrimary(optionPrimaryComm);
        const QSignalBlocker quietSecondary(optionSecondaryComm);
        optionPrimaryComm->setChecked(true);
    }
    optionOnlineStr->setChecked(true);
    checkPause->setChecked(false);
    timerTestTx->stop();
    timerActive->stop();
    timerActive->setInterval(ActiveInterval);

    // The mode is set to stopped before the controls are enabled, since buttonStart_Click refuses
    // to start in any other mode.
    sim.simMode = Diagnostics::SimStopped;
    SetSettingsEnabled(true);

    SubscribeTo(ComGen::PrimaryComm());

    sim.packetsTxed = 0.0;
    labelPacketsTxed->setText("0");

    // A stored index outside 0 to 40 selects nothing: 40 shows "5.000", 41 becomes -1. Start then
    // keeps the previous packetDelayMs.
    comboPacketDelay->setCurrentIndex(
        packetDelayIndex >= 0 && packetDelayIndex < DelayEntries ? packetDelayIndex : -1);
    ShowFields();

    // Chosen with signals on and after the subscription to Primary, so that
    // optionSecondaryComm_Click can move the subscription across. That handler acts only if loaded
    // is already set.
    if (useSecondaryPort)
        optionSecondaryComm->setChecked(true);
    // Only offline or not is stored, so a window closed on Online QSP opens again on Online STR,
    // which was checked above.
    if (offlineTest)
        optionOffline->setChecked(true);
}

// On each activation the selected link's QSP settings are overridden again and the responder takes
// UserParms anew, so parameters changed while another window was active are picked up.
void formDiagTst::Form_Activate()
{
    if (!loaded)
        return;
    SelectedLink().OverrideQspSettings();
    sim.simParms = UserParms;
    // Stopping and starting begins a full interval again, so the next timed report comes one whole
    // delay after activation. A timer that is not running is not started here.
    if (timerTestTx->isActive()) {
        timerTestTx->stop();
        timerTestTx->start();
    }
}

// Ends a run and stops both timers first, then takes the control values into the members, which
// outlast the closing and feed both SaveFormParameters and the next Form_Load.
bool formDiagTst::Form_Unload()
{
    sim.simMode = Diagnostics::SimStopped;
    timerTestTx->stop();
    timerActive->stop();
    // With nothing selected this stores -1, which Form_Load shows again as no selection.
    packetDelayIndex = static_cast<std::int16_t>(comboPacketDelay->currentIndex());
    TakeFields();
    useSecondaryPort = optionSecondaryComm->isChecked();
    offlineTest = optionOffline->isChecked();
    // Both links are released whichever was selected, so no callback registration for this window
    // stays behind on either.
    ComGen::PrimaryComm().DeRegisterForAll(this);
    ComGen::SecondaryComm().DeRegisterForAll(this);
    return true;
}

void formDiagTst::SubscribeTo(classComm& link)
{
    link.RegisterForTxComplete(this, false);
    link.RegisterForQspData(this, false);
}

// ---------------------------------------------------------------------------------------
// Controls' events
// ---------------------------------------------------------------------------------------

void formDiagTst::optionPrimaryComm_Click()
{
    if (!loaded)
        return;
    ComGen::SecondaryComm().DeRegisterForAll(this);
    SubscribeTo(ComGen::PrimaryComm());
}

void formDiagTst::optionSecondaryComm_Click()
{
    if (!loaded)
        return;
    ComGen::PrimaryComm().DeRegisterForAll(this);
    SubscribeTo(ComGen::SecondaryComm());
}

// Starts a run unless one is going on or JobMayStart refuses the link. Offline mode then waits for
// incoming commands; the online modes send a first report at once and start the timer if a delay
// is set.
void formDiagTst::buttonStart_Click()
{
    if (sim.simMode != Diagnostics::SimStopped || !ComGen::JobMayStart(*this, SelectedLink()))
        return;
    const int delayIndex = comboPacketDelay->currentIndex();
    // With no entry selected the delay of the previous run stays in force, or the initial 0 if
    // there was none.
    if (delayIndex >= 0)
        packetDelayMs = DiagWidgets::ItemData(*comboPacketDelay, delayIndex);
    // A delay of 0 leaves the interval alone and, further down, the timer unstarted; a
    // zero-interval QTimer would fire on every pass of the event loop.
    if (packetDelayMs > 0)
        timerTestTx->setInterval(packetDelayMs);
    // The typed values must be in the responder before the reset and the first tick, or the run
    // would begin with the old ones.
    TakeFields();
    sim.ResetSimState();
    // This also enables Stop, which must happen before the next line because a disabled button
    // cannot take the focus.
    SetSettingsEnabled(false);
    buttonStop->setFocus();
    if (optionOffline->isChecked()) {
        sim.simMode = Diagnostics::SimOffline;
        return;
    }
    // Must be set before PacketTick: if the tick ends the run through StopAction, buttonStop_Click
    // returns early in stopped mode, and a mode set afterwards would leave the run going.
    sim.simMode = Diagnostics::SimOnline;
    sim.PacketTick(0.0);
    // The packet limit may have ended the run with its first report.
    if (sim.simMode == Diagnostics::SimOnline && packetDelayMs != 0)
        timerTestTx->start();
}

// Also reached from the responder through StopAction. The early return makes a repeated call
// harmless: it does not move the focus to Start when no run is on.
void formDiagTst::buttonStop_Click()
{
    if (sim.simMode == Diagnostics::SimStopped)
        return;
    sim.simMode = Diagnostics::SimStopped;
    SetSettingsEnabled(true);
    buttonStart->setFocus();
    timerTestTx->stop();
    timerActive->stop();
}

// Resets the simulation state without changing the mode or the timers, so a run in progress
// carries on from the reset state.
void formDiagTst::buttonClear_Click()
{
    sim.ResetSimState();
}

void formDiagTst::buttonClose_Click()
{
    Unload();
}

void formDiagTst::timerTestTx_Timer()
{
    sim.PacketTick(0.0);
}

// Takes the same step as timerTestTx, but at the fixed 250 ms rate, and is switched by the
// responder through SetActiveTimerEnabled rather than by Start.
void formDiagTst::timerActive_Timer()
{
    sim.PacketTick(0.0);
}

// ---------------------------------------------------------------------------------------
// Link callbacks
// ---------------------------------------------------------------------------------------

void formDiagTst::RxQspData(std::int16_t rxQspIndex)
{
    if (loaded)
        sim.RxQspData(rxQspIndex);
}

void formDiagTst::RxSRecordData(std::int16_t rxSRecordIndex)
{
    (void)FindSRecordLine(rxSRecordIndex); // read and ignored
}

void formDiagTst::TxComplete()
{
    // The responder does not hold the chosen delay, so it is handed over with each completion; 0
    // tells it that timerTestTx is not pacing the run.
    if (loaded)
        sim.TxComplete(packetDelayMs);
}

// ---------------------------------------------------------------------------------------
// What the responder uses
// ---------------------------------------------------------------------------------------

bool formDiagTst::SecondaryLinkSelected() const
{
    return optionSecondaryComm->isChecked();
}

// This and the two send methods look up the selected link at each call, so the responder needs no
// link of its own.
std::string formDiagTst::MessQsp(std::string_view srcStr, std::int64_t srcID, std::int16_t srcFunc,
                                 std::int16_t srcPort)
{
    return SelectedLink().MessQsp(srcStr, srcID, srcFunc, srcPort);
}

void formDiagTst::SendString(std::string_view tmpStr, std::int32_t tmpTxMode)
{
    SelectedLink().SendString(tmpStr, tmpTxMode);
}

void formDiagTst::SendCharacter(std::int16_t dataChar, std::int32_t tmpTxMode)
{
    SelectedLink().SendCharacter(dataChar, tmpTxMode);
}

// Turns the three check states into numbers: unchecked 0, checked 1, partially checked 2.
int formDiagTst::PauseValue() const
{
    switch (checkPause->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

// Online STR is the fallback, so it is also the answer if no test button is checked.
Diagnostics::SimReportOption formDiagTst::ReportOption() const
{
    if (optionOnlineQsp->isChecked())
        return Diagnostics::SimReportOption::OnlineQsp;
    if (optionOffline->isChecked())
        return Diagnostics::SimReportOption::Offline;
    return Diagnostics::SimReportOption::OnlineStr;
}

// Answers the responder's host interface with the base class's result. The ToolWindow qualifier is
// required; without it the method would call itself endlessly.
bool formDiagTst::IsActiveChild() const
{
    return ToolWindow::IsActiveChild();
}

void formDiagTst::SetExt1OutputOn(bool on)
{
    checkExt1OutputOn->setChecked(on);
}

void formDiagTst::SetExt2OutputOn(bool on)
{
    checkExt2OutputOn->setChecked(on);
}

void formDiagTst::ShowPacketsTxed(const std::string& text)
{
    labelPacketsTxed->setText(DiagWidgets::ToQt(text));
}

void formDiagTst::SetActiveTimerEnabled(bool enabled)
{
    if (enabled) {
        // Starting a running QTimer restarts its interval. Without this check, repeated enabling,
        // say every 100 ms, would keep pushing the 250 ms timeout back and it would not fire.
        if (!timerActive->isActive())
            timerActive->start();
    } else {
        timerActive->stop();
    }
}

// Ends the run the same way as the Stop button, so controls, focus and timers are restored when
// the responder stops by itself.
void formDiagTst::StopAction()
{
    buttonStop_Click();
}
