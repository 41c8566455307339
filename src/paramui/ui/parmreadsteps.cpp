/*
 * Reads a modem's parameter set as a chain of commands, with one step under way at a time. Start
 * enters the banner step; OnReply parses what arrives, and CompleteStep counts it and sends the
 * next command until Finish decodes the collected lists and tells the host. OnTimeout repeats the
 * current step while the retry rule allows it, lets an unanswered banner go through the baud
 * search, and otherwise ends the read through Fail. The current step is held in the shared rule's
 * cmdStep, counted from first_, and 0 there means that no step is under way.
 */
#include "paramui/ui/parmreadsteps.h"

#include "foundation/ui/mainwindowseam.h"
#include "modem/globalx.h"
#include "modem/linkgates.h"
#include "modem/zoruvurtx.h"
#include "paramui/parmjobs.h"
#include "params/deckblocks.h"
#include "params/devicelists.h"
#include "platform/dialogs.h"

#include <algorithm>

namespace {

constexpr std::int32_t StepsWithoutTable = 6;  // banner, LIST, deck line, three device lists
constexpr std::int32_t StepsWithTable = 31;    // the same and 25 table blocks
constexpr std::int16_t Dev0MinUpper = 36;
constexpr std::int16_t Dev1MinUpper = 26;
constexpr std::int16_t Dev2MinUpper = 25;
constexpr std::int16_t DeckHeaderMinBytes = 40;
constexpr std::int16_t DeckNumber = 0;

constexpr const char* TableGetCommand = "DECK00NOVTABLEGET ";

// The banner and the table blocks yield an empty text here because Transmit builds those two
// commands itself.
const char* CommandOf(std::int32_t offset)
{
    switch (offset) {
    case ParmReadSteps::BoardRev: return "GETRev";
    case ParmReadSteps::List: return "LIST";
    case ParmReadSteps::Cwid: return "CWID";
    case ParmReadSteps::Deck: return "DECK00NOVPARD";
    case ParmReadSteps::Dev0: return "DEV00NOVPARD";
    case ParmReadSteps::Dev1: return "DEV01NOVPARD";
    case ParmReadSteps::Dev2: return "DEV02NOVPARD";
    default: return "";
    }
}

const char* NotAnsweredMessage(std::int32_t offset)
{
    switch (offset) {
    case ParmReadSteps::Banner: return "Unit not responding with Version!";
    case ParmReadSteps::BoardRev: return "Unit not responding with Board Revision!";
    case ParmReadSteps::List: return "Unit not responding with List Info!";
    case ParmReadSteps::Cwid: return "Unit not responding with CWID Info!";
    case ParmReadSteps::Deck: return "Unit not responding with Deck 0 Info!";
    case ParmReadSteps::Dev0: return "Unit not responding with Device 0!";
    case ParmReadSteps::Dev1: return "Unit not responding with Device 1!";
    case ParmReadSteps::Dev2: return "Unit not responding with Device 2!";
    default: return "Unit not responding with Table Info!";
    }
}

bool IsReadModel(std::int32_t modelCode)
{
    return modelCode == ModelCode::ZoruvurM || modelCode == ModelCode::ZoruvurMX ||
           modelCode == ModelCode::ZoruvurZova;
}

} // namespace

ParmReadSteps::ParmReadSteps(CommandRetryRule& rule, Host& host, std::int32_t firstStep)
    : rule_(rule), host_(host), first_(firstStep)
{
}

void ParmReadSteps::Reset()
{
    sixteenChannels = false;
    tableBytes.assign(TableBufferValues, 0);
}

// Clearing alone would keep the buffer's memory, so shrink_to_fit asks for it to be given back.
void ParmReadSteps::Release()
{
    dev0List.clear();
    dev1List.clear();
    dev2List.clear();
    tableBytes.clear();
    tableBytes.shrink_to_fit();
}

