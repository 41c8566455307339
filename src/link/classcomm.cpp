// The link object: construction, binding, settings persistence, line states, statistics,
// RTS/DTR control and the two process-wide instances.
#include "link/classcomm.h"

#include "foundation/convert.h"
#include "foundation/modes.h"

#include <QObject>

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Every live link object, so that a window that is destroyed can leave all their lists.
// Never destroyed: link objects and windows may end during static destruction.
std::vector<classComm*>& LiveLinks()
{
    static auto* links = new std::vector<classComm*>();
    return *links;
}

// The four-iterator form of std::equal also compares the lengths, so "Tru" does not match "True",
// and two empty texts are equal.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // std::tolower is undefined for negative values, which a plain char above 127 can be,
        // hence the casts to unsigned char.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// A settings text as a Boolean: "True" / "False" in any case, or a number (non-zero = True).
std::optional<bool> TextToBool(std::string_view text)
{
    // Trims blanks at both ends, but not tabs. " TRUE " gives true, "2" gives true and "0" gives
    // false; text that is neither a word nor a number gives nullopt, on which
    // RestoreClassParameters keeps the present value.
    std::string_view trimmed = text;
    while (!trimmed.empty() && trimmed.front() == ' ')
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.remove_suffix(1);
    if (EqualsNoCase(trimmed, "True"))
        return true;
    if (EqualsNoCase(trimmed, "False"))
        return false;
    if (const auto number = Convert::ParseNumber(trimmed))
        return *number != 0.0;
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Subscriber lists
// ---------------------------------------------------------------------------------------

CommSubscriber::~CommSubscriber()
{
    // Must run here, while the base part of the window still exists, because
    // SubscriberList::Remove calls DropHeldCalls on it.
    classComm::ForgetSubscriber(this);
}

namespace ComGen {

namespace {

// One actor serves the whole process and is not locked, which relies on everything running on the
// one GUI thread.
Actor& CurrentActor()
{
    static Actor actor;
    return actor;
}

} // namespace

Actor ActingWindow()
{
    return CurrentActor();
}

// Puts the new actor in force and keeps the one before it, so nested scopes unwind in order: a
// callback of window B inside one of window A ends with A acting again.
ActingAs::ActingAs(Actor actor) : before_(std::exchange(CurrentActor(), actor)) {}

ActingAs::~ActingAs()
{
    CurrentActor() = before_;
}

} // namespace ComGen

// False covers three cases the caller cannot tell apart: a null window, one already in the list,
// and a list that already holds 32767 windows.
bool SubscriberList::Add(CommSubscriber* window)
{
    if (window == nullptr || Contains(window) ||
        windows_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
        return false;
    windows_.push_back(window);
    return true;
}

// The window leaves the list before its held calls are dropped, so a Deliver under way finds it
// gone through Contains and passes it over. Calls held for it from other lists stay.
bool SubscriberList::Remove(CommSubscriber* window)
{
    const auto found = std::find(windows_.begin(), windows_.end(), window);
    if (found == windows_.end())
        return false;
    windows_.erase(found);
    if (windows_.empty())
        windows_.shrink_to_fit();
    window->DropHeldCalls(this);
    return true;
}

void SubscriberList::Clear()
{
    // The windows are moved to a local vector so that this list is already empty while their held
    // calls are dropped.
    const std::vector<CommSubscriber*> windows = std::move(windows_);
    windows_.clear();
    windows_.shrink_to_fit();
    for (CommSubscriber* window : windows)
        window->DropHeldCalls(this);
}

// A held call names its list by a raw pointer. Dropping those calls here keeps a surviving window
// from running calls that belong to a list that no longer exists.
SubscriberList::~SubscriberList()
{
    for (CommSubscriber* window : windows_)
        window->DropHeldCalls(this);
}

// Works in two passes: first the call is queued on every window, then each window runs its queue.
// False means a callback ended the owning link; this list went with it, so the caller must not
// touch the link again.
bool SubscriberList::Deliver(const std::weak_ptr<const bool>& owner, Call call)
{
    if (windows_.empty())
        return true;
    // Every window of the list is owed this call before any window is called, so that a
    // window behind one that shows a box gets it before what arrives behind the box.
    const auto shared = std::make_shared<const Call>(std::move(call));
    // Callbacks may join or leave the list, which would invalidate iterators of windows_, so the
    // loops walk a copy. A window that joins during the delivery does not get this call.
    const std::vector<CommSubscriber*> windows = windows_;
    for (CommSubscriber* window : windows)
        window->heldCalls_.push_back({this, shared});
    // A pointer in the copy may belong to a window destroyed by an earlier callback. Contains
    // compares only the address, so it must come before any use of the window.
    for (CommSubscriber* window : windows) {
        // A window that left (or was destroyed) took its calls from this list with it.
        if (!Contains(window))
            continue;
        window->MakeHeldCalls();
        // Tested straight after the callbacks, because the next round would read windows_, a
        // member of the link that may be gone.
        if (owner.expired())
            return false;
    }
    return true;
}

// Runs the queue in order of arrival, one callback at a time. If a callback shows a box and its
// event loop brings a new delivery, the nested call returns at once and the new entry waits; when
// the box closes, the loop here picks it up.
void CommSubscriber::MakeHeldCalls()
{
    if (callbackDepth_ > 0)
        return; // the callback under way makes them when it returns
    const std::weak_ptr<const bool> life = life_;
    while (!heldCalls_.empty()) {
        // The call is taken off the queue before it runs, since the callback may drop or add held
        // calls. The local shared pointer keeps the function alive until it returns.
        const auto call = std::move(heldCalls_.front().call);
        heldCalls_.pop_front();
        ++callbackDepth_;
        // An exception from a window ends here, so the depth is still counted down and the
        // remaining calls and windows still get their turn.
        try {
            // What the window sends from its callback is its own work.
            const ComGen::ActingAs acting(ComGen::Actor::OwnWorkOf(this));
            (*call)(*this);
        } catch (...) {
        }
        // Must precede the count-down: callbackDepth_ and heldCalls_ are members of the window
        // that may just have been destroyed.
        if (life.expired())
            return; // the callback destroyed this window
        --callbackDepth_;
    }
}

void CommSubscriber::DropHeldCalls(const SubscriberList* list)
{
    // Removes the entries of one list and keeps the others in their order.
    std::erase_if(heldCalls_, [list](const HeldCall& held) { return held.list == list; });
}

bool SubscriberList::Contains(const CommSubscriber* window) const
{
    return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

// ---------------------------------------------------------------------------------------
// Construction and binding
// ---------------------------------------------------------------------------------------

classComm::classComm()
{
    // Numbers are not reused. If both links were made as 1 and 2 and then released, the next one
    // created is 3.
    static std::uint64_t linksMade = 0;
    linkNumber = ++linksMade;
    LiveLinks().push_back(this);
    ResetState();
}

classComm::~classComm()
{
    // Frames of this link that are waiting further up the stack see it gone.
    lifeToken.reset();
    // Closes the port if it is open, so it has to run while the serial control is still bound.
    ResetState();
    commCtrl.reset();
    // The timer's connection has this object as its context, so deleting it disconnects the tick,
    // whose lambda holds a raw pointer to this link.
    eventContext.reset();
    timerCtrl = nullptr;
    auto& links = LiveLinks();
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
}

// Goes through the live links without needing to know which ones the window joined; Remove does
// nothing on a list that does not hold it. Text it sent that still waits is dropped after it has
// left the lists.
void classComm::ForgetSubscriber(CommSubscriber* window)
{
    for (classComm* link : LiveLinks()) {
        for (auto& list : link->lists)
            list.Remove(window);
        link->tcpDataForms.Remove(window);
        link->tcpConnectForms.Remove(window);
        link->udpDataForms.Remove(window);
        link->icmpDataForms.Remove(window);
        link->DropWaitingTextOf(window);
    }
}

// Used by both the constructor and the destructor. It resets the run state, the lists and the
// forced-open settings, and leaves the configured settings to InitCommCtrl.
void classComm::ResetState()
{
    ClearTransmitState();
    // The lists are emptied before the port is closed, so a delivery made during the close finds
    // no window to call.
    for (auto& list : lists)
        list.Clear();
    tcpDataForms.Clear();
    tcpConnectForms.Clear();
    udpDataForms.Clear();
    icmpDataForms.Clear();
    ClearCommStats();
    if (GetCommPortOpen())
        CloseCommPort();
    comPortOpen = false;
    tcpListening = false;
    tcpConnected = false;
    tcpWasConnected = false;
    forcedOpen = false;
    forcedTxMode = 1;
    forcedBaudRate = 9600;
    forcedDataBits = 8;
    forcedStopBits = 1;
    forcedParityStr = "n";
}

void classComm::InitCommCtrl(std::unique_ptr<Platform::SerialControl> newCommCtrl,
                             std::int16_t tmpID, std::int16_t tmpPortNumber, QTimer* newTimerCtrl)
{
    // A port left open on a control being replaced is closed with it.
    if (commCtrl && comPortOpen)
        CloseCommPort();

    // Replacing the context object also removes the connection to an earlier timer. Without that,
    // binding the same timer twice would run timerCtrl_Timer twice per tick.
    eventContext = std::make_unique<QObject>();
    timerCtrl = newTimerCtrl;
    if (newTimerCtrl != nullptr)
        QObject::connect(newTimerCtrl, &QTimer::timeout, eventContext.get(),
                         [this] { timerCtrl_Timer(); });
    commCtrl = std::move(newCommCtrl);
    // Zero marks that no port has been opened on this control yet, so the first opening is not
    // compared with a port of the previous control.
    openedPortNumber = 0;
    if (commCtrl) {
        commCtrl->SetEventHandler([this] { commCtrl_OnComm(); });
        commCtrl->SetInBufferSize(16384);
        commCtrl->SetOutBufferSize(16384);
    }
    if (GetCommPortOpen())
        CloseCommPort();

    instanceId = tmpID;
    // Identifier 0 selects the primary rings; any other value selects the secondary ones.
    ringBase = tmpID == 0 ? kPrimaryRingBase : kSecondaryRingBase;
    // The decoders are built anew because each takes the ring base when constructed. A frame
    // partly received before the rebinding is discarded with the old decoder.
    syncEscDecoder = LinkCodec::SyncEscDecoder(ringBase);
    syncEscRS485Decoder = LinkCodec::SyncEscRS485Decoder(ringBase);
    qspDecoder = LinkCodec::QspDecoder(ringBase);
    sRecordDecoder = LinkCodec::SRecordDecoder(ringBase);
    rxReader = LinkCodec::RxReader();

    // These assignments overwrite whatever was configured, so RestoreClassParameters has to be
    // called after the binding, not before it. The working settings and the socket hosts and ports
    // are not reset here.
    portNumber = tmpPortNumber;
    baudRate = 9600;
    dataBits = 8;
    stopBits = 1;
    parityStr = "n";
    dtrEnabled = false;
    txModeValue = 1;
    ignoreDCD = true;
    dcdTimeoutTime = 1.5;
    syncChar = 186;
    escChar = 218;
    ctsTimeoutTime = 1.0;
    ipResponseInterval = 1500;
    qspBaudRate = 9600;
    ClearCommStats();
}

// Looks at the working flags, so changing tcpUseIpPort alone does not move the link. With both a
// TCP flag and the UDP flag set, the answer is Tcp.
CommLinkKind classComm::LinkKind() const
{
    if (workingTcpUseIpPort || workingTcpUseZovaPort)
        return CommLinkKind::Tcp;
    if (workingUdpUseIpPort)
        return CommLinkKind::Udp;
    return CommLinkKind::Serial;
}

// ---------------------------------------------------------------------------------------
// Settings persistence
// ---------------------------------------------------------------------------------------

void classComm::RestoreClassParameters(const std::string& fileName, const std::string& sectionName)
{
    // The readers pass the field's present value as the default and assign only when the text
    // parses, so an unreadable entry leaves the field as it was.
    const auto readInt16 = [&](const char* key, std::int16_t& target) {
        if (const auto value =
                Convert::ParseInt16(General::ReadIni(fileName, sectionName, key, target)))
            target = *value;
    };
    const auto readInt32 = [&](const char* key, std::int32_t& target) {
        if (const auto value =
                Convert::ParseInt32(General::ReadIni(fileName, sectionName, key, target)))
            target = *value;
    };
    const auto readBool = [&](const char* key, bool& target) {
        if (const auto value = TextToBool(General::ReadIni(fileName, sectionName, key, target)))
            target = *value;
    };
    const auto readDouble = [&](const char* key, double& target) {
        if (const auto value =
                Convert::ParseNumber(General::ReadIni(fileName, sectionName, key, target)))
            target = *value;
    };

    readInt16("Comm Port", portNumber);
    readInt32("Baud Rate", baudRate);
    readInt16("Data Bits", dataBits);
    readInt16("Stop Bits", stopBits);
    {
        const std::string parity =
            General::ReadIni(fileName, sectionName, "Parity", std::string_view(parityStr));
        // Keeps the first character in lower case: "Even" becomes "e" and "N" becomes "n". An
        // empty text stays empty.
        parityStr = parity.empty()
                        ? std::string()
                        : std::string(1, static_cast<char>(std::tolower(
                                             static_cast<unsigned char>(parity.front()))));
    }
    readBool("DTR Enabled", dtrEnabled);
    readInt32("Mode Value", txModeValue);
    // Outside engineer mode these five keys are not read, and the fields keep the values they
    // already had.
    if (EngineerMode) {
        readBool("Ignore DCD", ignoreDCD);
        readDouble("DCD Timeout", dcdTimeoutTime);
        readInt16("Sync Char", syncChar);
        readInt16("Esc Char", escChar);
        readDouble("CTS Timeout", ctsTimeoutTime);
    }
    readInt16("IP Response Interval", ipResponseInterval);
    // A lower limit only: 200 becomes 1500, while 3000 stays.
    if (ipResponseInterval < 1500)
        ipResponseInterval = 1500;
    readInt32("QSP Baud Rate", qspBaudRate);
    tcpRemoteHost =
        General::ReadIni(fileName, sectionName, "Remote Host", std::string_view(tcpRemoteHost));
    // Unlike the serial settings, the socket settings are copied to their working counterparts at
    // once, so LinkKind can change its answer as soon as this method returns, with no opening in
    // between.
    workingTcpRemoteHost = tcpRemoteHost;
    // No UDP key is read; the UDP host follows the TCP one.
    udpRemoteHost = tcpRemoteHost;
    readInt32("Remote Port", tcpRemotePort);
    workingTcpRemotePort = tcpRemotePort;
    readBool("Use TCP/IP Port", tcpUseIpPort);
    workingTcpUseIpPort = tcpUseIpPort;
    readBool("Use Zova Port", tcpUseZovaPort);
    workingTcpUseZovaPort = tcpUseZovaPort;
}

// Writes the configured fields, not the working ones. The key names must match those in
// RestoreClassParameters, or a saved value is not found again.
void classComm::SaveClassParameters(const std::string& fileName, const std::string& sectionName)
{
    General::WriteIni(fileName, sectionName, "Comm Port", portNumber);
    General::WriteIni(fileName, sectionName, "Baud Rate", baudRate);
    General::WriteIni(fileName, sectionName, "Data Bits", dataBits);
    General::WriteIni(fileName, sectionName, "Stop Bits", stopBits);
    General::WriteIni(fileName, sectionName, "Parity", std::string_view(parityStr));
    General::WriteIni(fileName, sectionName, "DTR Enabled", dtrEnabled);
    General::WriteIni(fileName, sectionName, "Mode Value", txModeValue);
    // Outside engineer mode these entries are not written, so saving does not replace the ones
    // already in the file.
    if (EngineerMode) {
        General::WriteIni(fileName, sectionName, "Ignore DCD", ignoreDCD);
        General::WriteIni(fileName, sectionName, "DCD Timeout", dcdTimeoutTime);
        General::WriteIni(fileName, sectionName, "Sync Char", syncChar);
        General::WriteIni(fileName, sectionName, "Esc Char", escChar);
        General::WriteIni(fileName, sectionName, "CTS Timeout", ctsTimeoutTime);
    }
    General::WriteIni(fileName, sectionName, "IP Response Interval", ipResponseInterval);
    General::WriteIni(fileName, sectionName, "QSP Baud Rate", qspBaudRate);
    General::WriteIni(fileName, sectionName, "Remote Host", std::string_view(tcpRemoteHost));
    General::WriteIni(fileName, sectionName, "Remote Port", tcpRemotePort);
    General::WriteIni(fileName, sectionName, "Use TCP/IP Port", tcpUseIpPort);
    General::WriteIni(fileName, sectionName, "Use Zova Port", tcpUseZovaPort);
}

// ---------------------------------------------------------------------------------------
// Line signals and statistics
// ---------------------------------------------------------------------------------------

bool classComm::GetDCD() const
{
    // A socket has no modem lines, so they count as on there. On a serial link the cached level
    // counts only while the port is open: a dcdState left true by a closed port gives false. The
    // other line getters follow the same rule.
    return LinkKind() != CommLinkKind::Serial || (comPortOpen && dcdState);
}
bool classComm::GetCTS() const
{
    return LinkKind() != CommLinkKind::Serial || (comPortOpen && ctsState);
}
bool classComm::GetDSR()
{
    // Comes first because it may open the port, and the answer below should describe the line
    // after that attempt.
    ReopenAfterLoss();
    return LinkKind() != CommLinkKind::Serial || (comPortOpen && dsrState);
}
bool classComm::GetRTS() const
{
    return LinkKind() != CommLinkKind::Serial || (comPortOpen && rtsState);
}
bool classComm::GetDTR() const
{
    return LinkKind() != CommLinkKind::Serial || (comPortOpen && dtrState);
}

// A closed link reports 0 for these four counts, but the counters themselves are kept until
// ClearCommStats.
std::uint32_t classComm::GetTxBytes() const { return GetCommPortOpen() ? txBytes : 0; }
std::uint32_t classComm::GetRxBytes() const { return GetCommPortOpen() ? rxBytes : 0; }
std::uint32_t classComm::GetFramingErrors() const { return GetCommPortOpen() ? framingErrors : 0; }
std::uint32_t classComm::GetDribbleBytes() const { return GetCommPortOpen() ? dribbleBytes : 0; }

// Clears the counters in either case; the result tells whether the port is open, not whether
// clearing worked.
bool classComm::ClearCommStats()
{
    txBytes = 0;
    rxBytes = 0;
    framingErrors = 0;
    dribbleBytes = 0;
    return GetCommPortOpen();
}

void classComm::AddSaturating(std::uint32_t& counter, std::uint32_t count)
{
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    // Compares with the room left instead of adding first, since the sum could wrap. With the
    // counter at 4294967290 and a count of 10, the room is 5, so the counter stops at 4294967295
    // instead of wrapping to 4.
    counter = count > kMax - counter ? kMax : counter + count;
}

// ---------------------------------------------------------------------------------------
// RTS and DTR control
// ---------------------------------------------------------------------------------------

void classComm::SetRtsSignal(bool tmpFlag)
{
    if (LinkKind() != CommLinkKind::Serial || !commCtrl || !SettingsMayChange())
        return;
    commCtrl->SetRTSEnable(tmpFlag);
    // The cache that GetRTS reads takes the level the control reports, not the one requested. If
    // the control gives no level, the cache keeps its old value.
    if (const auto level = commCtrl->RTSEnable())
        rtsState = *level;
}

void classComm::SetDtrSignal(bool tmpFlag)
{
    if (LinkKind() != CommLinkKind::Serial || !commCtrl || !SettingsMayChange())
        return;
    commCtrl->SetDTREnable(tmpFlag);
    if (const auto level = commCtrl->DTREnable())
        dtrState = *level;
}

void classComm::ToggleRtsSignal(float tmpDelay)
{
    // A refused pulse neither starts nor waits.
    if (LinkKind() != CommLinkKind::Serial || !commCtrl || !SettingsMayChange())
        return;
    // The pulse starts from the level the control reports, not from the cache. With no level known
    // there is nothing to invert, so no pulse is made.
    const auto start = commCtrl->RTSEnable();
    if (!start)
        return;
    // The pulse is the opposite of the starting level: a line that is on goes off for tmpDelay
    // seconds and then on again.
    const bool pulse = !*start;
    SetRtsSignal(pulse);
    // Events may run during the wait. The second SetRtsSignal therefore repeats its own checks on
    // the route, the control and the hold.
    Wait(tmpDelay, true);
    // The control may have been replaced while window events ran.
    SetRtsSignal(!pulse);
}

void classComm::ToggleDtrSignal(float tmpDelay)
{
    // A refused pulse neither starts nor waits.
    if (LinkKind() != CommLinkKind::Serial || !commCtrl || !SettingsMayChange())
        return;
    const auto start = commCtrl->DTREnable();
    if (!start)
        return;
    const bool pulse = !*start;
    SetDtrSignal(pulse);
    Wait(tmpDelay, true);
    SetDtrSignal(!pulse);
}

void classComm::SetExtendedLengthMode(bool tmpFlag)
{
    // Setting the value already in force skips the question, so it brings no refusal box while
    // another window holds the link.
    if (tmpFlag != extendedLengthMode && !SettingsMayChange())
        return;
    extendedLengthMode = tmpFlag;
}

bool classComm::ZmodemUpload(const std::string& uploadFilename)
{
    if (LinkKind() != CommLinkKind::Serial || !commCtrl)
        return false;
    return commCtrl->ZmodemUpload(uploadFilename);
}

std::int16_t classComm::GetZmodemStatus() const
{
    if (LinkKind() != CommLinkKind::Serial || !commCtrl)
        return 0;
    // A status that does not fit 16 bits becomes 0, the same answer as for a socket route or a
    // link with no control.
    return Convert::ToInt16(commCtrl->ZmodemStatus()).value_or(0);
}

void classComm::SetZmodemStatus(std::int16_t statusFlag)
{
    if (LinkKind() != CommLinkKind::Serial || !commCtrl)
        return;
    commCtrl->SetZmodemStatus(statusFlag);
}

void classComm::SetWaitFunction(std::function<void(float, bool)> wait)
{
    waitFunction = std::move(wait);
}

void classComm::Wait(float seconds, bool yieldEvents)
{
    if (waitFunction)
        waitFunction(seconds, yieldEvents);
    else
        General::Delay(seconds, yieldEvents);
}

// ---------------------------------------------------------------------------------------
// The two link objects
// ---------------------------------------------------------------------------------------

namespace ComGen {

namespace {
// If ReleaseCommObjects was not called, the link is destroyed with this static at program end; its
// destructor can still use LiveLinks, which outlives it.
std::unique_ptr<classComm>& PrimaryInstance()
{
    static std::unique_ptr<classComm> instance;
    return instance;
}
std::unique_ptr<classComm>& SecondaryInstance()
{
    static std::unique_ptr<classComm> instance;
    return instance;
}
} // namespace

classComm& PrimaryComm()
{
    auto& instance = PrimaryInstance();
    // Creates the link on the first call and again after a release. A reference obtained earlier
    // is invalid once ReleaseCommObjects has run, so callers should ask again.
    if (!instance)
        instance = std::make_unique<classComm>();
    return *instance;
}

classComm& SecondaryComm()
{
    auto& instance = SecondaryInstance();
    if (!instance)
        instance = std::make_unique<classComm>();
    return *instance;
}

void ReleaseCommObjects()
{
    PrimaryInstance().reset();
    SecondaryInstance().reset();
}

namespace {
std::uint64_t& SendOrder()
{
    static std::uint64_t order = 0;
    return order;
}
} // namespace

std::uint64_t NextSendOrder()
{
    // Counts before returning, so the first command gets 1 and a SendOrderSoFar of 0 means that
    // nothing was numbered yet.
    return ++SendOrder();
}

std::uint64_t SendOrderSoFar()
{
    return SendOrder();
}

} // namespace ComGen
