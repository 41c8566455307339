/*
 * Reads the diagnostics of one chosen unit, the local modem or a remote one from the station
 * filter, and switches its two external I/O lines. One request runs at a time: testState says
 * which answer is awaited, and a request made meanwhile only sets a pending flag that
 * RunPendingCommand picks up later. A unit whose I/O configuration is unknown is first asked for
 * its device 0 list while the real request waits as pending. Replies move the state on in
 * RxQspData, and silence leads to resends in timerResponse_Timer. What is known of each unit is
 * kept in unitStatus, with the local unit at index 0.
 */
#include "calibration/ui/formmicroscada.h"

#include "calibration/externalio.h"
#include "calibration/ui/calwindowkit.h"
#include "diagnostics/diagdecoders.h"
#include "diagnostics/levelconv.h"
#include "diagnostics/stationfilter.h"
#include "foundation/convert.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "modem/globalx.h"
#include "modem/ui/shortidentry.h"
#include "modem/ui/shortidcombo.h"
#include "modem/zoruvurtx.h"
#include "params/devicelists.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "platform/dialogs.h"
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

using CalWindowKit::MakeLabel;
using CalWindowKit::SetLabel;

namespace {

constexpr std::int16_t FunctionLocal = QspFuncText;    // "s"
constexpr std::int16_t FunctionRemote = QspFuncTextAlt; // "t"
constexpr std::int16_t Dev0MinUpperBound = 36;

formMicroScada::UnitEntry NewEntry()
{
    // Until the unit's own configuration has been read, both lines count as outputs, so the check
    // box handlers do not turn a request away before the unit has been asked.
    formMicroScada::UnitEntry entry;
    entry.status.IoFlags = Calibration::IoBothOutputs;
    return entry;
}

} // namespace

