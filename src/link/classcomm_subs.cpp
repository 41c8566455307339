// The link object: windows joining and leaving its subscription lists, and the forced-open
// mode that keeps the Primary link open for the whole run.
#include "link/classcomm.h"

#include <utility>
#include <vector>

// The result says whether the list has a subscriber at all, not whether Frm was added: with one
// window listed, a null or repeated Frm still returns true, and so does a port that failed to
// open. A window is added only when the port is open, so a joined window never starts on a port
// known to be closed.
bool classComm::Join(ListId list, CommSubscriber* Frm, bool tmpClosePort1st)
{
    if (list == qspDataForms)
        BuildQspBaudList();
    bool skip = false;
    if (tmpClosePort1st)
        CloseCommPort();
    // The open is tried before Frm is looked at, so a null or already listed Frm also opens a
    // closed port, for example after the close above.
    if (!GetCommPortOpen() && !OpenCommPort(true))
        skip = true;
    if (Frm == nullptr || lists[list].Contains(Frm))
        skip = true;
    if (!skip)
        lists[list].Add(Frm);
    return lists[list].Count() > 0;
}

// The window must be off the list before NoteLeaving runs, since that looks through the lists to
// see whether the window is still on one. The port check runs even when Frm was not found.
bool classComm::Leave(ListId list, CommSubscriber* Frm)
{
    const bool found = lists[list].Remove(Frm);
    if (found)
        NoteLeaving(Frm);
    if (!AnyCommFormRegistered())
        CloseCommPort();
    return found;
}

// More than a query: when the lists below kDataListCount are empty and the link is forced open, it
// puts the forced settings back before it returns true. Windows on other lists do not count here.
bool classComm::AnyCommFormRegistered()
{
    for (int list = 0; list < kDataListCount; ++list)
        if (!lists[static_cast<std::size_t>(list)].Empty())
            return true;
    if (forcedOpen) {
        // A forced link stays open and goes back to its forced settings.
        OverrideHandshaking(forcedTxMode, false, 0);
        OverrideSettings(forcedBaudRate, false, forcedDataBits, forcedStopBits, forcedParityStr);
        return true;
    }
    return false;
}

// Asks the windows list by list and stops at the first match. A window on several lists can be
// asked several times, so the predicate must stand repeated calls.
CommSubscriber* classComm::FirstWindow(const std::function<bool(const CommSubscriber&)>& matches) const
{
    const auto firstIn = [&matches](const SubscriberList& list) -> CommSubscriber* {
        for (CommSubscriber* window : list.Snapshot())
            if (matches(*window))
                return window;
        return nullptr;
    };
    for (const SubscriberList& list : lists)
        if (CommSubscriber* window = firstIn(list))
            return window;
    // These four lists are not part of the lists array, so they need a walk of their own.
    for (const SubscriberList* list : {&tcpDataForms, &tcpConnectForms, &udpDataForms, &icmpDataForms})
        if (CommSubscriber* window = firstIn(*list))
            return window;
    return nullptr;
}

// The predicate keeps its last answer in job and matches on a non-empty one. When no window
// matches, that last answer was empty, and so is the result.
std::string classComm::FirstJob(const std::function<std::string(const CommSubscriber&)>& jobOf) const
{
    std::string job;
    FirstWindow([&](const CommSubscriber& window) {
        job = jobOf(window);
        return !job.empty();
    });
    return job;
}

std::string classComm::RunningJob() const
{
    return FirstJob([](const CommSubscriber& window) { return window.LinkJob(); });
}

std::string classComm::RunningJobBesidesKeyings() const
{
    return FirstJob([](const CommSubscriber& window) { return window.LinkJobBesidesKeying(); });
}

// One entry per window: a second call replaces the unit and its event counts instead of adding
// another entry.
void classComm::HoldKeying(CommSubscriber* window, const ExpectedUnit& unit)
{
    if (window == nullptr)
        return;
    const LinkEventCounts now{deviceChangeCount, dsrDrops};
    for (KeyingHeld& held : keyingsHeld) {
        if (held.window == window) {
            held.unit = unit;
            held.knownAt = now;
            return;
        }
    }
    keyingsHeld.push_back(KeyingHeld{window, unit, now});
}

// Takes the caller's counts, not the current ones, so a device change or DSR drop since then still
// shows as a difference.
void classComm::NoteKeyingRead(const CommSubscriber* window, LinkEventCounts readStart)
{
    for (KeyingHeld& held : keyingsHeld)
        if (held.window == window)
            held.knownAt = readStart;
}

void classComm::EndKeyingHeld(const CommSubscriber* window)
{
    std::erase_if(keyingsHeld, [window](const KeyingHeld& held) { return held.window == window; });
}

