/*
 * Sends LIST to the modem, gathers the text replies into one parameter record and shows it as
 * lines of counters. OK starts a read, and from then on the step held in the retry rule decides
 * which replies and timer ticks count. Replies are fed to a parser until it reports a complete
 * record, which returns the step to idle and replaces the instructions with the result. A time-out
 * resends, then tries other baud rates, and finally closes the window with a message.
 */
#include "modem/ui/formlistrequest.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "modem/globalx.h"
#include "modem/ui/readrequestkit.h"
#include "link/linkhold.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr const char* ListCommand = "LIST";

// The 64-bit parameter takes any signed or unsigned integer of up to 32 bits unchanged, so an
// unsigned 4294967295 prints as that and not as -1.
std::string Num(std::int64_t value)
{
    return std::to_string(value);
}

} // namespace

formListRequest::formListRequest()
{
    setObjectName("formListRequest");
    setWindowTitle("List Request");

    const ReadRequestKit::Controls controls = ReadRequestKit::Build(*this, 420, 170);
    labelRead = controls.labelRead;
    buttonOK = controls.buttonOK;
    buttonClose = controls.buttonClose;

    connect(buttonOK, &QPushButton::clicked, this, [this] { buttonOK_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    // The timer already exists here: its member initializer runs before the constructor body, and
    // before rule, which keeps a reference to it. The declaration order in the class has to stay
    // that way.
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });

    ReadRequestKit::ShowCentred(*labelRead, InstructionsText());
}

formListRequest::~formListRequest() = default;

std::string formListRequest::InstructionsText()
{
    return "Connect Serial Cable to Setup Port.\r\n\r\nMake Sure Power is Connected.\r\n\r\n"
           "Hit OK when Ready.";
}

void formListRequest::Form_Load()
{
    ReadRequestKit::ShowCentred(*labelRead, InstructionsText());
    timerResponse->stop();
    timerResponse->setInterval(CommandRetryRule::StandardInterval);

    rule.cmdStep = StepIdle;
    rule.Load(*this, true);
    CommandRetryRule::IncrementTestNumber(false);
}

void formListRequest::Form_Activate()
{
    if (!loaded)
        return;
    rule.Activate();
}

bool formListRequest::Form_Unload()
{
    rule.Unload(*this);
    return true;
}

void formListRequest::buttonOK_Click()
{
    if (!loaded || !ComGen::JobMayStart(*this))
        return;
    if (!rule.ModemPresent()) {
        Unload();
        return;
    }
    ReadRequestKit::ShowCentred(*labelRead, "\r\n\r\n\r\nReading Modem's List Info");
    // StepList is what RxQspData and timerResponse_Timer test for; in another step they leave
    // replies and time-outs alone.
    rule.Send(ListCommand, 0, StepList);
}

void formListRequest::buttonClose_Click()
{
    // Time-outs may have moved the link to another baud rate through StepBaudSearch, so the rate
    // is put back before the window goes.
    rule.RestoreQspBaudRate();
    Unload();
}

void formListRequest::RxQspData(std::int16_t rxQspIndex)
{
    if (rule.cmdStep != StepList)
        return;
    const QspRxEntry* found = FindQspRxEntry(rxQspIndex);
    if (found == nullptr || !CommandRetryRule::IsTextReply(*found))
        return;
    const QspRxEntry entry = *found;
    if (!rule.TurnTakes(entry))
        return; // another request's reply
    // One LIST answer may take several replies. The step stays StepList until the parser, given
    // the gathered text, reports success, so an incomplete answer keeps the read open.
    const bool complete = rule.Gather(entry, [this](const std::string& text) {
        return GlobalX::ParseListParameters(listParms, text);
    });
    if (complete) {
        rule.cmdStep = StepIdle;
        ShowListInfo();
    }
}

void formListRequest::RxSRecordData(std::int16_t rxSRecordIndex)
{
    (void)FindSRecordLine(rxSRecordIndex);
}

void formListRequest::timerResponse_Timer()
{
    // Only the active child counts its time-outs; the socket dialog plays no part here.
    if (!rule.ResponseTickMayAct(*this, IsActiveChild(), false))
        return;
    rule.StopTimer();
    if (rule.cmdStep != StepList)
        return;
    // Three stages: resend while the rule allows it, then step through the baud rates, and only
    // when that search has nothing left report the failure and close.
    if (rule.CanResend()) {
        rule.Resend(ListCommand, 0);
    } else if (!rule.StepBaudSearch(ListCommand, 0)) {
        CommandRetryRule::ShowNotResponding("Unit not responding with List!");
        rule.cmdStep = StepIdle;
        Unload();
    }
}

std::string formListRequest::ListInfoText(const UnitListParameters& r)
{
    const std::string sep = "  /  ";
    std::string t;
    // The minor version is padded to two digits, so major 2 and minor 5 read as 2.05, distinct
    // from 2.50.
    t += "Short ID = " + Num(r.shortId) + sep + "List Version = " + Num(r.majorVersion) + "." +
         Convert::FormatNumber(r.minorVersion, "00") + "\r\n";
    t += "Running Time = " + Convert::FormatNumber(r.runningTime, "0") + " Minutes\r\n";
    t += "Buffers Free = " + Num(r.buffersFree);
    // The delta appears only if the reply carried one: 10 free, delta 3 and 20 in total give "10 +
    // 3 / 20", and without a delta "10 / 20".
    if (r.buffersFreeDeltaFound)
        t += " + " + Num(r.buffersFreeDelta);
    t += " / " + Num(r.buffersTotal) + "\r\n";
    t += "Error Status = " + Num(r.unitStatus) + sep + "Station Mode = " + Num(r.stationMode) +
         "\r\n";
    t += "Packets Sent = " + Num(r.packetsSent) + sep + "Packets Accepted = " +
         Num(r.packetsAccepted) + "\r\n";
    t += "Max Retries = " + Num(r.maxTries) + sep + "Retries Sent = " + Num(r.retriesSent) + sep +
         "NoAcks = " + Num(r.noAcks) + "\r\n";
    t += "Tx Turnon = " + Num(r.txTurnOn) + sep + "Tx Turnoff = " + Num(r.txTurnOff) + sep +
         "X = " + Num(r.txMultiplier) + "\r\n";
    t += "Parms Ver = " + Num(r.parmsVer) + sep + "Radio Ver = " + Num(r.radioVer) + sep +
         "Diags Ver = " + Num(r.diagsVer) + "\r\n";
    if (r.subBandMaskFound)
        t += "Sub-Band Mask = 0x" + General::Hex4(r.subBandMask) + "\r\n";
    return t;
}

void formListRequest::ShowListInfo()
{
    // The instructions and the progress text are centred; the counters are a multi-line list and
    // need the top left corner.
    labelRead->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ModemWindowKit::SetCaption(*labelRead, ListInfoText(listParms));
}