// A step outside Banner to TableBlock is not part of this read, so OnReply and OnTimeout pass over
// it.
bool ParmReadSteps::Active() const
{
    const std::int32_t offset = Offset(rule_.cmdStep);
    return rule_.cmdStep != 0 && offset >= Banner && offset <= TableBlock;
}

// Transmit calls this with a sending turn already open, so the turn scopes have to nest.
void ParmReadSteps::SendBannerRequest()
{
    const LineTurn::Scope turn = rule_.Sending();
    ZoruvurTx::SendCommand(CommandRetryRule::BannerCommand(), rule_.dstID, QspFuncText);
}

// The image begins as a copy of the caller's, so a value that no reply or decoder sets keeps what
// the caller passed in, apart from StartUp, which is reset.
void ParmReadSteps::Start(bool withTable, const ModemParmImage& from)
{
    tableNeeded = withTable;
    stepsPlanned = withTable ? StepsWithTable : StepsWithoutTable;
    parms = from;
    // Every value counts as read until a step shows that the modem did not report it.
    parms.Unread = {};
    parms.StartUp = {};
    deckTable.fill(0);
    host_.ReadProgress(0);
    MainWindowSeam::Current().IncrementTestNumber(false);
    rule_.StopTimer();
    // A read started again while a step is under way owes that step's reply nothing.
    rule_.AbandonStep();
    stepsDone = 0;
    // The step is entered before anything leaves, so that a reply that arrives while a box
    // of the link is open already finds it.
    rule_.cmdStep = first_ + Banner;
    rule_.retryCount = 0;
    rule_.localUnit = NoUnitAddress; // known again from the banner
    rule_.NoteSend(rule_.dstID, false);
    // When the host is not the active child nothing is sent, but the timer still runs: its timeout
    // then sends the banner as a resend, if the rule allows one.
    if (host_.ReadHostIsActiveChild())
        SendBannerRequest();
    rule_.StartTimer();
}

void ParmReadSteps::Transmit(std::int32_t offset)
{
    const LineTurn::Scope turn = rule_.Sending();
    if (offset == Banner) {
        SendBannerRequest();
    } else if (offset == TableBlock) {
        ZoruvurTx::SendCommandWord(TableGetCommand, itemIndex, rule_.dstID);
    } else {
        ZoruvurTx::SendCommand(CommandOf(offset), rule_.dstID, QspFuncText);
    }
}

// Each step begins with its own full set of retries. The step is entered before the command
// leaves, so that its reply is matched to the right parser.
void ParmReadSteps::SendStep(std::int32_t offset)
{
    rule_.StopTimer();
    rule_.cmdStep = first_ + offset;
    rule_.retryCount = 0;
    rule_.NoteSend(rule_.dstID, false);
    Transmit(offset);
    rule_.StartTimer();
}

void ParmReadSteps::Progress()
{
    host_.ReadProgress(ProgressPercent(stepsDone, stepsPlanned));
}

// Returns the part of the text the parser has not used up. The deck step is not handled here,
// since OnReply parses it itself, and its text would come back unchanged.
std::string ParmReadSteps::Parse(std::int32_t offset, const std::string& text)
{
    switch (offset) {
    case Banner: {
        // A banner without a quoted comment does not tell the unit's comment.
        bool commentQuoted = true;
        std::string rest = GlobalX::ParseVersionReply(parms.Identity, text, &commentQuoted);
        parms.Unread.Comment = !commentQuoted;
        return rest;
    }
    case BoardRev: return GlobalX::ParseBoardRevReply(parms.Identity, text);
    case List: return GlobalX::ParseListParameters(parms.ListParms, text);
    case Cwid: return GlobalX::ParseCwidReply(parms.Cwid, text);
    case Dev0: return GlobalX::ParseDeviceList(dev0List, text, 0, Dev0MinUpper);
    case Dev1: return GlobalX::ParseDeviceList(dev1List, text, 1, Dev1MinUpper);
    case Dev2: return GlobalX::ParseDeviceList(dev2List, text, 2, Dev2MinUpper);
    case TableBlock: return GlobalX::ParseRadioDeckReply(deckTable, text, itemIndex);
    default: return text;
    }
}

