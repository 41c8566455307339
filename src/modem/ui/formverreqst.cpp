/*
 * Reads a modem's identity in one or two exchanges and shows it as text. A press of OK, or the
 * auto-start timer standing in for it, sends the banner command; RxQspData gathers the reply into
 * identity, then either asks for the board revision or shows the result at once. The receive
 * callback and the response timer both branch on rule.cmdStep, so at StepIdle replies are ignored
 * and nothing is resent. When replies stay away, the timer resends, tries other baud rates for the
 * banner, and finally reports the failure and unloads the window.
 */
#include "modem/ui/formverreqst.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "modem/globalx.h"
#include "modem/ui/readrequestkit.h"
#include "link/linkhold.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr const char* GetRevCommand = "GETRev";

} // namespace

formVerReqst::formVerReqst()
{
    setObjectName("formVerReqst");
    setWindowTitle("Version Request");

    const ReadRequestKit::Controls controls = ReadRequestKit::Build(*this, 360, 110);
    labelRead = controls.labelRead;
    buttonOK = controls.buttonOK;
    buttonClose = controls.buttonClose;

    connect(buttonOK, &QPushButton::clicked, this, [this] { buttonOK_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(timerAutoStart, &QTimer::timeout, this, [this] { timerAutoStart_Timer(); });
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });

    ReadRequestKit::ShowCentred(*labelRead, InstructionsText());
}

formVerReqst::~formVerReqst() = default;

std::string formVerReqst::InstructionsText()
{
    return "Connect Serial Cable to Setup Port.\r\nMake Sure Power is Connected.\r\n"
           "Hit OK when Ready.";
}

void formVerReqst::Form_Load()
{
    // An earlier read leaves its version text, left-aligned, in the label, so text and alignment
    // are both set again at each load.
    ReadRequestKit::ShowCentred(*labelRead, InstructionsText());
    timerResponse->stop();
    timerResponse->setInterval(CommandRetryRule::StandardInterval);
    timerAutoStart->stop();

    rule.cmdStep = StepIdle;
    rule.Load(*this, true);
    CommandRetryRule::IncrementTestNumber(false);
    if (autoStart) {
        timerAutoStart->stop();
        timerAutoStart->start();
    }
}

void formVerReqst::Form_Activate()
{
    if (!loaded)
        return;
    rule.Activate();
}

bool formVerReqst::Form_Unload()
{
    // Holds for one opening only: the next one reads by itself only if the flag is set again.
    autoStart = false;
    timerAutoStart->stop();
    rule.Unload(*this);
    return true;
}

void formVerReqst::timerAutoStart_Timer()
{
    // With the gate closed the timer keeps running, so the start is tried again at the next tick;
    // once through, it is stopped and starts one read at most.
    if (!CommandRetryRule::TimeoutGateOpen(*this, IsActiveChild(), true))
        return;
    timerAutoStart->stop();
    // A read already begun with the OK button is not started a second time.
    if (rule.cmdStep == StepIdle)
        buttonOK_Click();
}

void formVerReqst::SendBannerRequest()
{
    // Both counts are taken before the send, so that a change during the wait shows as a
    // difference: the response timer compares the first, the board revision's parse the second.
    readDeviceChanges = CommandRetryRule::Link().DeviceChangeCount();
    readShortIdWrites = CommandRetryRule::Link().ShortIdWrites();
    rule.Send(CommandRetryRule::BannerCommand(), rule.dstID, StepBanner);
}

void formVerReqst::buttonOK_Click()
{
    if (!loaded)
        return;
    // Chosen afresh at each press, then kept: the resends and the baud search address the same
    // rule.dstID.
    rule.dstID = CommandRetryRule::BannerUnit();
    if (!ComGen::JobMayStart(*this))
        return;
    if (!rule.ModemPresent()) {
        Unload();
        return;
    }
    ReadRequestKit::ShowCentred(*labelRead, "\r\n\r\nReading Modem's Version");
    SendBannerRequest();
}

void formVerReqst::buttonClose_Click()
{
    rule.RestoreQspBaudRate();
    Unload();
}