// Entries already known at readStart are passed over. With readStart at 2 device changes and 1 DSR
// drop, a keying stamped 2 and 1 is skipped, while one stamped 2 and 0 is checked against
// foundSerial.
void classComm::TellKeyedUnitsNotOnCable(LinkEventCounts readStart, std::uint32_t foundSerial)
{
    const auto other = [&](const ExpectedUnit& unit) {
        return unit.Check(foundSerial, readStart) == ExpectedUnit::Verdict::OtherSerial;
    };
    // Copies: a window told may change either list.
    std::vector<std::pair<CommSubscriber*, ExpectedUnit>> told;
    for (const KeyingHeld& held : KeyingsHeld())
        if (held.knownAt != readStart && other(held.unit))
            told.emplace_back(held.window, held.unit);
    for (const KeyedUnitLeft& left : keyedUnitsLeft)
        if (left.letGoBy != nullptr && !left.Known(readStart) && other(left.unit))
            told.emplace_back(left.letGoBy, left.unit);
    // Each window is looked up again just before its call, because an earlier callback may have
    // taken it off the link.
    for (const auto& [window, unit] : told)
        if (Serves(window))
            window->LinkKeyedUnitNotOnCable(unit, foundSerial);
}

const std::vector<classComm::KeyingHeld>& classComm::KeyingsHeld()
{
    // Only a window still on the link is asked (a window that left it may be gone).
    std::erase_if(keyingsHeld,
                  [this](const KeyingHeld& held) { return !Serves(held.window) || !held.window->HoldsKeying(); });
    return keyingsHeld;
}

// The asking window never blocks itself, and a holder that admits it is passed over. With a null
// asking, any window with an exclusive job counts.
CommSubscriber* classComm::ExclusiveHolder(const CommSubscriber* asking) const
{
    return FirstWindow([asking](const CommSubscriber& window) {
        return &window != asking && !window.ExclusiveLinkJob().empty() &&
               (asking == nullptr || !window.HoldAdmits(*asking));
    });
}

std::string classComm::ExclusiveJob(const CommSubscriber* asking) const
{
    const CommSubscriber* holder = ExclusiveHolder(asking);
    return holder == nullptr ? std::string() : holder->ExclusiveLinkJob();
}

// Compares addresses only and never dereferences the argument, so it can be asked about a window
// that may be gone.
bool classComm::Serves(const CommSubscriber* window) const
{
    return FirstWindow([window](const CommSubscriber& listed) { return &listed == window; }) != nullptr;
}

// Waiting text is dropped only when the window has left its last list.
void classComm::NoteLeaving(const CommSubscriber* window)
{
    if (!Serves(window))
        DropWaitingTextOf(window);
}

// On a port that is already open nothing is applied here; AnyCommFormRegistered applies the stored
// values once the data lists are empty.
void classComm::ForceCommPortOpen(std::int32_t tmpTxModeVal, std::int32_t tmpBaudRate,
                                  std::int16_t tmpDataBits, std::int16_t tmpStopBits,
                                  const std::string& tmpParityStr)
{
    if (!SettingsMayChange())
        return;
    forcedOpen = true;
    forcedTxMode = tmpTxModeVal;
    forcedBaudRate = tmpBaudRate;
    forcedDataBits = tmpDataBits;
    forcedStopBits = tmpStopBits;
    forcedParityStr = tmpParityStr;
    if (!GetCommPortOpen())
        OpenCommPort(true);
}

// Each call runs Leave with its own port check, so the port can close partway through. The TCP,
// UDP and ICMP lists are not touched.
void classComm::DeRegisterForAll(CommSubscriber* Frm)
{
    DeRegisterForDecodedData(Frm);
    DeRegisterForDecodedDataRS485(Frm);
    DeRegisterForQspData(Frm);
    DeRegisterForRawData(Frm);
    DeRegisterForTxComplete(Frm);
    DeRegisterForRxBreak(Frm);
    DeRegisterForSRecord(Frm);
    DeRegisterForRxCrLf(Frm);
    DeRegisterForCtsChange(Frm);
    DeRegisterForDcdChange(Frm);
    DeRegisterForDsrChange(Frm);
    DeRegisterForCtsTimeout(Frm);
}

#define LINK_LIST_METHODS(Name, list)                                                         \
    bool classComm::RegisterFor##Name(CommSubscriber* Frm, bool tmpClosePort1st)              \
    {                                                                                         \
        return Join(list, Frm, tmpClosePort1st);                                              \
    }                                                                                         \
    bool classComm::DeRegisterFor##Name(CommSubscriber* Frm) { return Leave(list, Frm); }

// A list added here also needs its call in DeRegisterForAll, or a window leaving through that
// stays subscribed.
LINK_LIST_METHODS(DecodedData, decodedDataForms)
LINK_LIST_METHODS(DecodedDataRS485, decodedDataRS485Forms)
LINK_LIST_METHODS(QspData, qspDataForms)
LINK_LIST_METHODS(SRecord, sRecordForms)
LINK_LIST_METHODS(RawData, rawDataForms)
LINK_LIST_METHODS(RxCrLf, rxCrLfForms)
LINK_LIST_METHODS(TxComplete, txCompleteForms)
LINK_LIST_METHODS(RxBreak, rxBreakForms)
LINK_LIST_METHODS(CtsChange, ctsChangeForms)
LINK_LIST_METHODS(DcdChange, dcdChangeForms)
LINK_LIST_METHODS(DsrChange, dsrChangeForms)
LINK_LIST_METHODS(CtsTimeout, ctsTimeoutForms)

#undef LINK_LIST_METHODS