void ParmReadSteps::OnReply(const QspRxEntry& entry)
{
    if (!Active() || !CommandRetryRule::IsTextReply(entry))
        return;
    const std::int32_t offset = Offset(rule_.cmdStep);
    if (offset == Deck) {
        // The deck reply may take many frames; every parse counts the channel lines it has
        // completed, so a sixteen-channel deck moves the bar line by line.
        rule_.StopTimer();
        // The parser advances deckLinesDone, and only the difference is added to the progress:
        // going from 3 to 5 lines adds 2 steps. Text left over is put in front of the next frame,
        // and the timer starts anew for each frame that leaves the deck incomplete.
        const std::int16_t before = deckLinesDone;
        rule_.replyText = DidararIVParms::ParseRadioDeckText(
            deckLinesDone, parms, rule_.replyText + entry.data, DeckNumber, DeckHeaderMinBytes,
            sixteenChannels);
        stepsDone += deckLinesDone - before;
        Progress();
        if (!rule_.replyText.empty()) {
            rule_.StartTimer();
            return;
        }
        CompleteStep(offset);
        return;
    }
    const bool complete = rule_.Gather(
        entry, [this, offset](const std::string& text) { return Parse(offset, text); });
    if (complete)
        CompleteStep(offset);
}

// Takes the finished step's result and chooses the next command. Optional steps are skipped
// according to what the banner told of the unit, so the order is banner, board revision if
// supported, LIST, CWID if supported, deck, three device lists and, if wanted, the table blocks.
void ParmReadSteps::CompleteStep(std::int32_t offset)
{
    // Cleared at each step ahead of the deck, so that the deck's line count starts at zero in a
    // new read.
    if (offset >= Banner && offset <= Cwid)
        deckLinesDone = 0;
    switch (offset) {
    case Banner: {
        if (!IsReadModel(parms.Identity.modelCode)) {
            // The timer is stopped and the step cleared before the box opens, so a late reply or
            // timeout finds no active step.
            rule_.StopTimer();
            rule_.cmdStep = 0;
            Platform::MsgBox("Invalid Modem Type!!!", Platform::MsgButtons::OK,
                             Platform::MsgIcon::Critical, CommandRetryRule::ErrorTitle);
            host_.ReadModelRefused();
            return;
        }
        // On false no further command is sent from here, and cmdStep is left as it stands for the
        // host.
        if (!host_.ReadBannerTaken())
            return;
        // The modem on the cable has named itself: replies carry its address from now on.
        if (rule_.dstID == 0)
            rule_.localUnit = parms.Identity.shortId;
        // The plan grows only now, because the banner tells which optional steps the unit has.
        // Without the table, a sixteen-channel unit with board revision and CWID comes to 6 + 1 +
        // 1 + 15 = 23 steps.
        const bool getRev = GlobalX::SupportsGetRev(parms.Identity);
        if (getRev)
            ++stepsPlanned;
        else
            parms.Identity.boardRev = 0;
        if (GlobalX::SupportsCwid(parms.Identity)) {
            ++stepsPlanned;
        } else {
            parms.Cwid.interval = 0;
            parms.Cwid.idText.clear();
            // Marks the zero interval and empty text as not reported, so they are not taken for
            // values read from the modem.
            parms.Unread.Cwid = true;
        }
        sixteenChannels = GlobalX::SupportsSixteenChannels(parms.Identity);
        if (sixteenChannels)
            stepsPlanned += 15;
        ++stepsDone;
        Progress();
        SendStep(getRev ? BoardRev : List);
        return;
    }
    case BoardRev:
        ++stepsDone;
        Progress();
        SendStep(List);
        return;
    case List:
        ++stepsDone;
        Progress();
        // This must be the same test as at the banner, or the steps sent would no longer match the
        // steps planned.
        SendStep(GlobalX::SupportsCwid(parms.Identity) ? Cwid : Deck);
        return;
    case Cwid:
        ++stepsDone;
        Progress();
        SendStep(Deck);
        return;
    case Deck:
        // No step is counted here, since OnReply has already counted the deck line by line.
        SendStep(Dev0);
        return;
    case Dev0:
        ++stepsDone;
        Progress();
        SendStep(Dev1);
        return;
    case Dev1:
        ++stepsDone;
        Progress();
        SendStep(Dev2);
        return;
    case Dev2:
        if (tableNeeded) {
            ++stepsDone;
            itemIndex = 0;
            Progress();
            SendStep(TableBlock);
        } else {
            // This last step is not counted; the bar is set straight to its end instead.
            host_.ReadProgress(100);
            Finish();
        }
        return;
    case TableBlock:
        ++stepsDone;
        // Moved on only after the block is parsed, because Parse and Transmit both use itemIndex
        // as the number of the block under way. The blocks run from 0 to TableBlocks - 1.
        ++itemIndex;
        Progress();
        if (itemIndex < TableBlocks)
            SendStep(TableBlock);
        else
            Finish();
        return;
    default:
        return;
    }
}