void formVerReqst::RxQspData(std::int16_t rxQspIndex)
{
    if (rule.cmdStep != StepBanner && rule.cmdStep != StepBoardRev)
        return;
    const QspRxEntry* found = FindQspRxEntry(rxQspIndex);
    if (found == nullptr || !CommandRetryRule::IsTextReply(*found))
        return;
    const QspRxEntry entry = *found;
    if (!rule.TurnTakes(entry))
        return; // another request's reply

    if (rule.cmdStep == StepBanner) {
        // While the reply is incomplete the step stays as it is, and a later entry or the response
        // timer carries the read on.
        const bool complete = rule.Gather(entry, [this](const std::string& text) {
            return GlobalX::ParseVersionReply(identity, text);
        });
        if (!complete)
            return;
        if (GlobalX::SupportsGetRev(identity)) {
            rule.Send(GetRevCommand, 0, StepBoardRev);
        } else {
            // identity outlives a single read, so without this the board revision of a unit read
            // earlier could be shown.
            identity.boardRev = 0;
            ShowVersion();
            rule.cmdStep = StepIdle;
        }
        // Needed even when the step has just become StepBoardRev: this entry belonged to the
        // banner and must not be parsed as a board revision.
        return;
    }

    const bool complete = rule.Gather(entry, [this](const std::string& text) {
        std::string rest = GlobalX::ParseBoardRevReply(identity, text);
        // Another job renumbered the unit since its banner was read (a saved short ID): the
        // unit answers under its new number, which the version shows.
        const classComm& link = CommandRetryRule::Link();
        // With short ID 5 in the banner and 12 written since, a reply that does not parse for 5 is
        // tried again as coming from 12.
        if (!rest.empty() && link.ShortIdWrites() != readShortIdWrites &&
            link.ShortIdWritten() != identity.shortId) {
            // The trial runs on a copy, so identity takes the new number only if the reply parses
            // with nothing left over.
            ModemIdentity renumbered = identity;
            renumbered.shortId = link.ShortIdWritten();
            if (std::string renumberedRest = GlobalX::ParseBoardRevReply(renumbered, text); renumberedRest.empty()) {
                identity = renumbered;
                return renumberedRest;
            }
        }
        return rest;
    });
    if (complete) {
        ShowVersion();
        rule.cmdStep = StepIdle;
    }
}

void formVerReqst::RxSRecordData(std::int16_t rxSRecordIndex)
{
    // Read and ignored: this window takes no S-records.
    (void)FindSRecordLine(rxSRecordIndex);
}

void formVerReqst::timerResponse_Timer()
{
    if (!rule.ResponseTickMayAct(*this, IsActiveChild(), true))
        return;
    rule.StopTimer();
    switch (rule.cmdStep) {
    case StepBanner:
        // Resends come first, then the baud search; only when that returns false as well does the
        // read end.
        if (rule.CanResend()) {
            rule.Resend(CommandRetryRule::BannerCommand(), rule.dstID);
        } else if (!rule.StepBaudSearch(CommandRetryRule::BannerCommand(), rule.dstID)) {
            CommandRetryRule::ShowNotResponding("Unit not responding with Version!");
            Unload();
        }
        break;
    case StepBoardRev:
        if (CommandRetryRule::Link().DeviceChangeCount() != readDeviceChanges) {
            // The link leads to another unit since the banner was read (a port swap made
            // while the window waited in the background): that unit is read from its banner.
            rule.AbandonStep();
            SendBannerRequest();
        } else if (rule.CanResend()) {
            // No baud search in this step, since the banner has already been received at the
            // present rate.
            rule.Resend(GetRevCommand, 0);
        } else {
            CommandRetryRule::ShowNotResponding("Unit not responding with Board Revision!");
            Unload();
        }
        break;
    default:
        break;
    }
}

std::string formVerReqst::VersionText(const ModemIdentity& id)
{
    // Major 4, minor 7 and revision 2 give "4.07.02"; without a revision it is "4.07". versionText
    // follows with no separator of its own.
    std::string text = id.modelWord + "  :  Version " + std::to_string(id.major) + "." +
                       Convert::FormatNumber(id.minor, "00");
    if (id.revisionFound)
        text += "." + Convert::FormatNumber(id.revision, "00");
    text += id.versionText;
    text += "\r\nSerial Number = " + General::UnitIdToLetters(id.serialNumber) + " - " +
            std::to_string(id.serialNumber);
    text += "\r\nShort ID = " + std::to_string(id.shortId);
    text += "\r\nComment = \"" + id.comment + "\"";
    text += "\r\nBoard Rev = " + std::to_string(id.boardRev);
    return text;
}

void formVerReqst::ShowVersion()
{
    // Replaces the centring used for messages; ShowCentred puts it back for the next one.
    labelRead->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ModemWindowKit::SetCaption(*labelRead, VersionText(identity));
}