formMicroScada::formMicroScada()
{
    setObjectName("formMicroScada");
    setWindowTitle("Micro SCADA");

    frameRadioModemSource = new QGroupBox("Modem Select", this);
    frameRadioModemSource->setObjectName("frameRadioModemSource");
    optionLocal = new QRadioButton("&Local ID:", frameRadioModemSource);
    optionLocal->setObjectName("optionLocal");
    textLocalId = new TextNum(frameRadioModemSource);
    textLocalId->setObjectName("textLocalId");
    // The program fills this field from the modem's parameters in UpdateParms; its text is later
    // the source of the local ID for the list and the status entry.
    textLocalId->setLocked(true);
    textLocalId->setNummin(1);
    textLocalId->setNummax(254);
    textLocalId->setMaxlength(3);
    connect(textLocalId, &TextNum::BeginDrag, textLocalId, [this] { textLocalId->Drag(); });
    optionRemote = new QRadioButton("&Remote ID:", frameRadioModemSource);
    optionRemote->setObjectName("optionRemote");
    comboRemoteIDs = new QComboBox(frameRadioModemSource);
    comboRemoteIDs->setObjectName("comboRemoteIDs");
    comboRemoteIDs->setEditable(false);
    auto* source = new QGridLayout(frameRadioModemSource);
    source->addWidget(optionLocal, 0, 0);
    source->addWidget(textLocalId, 0, 1);
    source->addWidget(optionRemote, 1, 0);
    source->addWidget(comboRemoteIDs, 1, 1);

    frameDiags = new QGroupBox("Diagnostics:", this);
    frameDiags->setObjectName("frameDiags");
    const char* captions[3] = {"Unit ID:", "External I/O 1:", "External I/O 2:"};
    for (std::size_t i = 0; i < labelDiagnostics.size(); ++i)
        labelDiagnostics[i] = MakeLabel(frameDiags, "labelDiagnostics", captions[i]);
    labelUnitId = MakeLabel(frameDiags, "labelUnitId", "0");
    labelExt1 = MakeLabel(frameDiags, "labelExt1", "0.0 V");
    labelExt2 = MakeLabel(frameDiags, "labelExt2", "0.0 V");
    checkExt1OutputOn = new QCheckBox("External I/O 1 ON (Grounded)", frameDiags);
    checkExt1OutputOn->setObjectName("checkExt1OutputOn");
    checkExt2OutputOn = new QCheckBox("External I/O 2 ON (Grounded)", frameDiags);
    checkExt2OutputOn->setObjectName("checkExt2OutputOn");
    auto* diags = new QGridLayout(frameDiags);
    diags->addWidget(labelDiagnostics[0], 0, 0);
    diags->addWidget(labelUnitId, 0, 1);
    diags->addWidget(labelDiagnostics[1], 1, 0);
    diags->addWidget(labelExt1, 1, 1);
    diags->addWidget(labelDiagnostics[2], 2, 0);
    diags->addWidget(labelExt2, 2, 1);
    diags->addWidget(checkExt1OutputOn, 3, 0, 1, 2);
    diags->addWidget(checkExt2OutputOn, 4, 0, 1, 2);

    buttonDiagsRead = ModemWindowKit::MakeButton(*this, "buttonDiagsRead", "Get &Diags");
    buttonClose = ModemWindowKit::MakeButton(*this, "buttonClose", "&Close");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonDiagsRead);
    buttons->addWidget(buttonClose);
    auto* right = new QVBoxLayout;
    right->addWidget(frameRadioModemSource);
    right->addLayout(buttons);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(frameDiags);
    layout->addLayout(right);

    // A change of choice toggles both radio buttons, one off and one on. Acting only on the one
    // that goes on gives a single refresh for each choice.
    connect(optionLocal, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionLocal_Click();
    });
    connect(optionRemote, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionRemote_Click();
    });
    connect(comboRemoteIDs, &QComboBox::currentIndexChanged, this, [this](int) { comboRemoteIDs_Click(); });
    // The toggled signal also fires when the program changes the box, so the handler relies on
    // displayReady to tell an operator's click from a display update.
    connect(checkExt1OutputOn, &QCheckBox::toggled, this, [this](bool) { checkExt1OutputOn_Click(); });
    connect(checkExt2OutputOn, &QCheckBox::toggled, this, [this](bool) { checkExt2OutputOn_Click(); });
    connect(buttonDiagsRead, &QPushButton::clicked, this, [this] { buttonDiagsRead_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
}

formMicroScada::~formMicroScada() = default;

// ---- Load, activation, unload --------------------------------------------------------------

void formMicroScada::Form_Load()
{
    // With this flag cleared, the first activation starts a parameter read instead of going on to
    // pending commands.
    parmsRead = false;
    listReady = false;
    displayReady = false;
    pendingDiags = false;
    pendingExt1 = false;
    pendingExt2 = false;
    // Design-time contents of the controls.
    {
        // The signals are blocked so that setting the controls back does not run their click
        // handlers, which would refresh the display or send an output command in the middle of the
        // reset.
        const QSignalBlocker blockLocal(optionLocal);
        const QSignalBlocker blockRemote(optionRemote);
        const QSignalBlocker blockCombo(comboRemoteIDs);
        const QSignalBlocker blockCheck1(checkExt1OutputOn);
        const QSignalBlocker blockCheck2(checkExt2OutputOn);
        optionLocal->setChecked(true);
        comboRemoteIDs->clear();
        comboRemoteIDs->setEnabled(false);
        checkExt1OutputOn->setChecked(false);
        checkExt2OutputOn->setChecked(false);
        textLocalId->setNummax(254);
        textLocalId->setMaxlength(3);
        textLocalId->setText("1");
        SetLabel(labelUnitId, "0");
        SetLabel(labelExt1, "0.0 V");
        SetLabel(labelExt2, "0.0 V");
    }
    classComm& link = CommandRetryRule::Link();
    rule.Load(*this, false);
    link.RegisterForDsrChange(this, false);
    testState = ScadaReadingParms;
    rule.localUnit = NoUnitAddress; // known again from the parameters read
    rule.StopTimer();
    CommandRetryRule::IncrementTestNumber(false);
}

void formMicroScada::Form_Activate()
{
    // This also runs when UpdateParms calls it directly, so it must hold up when called more than
    // once for one load.
    if (!loaded)
        return;
    // Refused while another window holds the link: the window stays as it is, its units and
    // readings kept, until an activation after the hold.
    if (!ComGen::JobMayStart(*this))
        return;
    classComm& link = CommandRetryRule::Link();
    timerResponse->setInterval(CommandRetryRule::ResponseInterval(link));
    // On the Zova port this address is used for every send, whichever unit is chosen; see
    // SendAddress.
    linkDstId = link.GetWorkingTcpUseZovaPort() ? NoUnitAddress : 0;
    link.OverrideQspSettings();
    // Another port may mean another modem, so everything learned about the units on the old one is
    // dropped, and the cleared parmsRead leads to a new read below.
    if (link.portNumber != lastPortNumber) {
        lastPortNumber = link.portNumber;
        ForgetUnits();
    }
    // Without DSR there is no modem to talk to, so the window closes itself after the message and
    // neither reads parameters nor fills the list.
    if (!link.GetDSR()) {
        Platform::MsgBox(CommandRetryRule::NoModemMessage);
        testState = ScadaIdle;
        Unload();
        return;
    }
    // Once a read has been started, an activation sets the state to idle and runs what is pending.
    // This is the way out of ScadaParmsRead.
    if (parmsRead)
        RunPendingCommand();
    else
        ReadModemParms(0);
    // Clearing and filling the combo box emits index changes. With listReady off, ShowSelectedUnit
    // ignores them and does not look up entries while list and statuses are out of step.
    listReady = false;
    FillRemoteIdList();
    listReady = true;
}

bool formMicroScada::Form_Unload()
{
    CommandRetryRule::Link().DeRegisterForAll(this);
    // An empty vector no longer matches the list size plus one, so the next load is sure to
    // rebuild the list and its statuses.
    unitStatus.clear();
    SetBusy(false);
    return true;
}

// ---- Local parameters ----------------------------------------------------------------------

void formMicroScada::ReadModemParms(UnitAddress /*dstId*/)
{
    // The read-current-parameters service reads the modem on the cable. An open service is
    // unloaded first (its read ends). A hold of the link that does not admit this window
    // refuses the read before the service is touched.
    if (!ComGen::ServiceJobMayStart(this))
        return;
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (service.loaded)
        service.Unload();
    // Mode, address and served window are set before Show, so the service has them when it comes
    // up. The result arrives later in UpdateParms.
    service.parmMode = formParmsGetCurrent::ModeParms;
    service.dstID = 0;
    service.servedWindow = this;
    service.RegisterForParms(this);
    testState = ScadaReadingParms;
    // Set when the read is started, not when it ends, so that an activation in between does not
    // start a second one. ForgetUnits and a restart message clear it again.
    parmsRead = true;
    service.Show();
}

void formMicroScada::UpdateParms(bool& parmsWereFound, bool& /*typeMismatch*/)
{
    // A result is accepted only while this window waits for one. Anything else, including a read
    // that found no parameters, falls through to RunPendingCommand, which sets the state to idle.
    if (parmsWereFound && (testState == ScadaReadingParms || testState == ScadaDsrHigh)) {
        modemParms = TransferParms;
        // The modem on the cable answers for the local unit and relays the remote ones.
        rule.localUnit = modemParms.Identity.shortId;
        displayReady = false;
        GlobalX::SetupShortIdEntry(*textLocalId, modemParms);
        textLocalId->SetValue(modemParms.Identity.shortId);
        displayReady = true;
        // The local entry takes the unit's I/O configuration now, also when the list is not
        // rebuilt (an unchanged local short ID).
        if (!unitStatus.empty()) {
            unitStatus[0].status.ParmsRead = true;
            unitStatus[0].status.IoFlags = modemParms.Dev0.ExternalIo;
        }
        testState = ScadaParmsRead;
        // An active window gets no new activation event, so the activation step is called by hand.
        // A window in the background stays in ScadaParmsRead, where new requests only become
        // pending, until it is activated.
        if (IsActiveChild())
            Form_Activate();
        return;
    }
    RunPendingCommand();
}

// ---- Remote ID list ------------------------------------------------------------------------

void formMicroScada::FillRemoteIdList()
{
    // Text that is not a number counts as the last known ID, so it does not force a rebuild.
    const std::int16_t localId = Convert::CInt(textLocalId->Value()).value_or(lastLocalId);
    const std::vector<std::int16_t> candidates =
        Calibration::RemoteIdCandidates(Diagnostics::StationFilter, localId);
    std::vector<std::int16_t> items;
    for (int i = 0; i < comboRemoteIDs->count(); ++i)
        items.push_back(static_cast<std::int16_t>(comboRemoteIDs->itemData(i).toInt()));
    bool rebuild = false;
    // The remote candidates are worked out against the local ID, so a new one forces a rebuild
    // even if the items would come out the same.
    if (localId != lastLocalId) {
        lastLocalId = localId;
        rebuild = true;
    }
    // The list is kept while it holds what a rebuild would put in it and the statuses
    // belong to it: an empty filter, or one with invalid or repeated IDs, keeps the list,
    // its selection and the statuses as well.
    if (!rebuild && unitStatus.size() == items.size() + 1 &&
        Calibration::RemoteListItems(candidates) == items)
        return;
    int position = comboRemoteIDs->currentIndex();
    ClearStatusDisplay();
    comboRemoteIDs->clear();
    for (const std::int16_t id : candidates)
        GlobalX::AddShortIdToCombo(*comboRemoteIDs, id, false);
    const int count = comboRemoteIDs->count();
    // The selection is kept by row, not by ID, and limited to the new list: row 4 of a list that
    // now has 3 items becomes row 2, and no selection becomes row 0.
    if (position < 0)
        position = 0;
    else if (position >= count)
        position = count - 1;
    // One entry more than there are rows, as index 0 is the local unit: 3 remote IDs give 4
    // entries. All start fresh, because a row may now stand for another unit.
    unitStatus.assign(static_cast<std::size_t>(count) + 1, NewEntry());
    // The local configuration came with the modem's parameters, so the local unit needs no device
    // 0 read before its first request.
    unitStatus[0].status.ParmsRead = true;
    unitStatus[0].status.IoFlags = modemParms.Dev0.ExternalIo;
    comboRemoteIDs->setCurrentIndex(position);
}

// ---- Requests ------------------------------------------------------------------------------

formMicroScada::UnitEntry& formMicroScada::Entry(std::int16_t index)
{
    // A negative index gives the local entry, and one past the end grows the vector: index 5 with
    // 3 entries makes 6. Growth moves the entries, so a reference returned earlier must not be
    // used after a call that may grow it.
    const std::size_t at = index < 0 ? 0 : static_cast<std::size_t>(index);
    if (at >= unitStatus.size())
        unitStatus.resize(at + 1, NewEntry());
    return unitStatus[at];
}

// Fixes the target of the next request in unitIndex and dstUnitId, which the reply code uses
// later. It must run before SendToUnit, and on false nothing has been changed and nothing may be
// sent.
bool formMicroScada::TakeChosenUnit(std::int16_t& function)
{
    if (optionLocal->isChecked()) {
        unitIndex = 0;
        // The modem on the cable is addressed as 0, not by its short ID; the ID is only recorded
        // in the entry for the display.
        dstUnitId = 0;
        function = FunctionLocal;
        Entry(0).status.UnitId = Convert::CLng(textLocalId->Value()).value_or(Entry(0).status.UnitId);
        return true;
    }
    const int position = comboRemoteIDs->currentIndex();
    const auto id = Convert::ParseInt32(comboRemoteIDs->currentText().toLatin1().toStdString());
    if (position < 0 || !id)
        return false; // no remote unit to address
    // Row 0 of the list belongs to entry 1, since entry 0 is the local unit.
    unitIndex = static_cast<std::int16_t>(position + 1);
    dstUnitId = *id;
    function = FunctionRemote;
    Entry(unitIndex).status.UnitId = *id;
    return true;
}

UnitAddress formMicroScada::SendAddress() const
{
    // On the Zova port the chosen unit's address is not used for sending; on other links it is the
    // address set by TakeChosenUnit.
    return CommandRetryRule::Link().GetWorkingTcpUseZovaPort() ? linkDstId : dstUnitId;
}

void formMicroScada::SetBusy(bool busy)
{
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void formMicroScada::SendToUnit(const std::string& text, std::int16_t function)
{
    const UnitAddress unit = SendAddress();
    // The resending flag is set by the timer code around a repeat, so the retry rule can tell a
    // repeat from a new command.
    rule.NoteSend(unit, resending);
    // Left-over text of an earlier answer would otherwise be joined to the first piece of this
    // one.
    replyText.clear();
    // The scope object is named so that it lives until SendCommand has returned; an unnamed one
    // would end at this line.
    const LineTurn::Scope turn = rule.Sending();
    ZoruvurTx::SendCommand(text, unit, function);
}

void formMicroScada::SendParmRead()
{
    // Starts from an empty list, so a repeated read does not mix with the pieces of the one before
    // it.
    dev0Parms.clear();
    SendToUnit("DEV00NOVPARD", FunctionLocal);
    testState = ScadaDev0List;
    // A fresh request starts counting from 0. The timer code overwrites this with the true count
    // after a resend.
    retryCount = 0;
    rule.StartTimer();
}

void formMicroScada::RequestDiagnostics(bool clearDisplay)
{
    // Only the fact that diagnostics are wanted is kept, not for which unit. The unit is taken
    // from the controls when the request really runs, and several clicks while busy lead to one
    // request.
    if (testState != ScadaIdle) {
        pendingDiags = true;
        return;
    }
    if (clearDisplay)
        ClearStatusDisplay();
    rule.StopTimer();
    std::int16_t function = FunctionLocal;
    if (!TakeChosenUnit(function)) {
        pendingDiags = false;
        return;
    }
    UnitEntry& entry = Entry(unitIndex);
    // Until the new answer is in, choosing this unit again shows dashes rather than its old
    // readings.
    entry.statusRead = false;
    if (!entry.status.ParmsRead) {
        SendParmRead();
        // Set after the send so that RunPendingCommand comes back here once the device 0 list is
        // complete; by then ParmsRead is true and DIAG itself goes out.
        pendingDiags = true;
        SetBusy(true);
        return;
    }
    const bool zova = CommandRetryRule::Link().GetWorkingTcpUseZovaPort();
    SendToUnit("DIAG", function);
    // On the Zova port the text reply is awaited at once; on other links an acknowledgement has to
    // come first.
    testState = zova ? ScadaDiagReply : ScadaDiagAck;
    retryCount = 0;
    rule.StartTimer();
    pendingDiags = false;
    SetBusy(true);
}

void formMicroScada::SendExtOutput(int line)
{
    // A reference to the flag of the line concerned, so the code below serves both lines and
    // leaves the other line's flag alone.
    bool& pending = line == 1 ? pendingExt1 : pendingExt2;
    if (testState != ScadaIdle) {
        pending = true;
        return;
    }
    rule.StopTimer();
    std::int16_t function = FunctionLocal;
    if (!TakeChosenUnit(function)) {
        pending = false;
        return;
    }
    // The box is read when the command is built, not when it was clicked, so a request that had to
    // wait sends the state the box has by then.
    const QCheckBox* box = line == 1 ? checkExt1OutputOn : checkExt2OutputOn;
    const std::string text = Calibration::OutputCommand(line, box->isChecked());
    // The text built above is not kept over the parameter read; the pending request builds it
    // again when it runs.
    if (!Entry(unitIndex).status.ParmsRead) {
        SendParmRead();
        pending = true;
        SetBusy(true);
        return;
    }
    const bool zova = CommandRetryRule::Link().GetWorkingTcpUseZovaPort();
    SendToUnit(text, function);
    if (line == 1)
        testState = zova ? ScadaExt1Reply : ScadaExt1Ack;
    else
        testState = zova ? ScadaExt2Reply : ScadaExt2Ack;
    retryCount = 0;
    rule.StartTimer();
    pending = false;
    SetBusy(true);
}

void formMicroScada::SendExt1Output()
{
    SendExtOutput(1);
}

void formMicroScada::SendExt2Output()
{
    SendExtOutput(2);
}

// Goes to idle first, because the senders only send from there. Each flag is cleared before its
// call, and a sender that finds the line busy sets its own again: with output 1 and diagnostics
// pending, the output command goes out, and the diagnostics request then sees ScadaExt1Ack or
// ScadaExt1Reply and stays pending. Outputs come before diagnostics, so the readings are taken
// after the switching.
void formMicroScada::RunPendingCommand()
{
    testState = ScadaIdle;
    SetBusy(false);
    if (pendingExt1) {
        pendingExt1 = false;
        SendExt1Output();
    }
    if (pendingExt2) {
        pendingExt2 = false;
        SendExt2Output();
    }
    if (pendingDiags) {
        pendingDiags = false;
        RequestDiagnostics(true);
    }
}

// ---- Replies -------------------------------------------------------------------------------

void formMicroScada::OutputReplyDone(int line)
{
    if (line == 1 && (Entry(unitIndex).status.IoFlags & Calibration::IoLine2Output) != 0) {
        rule.StopTimer();
        // SendExt2Output would only mark itself pending in any other state.
        testState = ScadaIdle;
        SendExt2Output();
        rule.StartTimer();
        return;
    }
    testState = ScadaIdle;
    // The display is not cleared here, so the boxes keep what the operator set until the unit's
    // own readings replace it.
    RequestDiagnostics(false);
}

void formMicroScada::RxQspData(std::int16_t rxQspIndex)
{
    const QspRxEntry* frame = FindQspRxEntry(rxQspIndex);
    if (frame == nullptr)
        return;
    const std::int16_t f = frame->func;
    // Handled before the reply filter, so it counts in every state. A window in the background
    // only clears parmsRead and leaves the reading to its next activation.
    if (f == QspFuncRestart) {
        if (IsActiveChild())
            ReadModemParms(0);
        else
            parmsRead = false;
        return;
    }
    if (!rule.TakesReply(*frame))
        return; // another unit's, or the late ":Ok" of an earlier command
    const bool text = CommandRetryRule::IsTextReply(*frame);
    switch (testState) {
    case ScadaDev0List: {
        if (!text)
            return;
        rule.StopTimer();
        // Whatever ParseGathered hands back is kept as the start of the next piece. As long as it
        // is not empty, the list is unfinished and the timer is started again to wait for more.
        replyText = CommandRetryRule::ParseGathered(replyText + frame->data, [this](const std::string& t) {
            return GlobalX::ParseDeviceList(dev0Parms, t, 0, Dev0MinUpperBound);
        });
        if (!replyText.empty()) {
            rule.StartTimer();
            return;
        }
        DidararIVParms::DecodeDev0Parms(modemParms, dev0Parms);
        // This is the unit the read was sent to, which need not be the one selected in the
        // controls now.
        UnitEntry& entry = Entry(unitIndex);
        entry.status.ParmsRead = true;
        entry.status.IoFlags = modemParms.Dev0.ExternalIo;
        // The request that made this read necessary is still pending and is sent from here.
        RunPendingCommand();
        break;
    }
    case ScadaDiagAck:
    case ScadaExt1Ack:
    case ScadaExt2Ack:
        if (f != QspAck)
            return;
        rule.StopTimer();
        // Adding 1 works only while each reply state directly follows its acknowledgement state in
        // the enumeration. Inserting a state between such a pair would break it.
        testState = testState + 1;
        rule.StartTimer();
        if (testState == ScadaDiagReply)
            replyText.clear();
        break;
    case ScadaDiagReply: {
        if (!text)
            return;
        rule.StopTimer();
        replyText += frame->data;
        UnitEntry& entry = Entry(unitIndex);
        // The status may come in several frames, so the text is gathered and parsed again from the
        // start each time, until the parser accepts it.
        if (!Diagnostics::ParseRemoteStatusLine(entry.status, replyText)) {
            rule.StartTimer();
            return;
        }
        entry.statusRead = true;
        ShowUnitStatus(entry);
        RunPendingCommand();
        break;
    }
    case ScadaExt1Reply: {
        if (!text)
            return;
        // Each frame is judged by itself, without gathering. One that is neither an OK nor a "not
        // an output" answer changes nothing and leaves the timer running.
        const Calibration::OutputReply reply = Calibration::ClassifyOutputReply(frame->data);
        // The unit says the line is not an output, so the flag is dropped. The diagnostics that
        // follow then show the line as a voltage with its box disabled.
        if (reply.notAnOutput)
            Entry(unitIndex).status.IoFlags &= static_cast<std::int16_t>(~Calibration::IoLine1Output);
        if (reply.ok || reply.notAnOutput)
            OutputReplyDone(1);
        break;
    }
    case ScadaExt2Reply: {
        if (!text)
            return;
        const Calibration::OutputReply reply = Calibration::ClassifyOutputReply(frame->data);
        if (!reply.ok && reply.notAnOutput)
            Entry(unitIndex).status.IoFlags &= static_cast<std::int16_t>(~Calibration::IoLine2Output);
        if (reply.ok || reply.notAnOutput)
            OutputReplyDone(2);
        break;
    }
    default:
        break;
    }
}

void formMicroScada::RxDsrChange(bool& dsrFlag)
{
    // In ScadaDsrHigh this counter counts timer ticks instead of resends, so it has to start from
    // 0 here.
    retryCount = 0;
    if (dsrFlag) {
        testState = ScadaDsrHigh;
        rule.StartUnitWait();
    } else {
        testState = ScadaDsrLow;
        rule.StopTimer();
        ForgetUnits();
    }
}

void formMicroScada::LinkDeviceChanged(bool present)
{
    if (!loaded)
        return;
    // Needed also when a device is present, since RxDsrChange forgets the units only when DSR goes
    // low, and the new device may be another modem.
    ForgetUnits();
    // RxDsrChange takes its flag by non-const reference, so it gets a local copy.
    bool dsr = present;
    RxDsrChange(dsr);
}

void formMicroScada::ForgetUnits()
{
    parmsRead = false;
    // The entries are reset in place and their number is kept, so it still matches the ID list,
    // which need not be rebuilt for this.
    for (UnitEntry& entry : unitStatus)
        entry = NewEntry();
    pendingDiags = false;
    pendingExt1 = false;
    pendingExt2 = false;
    ClearStatusDisplay();
}

void formMicroScada::RxSRecordData(std::int16_t rxSRecordIndex)
{
    (void)FindSRecordLine(rxSRecordIndex); // read and discarded
}

// ---- Time-outs -----------------------------------------------------------------------------

void formMicroScada::timerResponse_Timer()
{
    if (!loaded || !rule.ResponseTickMayAct(*this, IsActiveChild(), true))
        return;
    rule.StopTimer();
    // Both values are copied first, because the request functions called below change testState
    // and set retryCount back to 0.
    const std::int32_t state = testState;
    const std::int16_t sent = retryCount;
    auto resend = [this, sent](const std::function<void()>& request, bool count) {
        // The request functions send only from idle; in the old state the repeat would merely be
        // marked as pending.
        testState = ScadaIdle;
        resending = true;
        request();
        resending = false;
        // Puts back the count that the request has just cleared: after the first time-out 0
        // becomes 1, and so on until MaxResends is reached. Without this the resends would never
        // end.
        retryCount = static_cast<std::int16_t>(sent + 1);
        if (count)
            CommandRetryRule::IncrementTestNumber(true);
        else
            CalWindowKit::EnsureRunning(*timerResponse);
    };
    switch (state) {
    case ScadaDev0List:
        // SendParmRead does not check the state, so this repeat needs no step to idle. The request
        // that waits for the list stays pending throughout.
        if (sent < CommandRetryRule::MaxResends) {
            resending = true;
            SendParmRead();
            resending = false;
            retryCount = static_cast<std::int16_t>(sent + 1);
            CommandRetryRule::IncrementTestNumber(true);
        } else {
            CommandRetryRule::ShowNotResponding("Unit not responding with Device 0!");
            testState = ScadaIdle;
            Unload();
        }
        break;
    case ScadaDiagAck:
    case ScadaDiagReply:
    case ScadaExt1Ack:
    case ScadaExt1Reply:
    case ScadaExt2Ack:
    case ScadaExt2Reply: {
        // Giving up on these requests shows no message and keeps the window open; the state goes
        // to idle and the next pending command gets its turn. An unanswered device 0 read, by
        // contrast, closes the window.
        if (sent >= CommandRetryRule::MaxResends) {
            RunPendingCommand();
            break;
        }
        const bool count = state == ScadaDiagAck || state == ScadaExt1Ack || state == ScadaExt2Ack;
        if (state == ScadaDiagAck || state == ScadaDiagReply)
            resend([this] { RequestDiagnostics(false); }, count);
        else if (state == ScadaExt1Ack || state == ScadaExt1Reply)
            resend([this] { SendExt1Output(); }, count);
        else
            resend([this] { SendExt2Output(); }, count);
        break;
    }
    case ScadaDsrHigh:
        // Lets DsrReturnTicks ticks pass after DSR has come back before the modem is read. The
        // count starts at 0, so the read starts on the tick after those.
        if (retryCount < DsrReturnTicks) {
            retryCount = static_cast<std::int16_t>(retryCount + 1);
            rule.StartTimer();
        } else {
            ReadModemParms(0);
        }
        break;
    default:
        break;
    }
}

// ---- Display -------------------------------------------------------------------------------

void formMicroScada::ClearStatusDisplay()
{
    // Unchecking a box below fires its toggled signal. With displayReady off the handler ignores
    // it; otherwise clearing the display would send output commands to the unit.
    displayReady = false;
    SetLabel(labelUnitId, "-");
    SetLabel(labelExt1, "---- V");
    SetLabel(labelExt2, "---- V");
    for (QCheckBox* box : {checkExt1OutputOn, checkExt2OutputOn}) {
        box->setChecked(false);
        box->setEnabled(false);
    }
    displayReady = true;
}

void formMicroScada::ShowUnitStatus(const UnitEntry& entry)
{
    // Without parameters read from the modem there is nothing valid to show, so the display is
    // left as it is.
    if (!parmsRead)
        return;
    displayReady = false;
    SetLabel(labelUnitId, Convert::FormatNumber(entry.status.UnitId, "0"));
    if (entry.statusRead) {
        auto showLine = [&entry](std::int16_t flag, std::int16_t tenths, QLabel* label, QCheckBox* box) {
            // Only a line configured as an output gets a usable check box, set from the measured
            // level and not from the last command. Any other line shows its voltage.
            if ((entry.status.IoFlags & flag) != 0) {
                SetLabel(label, Diagnostics::LineStateText(tenths));
                box->setChecked(Diagnostics::IsLineGrounded(tenths));
                box->setEnabled(true);
            } else {
                SetLabel(label, Diagnostics::FormatVolts(tenths));
                box->setChecked(false);
                box->setEnabled(false);
            }
        };
        showLine(Calibration::IoLine1Output, entry.status.Ext1Volts, labelExt1, checkExt1OutputOn);
        showLine(Calibration::IoLine2Output, entry.status.Ext2Volts, labelExt2, checkExt2OutputOn);
    } else {
        // This also replaces the unit ID set above with a dash, so a unit without readings shows
        // no ID either.
        ClearStatusDisplay();
    }
    displayReady = true;
}

void formMicroScada::ShowSelectedUnit()
{
    // Index changes that come while the list is being filled stop here.
    if (!listReady)
        return;
    ShowUnitStatus(Entry(SelectedIndex()));
}

std::int16_t formMicroScada::SelectedIndex() const
{
    if (optionLocal->isChecked())
        return 0;
    // No remote item selected (position -1) gives the local unit's entry.
    return static_cast<std::int16_t>(comboRemoteIDs->currentIndex() + 1);
}

// ---- Control events ------------------------------------------------------------------------

void formMicroScada::optionLocal_Click()
{
    // The list is usable only while the remote choice is on; its row is kept and is shown again
    // when the operator goes back to it.
    comboRemoteIDs->setEnabled(false);
    ShowSelectedUnit();
}

void formMicroScada::optionRemote_Click()
{
    comboRemoteIDs->setEnabled(true);
    ShowSelectedUnit();
}

void formMicroScada::comboRemoteIDs_Click()
{
    ShowSelectedUnit();
}

void formMicroScada::buttonDiagsRead_Click()
{
    // Clears the old readings at once if the link is free. If a request is running, this one waits
    // and the clearing happens when it starts.
    RequestDiagnostics(true);
}

void formMicroScada::checkExt1OutputOn_Click()
{
    // Off while the program itself sets the boxes, so only a change made by the operator gets past
    // this line.
    if (!displayReady)
        return;
    // The unit chosen now, whose check box this is, not the one addressed last.
    if ((Entry(SelectedIndex()).status.IoFlags & Calibration::IoLine1Output) != 0)
        SendExt1Output();
    else
        RunPendingCommand();
}

void formMicroScada::checkExt2OutputOn_Click()
{
    if (!displayReady)
        return;
    if ((Entry(SelectedIndex()).status.IoFlags & Calibration::IoLine2Output) != 0)
        SendExt2Output();
    else
        RunPendingCommand();
}

void formMicroScada::buttonClose_Click()
{
    Unload();
}