// Decodes the device lists only once all three are in, and marks the numbers missing from them as
// unread. The timer is stopped, but cmdStep is not cleared before the host is told.
void ParmReadSteps::Finish()
{
    rule_.StopTimer();
    DidararIVParms::DecodeDev0Parms(parms, dev0List);
    DidararIVParms::DecodeDev1Parms(parms, dev1List);
    DidararIVParms::DecodeDev2Parms(parms, dev2List);
    parms.Unread.Devices = {DidararIVParms::NumbersMissingFrom(dev0List),
                            DidararIVParms::NumbersMissingFrom(dev1List),
                            DidararIVParms::NumbersMissingFrom(dev2List)};
    parms.Unread.Table = !tableNeeded;
    if (tableNeeded) {
        // The table read fills the front of the buffer, and the values after it stay zero.
        // TableBufferValues must therefore be no smaller than deckTable.
        tableBytes.assign(TableBufferValues, 0);
        std::copy(deckTable.begin(), deckTable.end(), tableBytes.begin());
        DidararIVParms::DecodeRssiTempTable(parms, tableBytes);
    } else {
        parms.Table.TablesValid = false;
    }
    host_.ReadComplete();
}

// The step is cleared first, so that a reply arriving while the message is shown is ignored. The
// host may say the failure itself by returning true; either way it is told afterwards that the
// read has ended.
void ParmReadSteps::Fail(const std::string& message)
{
    rule_.StopTimer();
    rule_.cmdStep = 0;
    if (!host_.SayReadNotAnswered(message))
        CommandRetryRule::ShowNotResponding(message);
    host_.ReadNotAnswered();
}

void ParmReadSteps::OnTimeout()
{
    if (!Active())
        return;
    rule_.StopTimer();
    const std::int32_t offset = Offset(rule_.cmdStep);
    if (rule_.CanResend()) {
        rule_.retryCount = static_cast<std::int16_t>(rule_.retryCount + 1);
        rule_.NoteSend(rule_.dstID, true);
        // The whole list is asked for again, so entries from a partial reply are dropped first.
        if (offset == Dev0)
            dev0List.clear();
        else if (offset == Dev1)
            dev1List.clear();
        else if (offset == Dev2)
            dev2List.clear();
        Transmit(offset);
        rule_.StartTimer();
        MainWindowSeam::Current().IncrementTestNumber(true);
        return;
    }
    // Only an unanswered banner leads to the baud search, since later steps follow a banner that
    // was answered. While the search goes on, the timeout is no failure.
    if (offset == Banner &&
        rule_.StepBaudSearch(CommandRetryRule::BannerCommand(), rule_.dstID))
        return;
    Fail(NotAnsweredMessage(offset));
}
