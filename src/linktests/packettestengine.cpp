/*
 * Sends test packets over one or two serial links, waits for each to come back and counts what was
 * sent, received and returned intact. StartRun turns the settings into tick counts and a state;
 * SendHostPacket then sends, RxDecodedData hands the answer to CheckHostReply, and that reply or a
 * countdown timer leads back to SendHostPacket. Where this engine also plays the remote side, it
 * copies a received packet and echoes it after a delay. testState decides which of these steps
 * act, and a stopped host run passes through a stopping state so that its last reply can still
 * count. A sweep repeats the run over a grid of packet delays and sizes, with one result per cell
 * in table_. Load must come before a start, and Unload copies controls back into the settings that
 * SaveFormParameters writes.
 */
#include "linktests/packettestengine.h"

#include "foundation/convert.h"
#include "foundation/modes.h"
#include "link/classcomm.h"
#include "foundation/reportfile.h"
#include "linktests/reportfile.h"
#include "platform/clock.h"
#include "link/linkhold.h"

#include <algorithm>
#include <cmath>

namespace {

classComm& Primary()
{
    return ComGen::PrimaryComm();
}

classComm& Secondary()
{
    return ComGen::SecondaryComm();
}

// 2 ^ bits for a link's data bits, the bits held to 1 .. 16.
std::int64_t PowerOfTwo(std::int32_t bits)
{
    return std::int64_t{1} << std::clamp(bits, 1, 16);
}

// A whole number of ticks (halves to even), or limit when the value is not finite or too big.
std::int32_t TicksOf(double value, std::int32_t limit)
{
    // CLng yields no value when the number does not fit, so a HUGE_VAL time from a link without a
    // speed ends up as the limit the caller chose.
    const std::optional<std::int32_t> ticks = Convert::CLng(value);
    if (!ticks)
        return limit;
    return *ticks;
}

float TimeOfDay()
{
    return Convert::ToSingle(Platform::SecondsSinceMidnight());
}

// Reads a 16-bit key; a value that is not a 16-bit number leaves the member as it was.
void ReadInt16(const std::string& file, const std::string& section, const char* key,
               std::int16_t& member)
{
    if (const auto value = Convert::ParseInt16(General::ReadIni(file, section, key, member)))
        member = *value;
}

} // namespace

// The timers only get their period and handlers here; none is started. Each timer is also the
// context object of its own connection, so that connection ends when the timer is destroyed.
PacketTestEngine::PacketTestEngine(PacketTestHost& host)
    : host_(host)
{
    packetTestFile = LinkTests::DefaultReportPath("PacktTst.txt");
    for (QTimer* timer : {&timerTestTx, &timerResponse, &timerTestRx, &timerLED})
        timer->setInterval(TickMs);
    QObject::connect(&timerTestTx, &QTimer::timeout, &timerTestTx, ComGen::ActingFor(this, [this] { timerTestTx_Timer(); }));
    QObject::connect(&timerResponse, &QTimer::timeout, &timerResponse,
                     ComGen::ActingFor(this, [this] { timerResponse_Timer(); }));
    QObject::connect(&timerTestRx, &QTimer::timeout, &timerTestRx, ComGen::ActingFor(this, [this] { timerTestRx_Timer(); }));
    QObject::connect(&timerLED, &QTimer::timeout, &timerLED, ComGen::ActingFor(this, [this] { timerLED_Timer(); }));
}

PacketTestEngine::~PacketTestEngine() = default;

// ---- Small rules ----------------------------------------------------------------------------

std::int32_t PacketTestEngine::ComputeReplyTimeout(std::int32_t intervalTicks)
{
    // The wait for a reply grows with the send interval: up to 4 ticks it is a flat 12, up to 16
    // it is double, and above that a quarter more. An interval of 16 gives 32, and 20 gives 25.
    // The cap of 65535 applies last, so 60000 does not become 75000.
    std::int64_t reply = 0;
    if (intervalTicks <= 4)
        reply = 12;
    else if (intervalTicks <= 16)
        reply = std::int64_t{2} * intervalTicks;
    else
        reply = TicksOf(1.25 * intervalTicks, 65535);
    return static_cast<std::int32_t>(std::min<std::int64_t>(reply, 65535));
}

// Folds the configured modes in pairs: 4 and 5 run the test as 4, 2 and 3 as 2, and the rest as 0.
// RxCtsChange relies on this when it compares with 2 alone.
std::int32_t PacketTestEngine::TestTxModeOf(std::int32_t configuredMode)
{
    if (configuredMode == 4 || configuredMode == 5)
        return 4;
    if (configuredMode == 2 || configuredMode == 3)
        return 2;
    return 0;
}

std::string PacketTestEngine::PercentText(std::int64_t count, std::int64_t divisor)
{
    // A zero divisor counts as 0, which is what a run without a remote count shows. The ratio is
    // not multiplied by 100 because the pattern carries the percent sign; FormatResultRow has no
    // sign in its pattern and scales the value itself.
    const double ratio =
        divisor == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(divisor);
    return Convert::FormatNumber(ratio, "0.000 %");
}

bool PacketTestEngine::IdleOrStopping() const
{
    // A run that is stopping counts as free: the user may start again or edit settings while the
    // last reply is still awaited.
    return testState == PacketTestState::Idle || Stopping();
}

bool PacketTestEngine::Stopping() const
{
    switch (testState) {
    case PacketTestState::HostStopping:
    case PacketTestState::YCableStopping:
    case PacketTestState::TwoPortStopping:
    case PacketTestState::OneWayStopping:
        return true;
    default:
        return false;
    }
}

bool PacketTestEngine::Sending() const
{
    switch (testState) {
    case PacketTestState::HostSending:
    case PacketTestState::YCableSending:
    case PacketTestState::TwoPortSending:
    case PacketTestState::OneWaySending:
        return true;
    default:
        return false;
    }
}

// With two ports the echo goes out on the secondary link, and a one-way run needs that link as
// well. The other topologies are started without claiming or subscribing to it.
bool PacketTestEngine::UsesSecondary() const
{
    return controls.topology == PacketTopology::TwoPorts ||
           controls.topology == PacketTopology::OneWay;
}

std::int32_t PacketTestEngine::ClampListIndex(std::int32_t index) const
{
    const auto count = static_cast<std::int32_t>(controls.dataSizes.size());
    // An empty list gives -1, which SelectDataSize ignores, so callers can pass the result on
    // without a test of their own.
    if (count == 0)
        return -1;
    return std::clamp(index, 0, count - 1);
}

std::int32_t PacketTestEngine::ItemDataAt(std::int32_t index) const
{
    if (index < 0 || controls.dataSizes.empty())
        return 0;
    // A cell beyond the list runs with its last entry, and records that size.
    const auto last = static_cast<std::int32_t>(controls.dataSizes.size()) - 1;
    return controls.dataSizes[static_cast<std::size_t>(std::min(index, last))];
}

// ---- Life of the window ---------------------------------------------------------------------

void PacketTestEngine::Load()
{
    // Sets up a fresh state from the stored settings, so RestoreFormParameters has to run first
    // for its values to reach the controls.
    loaded_ = true;
    random_.seed(static_cast<std::mt19937::result_type>(
        std::llround(Platform::SecondsSinceMidnight() * 1000.0)));
    testState = PacketTestState::Idle;
    resultsValid = false;
    table_.clear();
    // While this is false FillDataSizeList returns at once, so SelectTopology below cannot build
    // the list. A largest size of 0 never matches a real one, which is at least 2, so the first
    // fill after loading goes through.
    listReady_ = false;
    listKeySingle_ = false;
    listKeyLargest_ = 0;

    // The controls as designed.
    controls = PacketTestControls{};
    labels = PacketTestLabels{};
    delaySteps = 0;
    bytesPerPacket = 0;

    buttonClear_Click();
    Primary().RegisterForDecodedData(this, false);
    Primary().RegisterForCtsChange(this, false);
    Primary().RegisterForCtsTimeout(this, false);
    controls.numOfPackets = packetsToSend;
    controls.rateRatioIndex = std::clamp<std::int32_t>(ratioIndex, 0, 4);
    SetPacketDelay(std::clamp<std::int32_t>(singleDelay, 0, MaxDelay));
    // The setting can hold any 16-bit number from the settings file, so only the listed values are
    // cast to the enum; the rest become Host.
    switch (topologySetting) {
    case 2:
    case 3:
    case 5:
    case 7:
    case 9:
        SelectTopology(static_cast<PacketTopology>(topologySetting));
        break;
    default:
        SelectTopology(PacketTopology::Host);
        break;
    }
    listReady_ = true;
    // Takes the present byte counts as the starting point, so that traffic from before the window
    // opened does not flash the lights.
    lastPrimaryRxBytes_ = Primary().GetRxBytes();
    lastSecondaryRxBytes_ = Secondary().GetRxBytes();
    hostBuffer_.assign(BufferSize, 0);
    echoBuffer_.assign(BufferSize, 0);
    timerLED.start();
    Refresh();
}

void PacketTestEngine::Unload()
{
    // The state goes to idle before the links and timers are released, so a handler that still
    // runs finds no run to continue.
    testState = PacketTestState::Idle;
    Primary().DeRegisterForAll(this);
    Secondary().DeRegisterForAll(this);
    for (QTimer* timer : {&timerTestTx, &timerResponse, &timerTestRx, &timerLED})
        timer->stop();
    // The packet count, ratio and topology live in the controls while the window is open and are
    // copied back here. Sizes and delays need no copy, because their change handlers store them as
    // they are edited.
    packetsToSend = controls.numOfPackets;
    ratioIndex = static_cast<std::int16_t>(controls.rateRatioIndex);
    topologySetting = static_cast<std::int16_t>(controls.topology);
    // With this cleared, RxDecodedData drops its data and the start and resume buttons do nothing,
    // which matters because the buffers are emptied below.
    loaded_ = false;
    table_.clear();
    table_.shrink_to_fit();
    hostBuffer_.clear();
    hostBuffer_.shrink_to_fit();
    echoBuffer_.clear();
    echoBuffer_.shrink_to_fit();
}

void PacketTestEngine::Form_Activate()
{
    // The test modes are worked out from the links' configured modes and kept, since each later
    // send passes them along. The size list is filled last because its limit depends on the links'
    // data bits.
    primaryTestTxMode = TestTxModeOf(Primary().txModeValue);
    secondaryTestTxMode = TestTxModeOf(Secondary().txModeValue);
    Primary().OverrideHandshaking(primaryTestTxMode, false, 0);
    Secondary().OverrideHandshaking(secondaryTestTxMode, false, 0);
    Primary().RestoreSettings(EngineerMode);
    Secondary().RestoreSettings(EngineerMode);
    FillDataSizeList();
    Refresh();
}

void PacketTestEngine::RestoreFormParameters(const std::string& fileName,
                                             const std::string& sectionName)
{
    // Text that is not a number leaves the count as it was, the same rule that ReadInt16 follows
    // for the other keys.
    if (const auto value =
            Convert::ParseNumber(General::ReadIni(fileName, sectionName, "Packets", packetsToSend)))
        packetsToSend = *value;
    ReadInt16(fileName, sectionName, "Mode", topologySetting);
    ReadInt16(fileName, sectionName, "Data Bytes", singleSizeIndex);
    ReadInt16(fileName, sectionName, "Data Bytes Start", sweepStartSize);
    ReadInt16(fileName, sectionName, "Data Bytes Stop", sweepStopSize);
    ReadInt16(fileName, sectionName, "ComPort/Network Ratio", ratioIndex);
    ReadInt16(fileName, sectionName, "Packet Delay", singleDelay);
    ReadInt16(fileName, sectionName, "Packet Delay Start", sweepStartDelay);
    ReadInt16(fileName, sectionName, "Packet Delay Stop", sweepStopDelay);
    packetTestFile = General::ReadIni(fileName, sectionName, "Packet Test File", packetTestFile);
    // Outside engineer mode the factor is 1.5 whatever the settings file holds; SaveFormParameters
    // likewise writes the key only in engineer mode.
    timeFactor = 1.5F;
    if (EngineerMode) {
        if (const auto value = Convert::ParseNumber(
                General::ReadIni(fileName, sectionName, "Time Factor", 1.5)))
            timeFactor = Convert::ToSingle(*value);
    }
}

void PacketTestEngine::SaveFormParameters(const std::string& fileName,
                                          const std::string& sectionName)
{
    General::WriteIni(fileName, sectionName, "Packets", packetsToSend);
    General::WriteIni(fileName, sectionName, "Mode", topologySetting);
    General::WriteIni(fileName, sectionName, "Data Bytes", singleSizeIndex);
    General::WriteIni(fileName, sectionName, "Data Bytes Start", sweepStartSize);
    General::WriteIni(fileName, sectionName, "Data Bytes Stop", sweepStopSize);
    General::WriteIni(fileName, sectionName, "ComPort/Network Ratio", ratioIndex);
    General::WriteIni(fileName, sectionName, "Packet Delay", singleDelay);
    General::WriteIni(fileName, sectionName, "Packet Delay Start", sweepStartDelay);
    General::WriteIni(fileName, sectionName, "Packet Delay Stop", sweepStopDelay);
    General::WriteIni(fileName, sectionName, "Packet Test File", packetTestFile);
    if (EngineerMode)
        General::WriteIni(fileName, sectionName, "Time Factor", static_cast<double>(timeFactor));
}

// ---- Controls ---------------------------------------------------------------------------------

void PacketTestEngine::SelectDataSize(std::int32_t index)
{
    // An index outside the list or equal to the present one changes nothing, so the change
    // handler, with its display and settings updates, runs only for a real change.
    if (index < 0 || index >= static_cast<std::int32_t>(controls.dataSizes.size()) ||
        index == controls.dataSizeIndex)
        return;
    controls.dataSizeIndex = index;
    comboNumDataBytes_Click();
}

void PacketTestEngine::SetPacketDelay(std::int32_t value)
{
    // The value is clamped before it is compared, so asking for more than MaxDelay while already
    // there is no change.
    value = std::clamp(value, 0, MaxDelay);
    if (value == controls.packetDelay)
        return;
    controls.packetDelay = value;
    scrollPacketDelay_Change();
}

void PacketTestEngine::SelectRateRatio(std::int32_t index)
{
    // Nothing is recalculated here: StartRun reads the ratio, so a change during a run takes
    // effect at the next start or the next sweep cell.
    if (index >= 0 && index < 5)
        controls.rateRatioIndex = index;
}

void PacketTestEngine::SelectTopology(PacketTopology topology)
{
    if (topology == controls.topology)
        return;
    controls.topology = topology;
    FillDataSizeList();
}

void PacketTestEngine::SelectTestType(bool multiple)
{
    if (multiple == controls.multipleTest)
        return;
    // The flag is set before the click handlers run, because they call change handlers that use it
    // to choose which setting to store to.
    controls.multipleTest = multiple;
    if (multiple)
        optionMultipleTest_Click();
    else
        optionSingleTest_Click();
}

void PacketTestEngine::SelectSweepEdit(SweepEdit edit)
{
    if (edit == controls.sweepEdit)
        return;
    controls.sweepEdit = edit;
    // Testing has no handler: in that position the controls follow the sweep and edit neither end
    // of it.
    if (edit == SweepEdit::Start)
        optionStart_Click();
    else if (edit == SweepEdit::Stop)
        optionStop_Click();
}

void PacketTestEngine::comboNumDataBytes_Click()
{
    // With an empty list the index is -1 and the previous packet size stays in force.
    if (controls.dataSizeIndex >= 0)
        bytesPerPacket = ItemDataAt(controls.dataSizeIndex);
    ShowSelectedResult();
    // A sweep moves this control itself while it runs. Storing only when idle or stopping keeps
    // those moves from overwriting the user's settings, and a sweep edit position of Testing
    // stores nothing even then.
    if (IdleOrStopping()) {
        const auto index = static_cast<std::int16_t>(controls.dataSizeIndex);
        if (!controls.multipleTest)
            singleSizeIndex = index;
        else if (controls.sweepEdit == SweepEdit::Start)
            sweepStartSize = index;
        else if (controls.sweepEdit == SweepEdit::Stop)
            sweepStopSize = index;
    }
    Refresh();
}

void PacketTestEngine::scrollPacketDelay_Change()
{
    // The control counts quarter seconds, so 6 shows as 1.50 S. StartRun doubles the steps to get
    // ticks of an eighth of a second, here 12.
    delaySteps = controls.packetDelay;
    labels.packetDelay = Convert::FormatNumber(controls.packetDelay * 0.25, "0.00 S");
    ShowSelectedResult();
    if (IdleOrStopping()) {
        const auto value = static_cast<std::int16_t>(controls.packetDelay);
        if (!controls.multipleTest)
            singleDelay = value;
        else if (controls.sweepEdit == SweepEdit::Start)
            sweepStartDelay = value;
        else if (controls.sweepEdit == SweepEdit::Stop)
            sweepStopDelay = value;
    }
    Refresh();
}

void PacketTestEngine::optionSingleTest_Click()
{
    // The refill selects the stored single size and SetPacketDelay the stored single delay. Resume
    // is switched off because the counts on hand may belong to the other kind of test.
    FillDataSizeList();
    SetPacketDelay(singleDelay);
    controls.resumeEnabled = false;
    Refresh();
}

void PacketTestEngine::optionMultipleTest_Click()
{
    ShowSelectedResult();
    FillDataSizeList();
    // Start is the fallback, so the Testing position left by an earlier sweep also shows the start
    // delay.
    SetPacketDelay(controls.sweepEdit == SweepEdit::Stop ? sweepStopDelay : sweepStartDelay);
    controls.resumeEnabled = false;
    Refresh();
}

void PacketTestEngine::optionStart_Click()
{
    // The stored index may exceed the present list, for example after the data bits were lowered,
    // so it is clamped to the last entry before it is selected.
    SelectDataSize(ClampListIndex(sweepStartSize));
    SetPacketDelay(sweepStartDelay);
}

void PacketTestEngine::optionStop_Click()
{
    SelectDataSize(ClampListIndex(sweepStopSize));
    SetPacketDelay(sweepStopDelay);
}

void PacketTestEngine::FillDataSizeList()
{
    const bool single = !controls.multipleTest;
    // The link with fewer data bits sets the limit for both. With 8 bits the largest size is 256,
    // or in engineer mode 256 * 256 = 65536, which the next step cuts to 10000.
    const std::int32_t bits = std::min(Primary().dataBits, Secondary().dataBits);
    std::int64_t largest = EngineerMode ? PowerOfTwo(bits) * PowerOfTwo(bits) : PowerOfTwo(bits);
    largest = std::min<std::int64_t>(largest, 10000);
    std::int32_t wanted = singleSizeIndex;
    if (!single)
        wanted = controls.sweepEdit == SweepEdit::Stop ? sweepStopSize : sweepStartSize;

    // Only the kind of test and the largest size decide the list's content here. When both are
    // unchanged the list and its selection stay, so repeated calls cost nothing and do not disturb
    // the user's choice.
    if (!listReady_ || (single == listKeySingle_ && largest == listKeyLargest_))
        return;
    listKeySingle_ = single;
    listKeyLargest_ = largest;

    controls.dataSizes.clear();
    controls.dataSizeIndex = -1;
    std::int64_t first = 4;
    std::int64_t last = 256;
    std::int64_t stepLimit = 0;
    if (EngineerMode) {
        // Engineer mode starts at 8 bytes because BuildPacket takes 5 bytes off the size there,
        // which would leave nothing of a 4-byte packet.
        first = 8;
        last = single ? 10000 : 8192;
        stepLimit = single ? 32 : 0;
    }
    if (stepLimit > 0) {
        // Rounds the limit down to a tidy step: 4096 becomes 4000 and 256 becomes 250. Lists that
        // only double are cut to a power of two instead, so 10000 becomes 8192.
        const std::int64_t unit = largest < 100 ? 10 : (largest < 1000 ? 50 : 1000);
        largest = largest / unit * unit;
    } else {
        std::int64_t power = 1;
        while (power * 2 <= largest)
            power *= 2;
        largest = power;
    }
    last = std::min(last, largest);
    // Sizes double until stepLimit and then go to the next multiple of 50. A single engineer test
    // therefore offers 8, 16, 32, 50, 100, 150 and so on: 32 gives (32 + 50) / 50 * 50 = 50 in
    // whole numbers. Without a step limit the list only doubles.
    for (std::int64_t size = first; size <= last;) {
        controls.dataSizes.push_back(static_cast<std::int32_t>(size));
        if (stepLimit > 0 && size >= stepLimit)
            size = (size + 50) / 50 * 50;
        else
            size *= 2;
    }
    // The list can be empty, as with one data bit, where the largest size is below the first. The
    // index then stays at -1 and the click handler is not run.
    const std::int32_t selection = ClampListIndex(wanted);
    if (selection >= 0) {
        controls.dataSizeIndex = selection;
        comboNumDataBytes_Click();
    }
    Refresh();
}

// ---- Buttons ------------------------------------------------------------------------------------

void PacketTestEngine::LockControls()
{
    controls.running = true;
    controls.resumeEnabled = false;
    host_.FocusControl(PacketTestFocus::Pause);
}

void PacketTestEngine::SubscribeSecondary()
{
    Secondary().RegisterForDecodedData(this, false);
    Secondary().RegisterForCtsChange(this, false);
    Secondary().RegisterForCtsTimeout(this, false);
}

bool PacketTestEngine::LinksFree() const
{
    // The secondary link is asked about only when the chosen topology uses it, so a job there does
    // not block a test on the primary alone.
    return ComGen::JobMayStart(*this, Primary()) && (!UsesSecondary() || ComGen::JobMayStart(*this, Secondary()));
}

void PacketTestEngine::buttonStart_Click()
{
    if (!loaded_ || !IdleOrStopping() || !LinksFree())
        return;
    // The counts are cleared before the sweep is set up, so the first cell starts from zero.
    buttonClear_Click();
    if (!controls.multipleTest) {
        // These two record the position for the results. The run itself takes its size and delay
        // from bytesPerPacket and delaySteps, which the controls keep up to date.
        currentSizeIndex = singleSizeIndex;
        currentDelayIndex = singleDelay;
    } else {
        SweepSetup();
    }
    LockControls();
    if (UsesSecondary()) {
        SubscribeSecondary();
        Secondary().OverrideHandshaking(secondaryTestTxMode, false, 0);
        Secondary().RestoreSettings(EngineerMode);
    }
    StartRun();
    Refresh();
}

void PacketTestEngine::buttonResume_Click()
{
    // Same conditions as a start, but the counts are not cleared: a single test goes on adding to
    // the ones it stopped with.
    if (!loaded_ || !IdleOrStopping() || !LinksFree())
        return;
    if (!controls.multipleTest) {
        currentSizeIndex = singleSizeIndex;
        currentDelayIndex = singleDelay;
    } else if (!ResumeSweep()) {
        // No cell is left unfinished, so the controls stay unlocked and no run begins.
        Refresh();
        return;
    }
    LockControls();
    if (UsesSecondary())
        SubscribeSecondary();
    StartRun();
    Refresh();
}

void PacketTestEngine::buttonClear_Click()
{
    // Also called between the cells of a sweep, so StoreStep must have saved the counts first. The
    // position fields of current are left alone.
    current.hostTx = 0;
    current.remoteRx = 0;
    current.remoteTx = 0;
    current.hostRx = 0;
    current.ctsFailures = 0;
    ShowCounts(current);
    labels.hostToRemotePercent = "0.000 %";
    labels.remoteToHostPercent = "0.000 %";
    labels.overallPercent = "0.000 %";
    labels.testCalculatedTicks = "0";
    labels.testHostTicks = "0";
    labels.testTotalTime = "0";
    labels.testTotalTicks = "0";
    controls.resumeEnabled = false;
    Refresh();
}

void PacketTestEngine::buttonSave_Click()
{
    const std::string title = "Save Packet Test File As";
    const std::optional<std::string> path = ReportFile::ChooseFile(title, packetTestFile);
    if (!path)
        return;
    // The chosen path is kept even if the question about the mode is then cancelled, so the next
    // save proposes it again.
    packetTestFile = *path;
    const std::optional<ReportFile::Mode> mode = ReportFile::AskMode(*path, title);
    if (!mode)
        return;
    // Every block carries its own header lines, also one appended to an older file.
    ReportFile::WriteLines(*path, *mode, {}, ResultFileLines(LinkTests::ReportTimeStamp()));
}

// ---- Runs -------------------------------------------------------------------------------------

void PacketTestEngine::StartRun()
{
    // Each opcode is cut to what the link's data bits can carry: at 8 bits they are 200 and 201,
    // at 7 bits 72 and 73. The mask always keeps the lowest bit, in which they differ, so the two
    // stay distinct even when the links have different widths.
    remoteOpcode = static_cast<std::int16_t>(0xC8 & (PowerOfTwo(Primary().dataBits) - 1));
    hostOpcode = static_cast<std::int16_t>(0xC9 & (PowerOfTwo(Secondary().dataBits) - 1));
    packetsToSend = controls.numOfPackets;

    const double c1 = Primary().GetBytesPerSecond();
    const double c2 = Secondary().GetBytesPerSecond();
    // Time for one packet in ticks of 0.125 s: 1000 bytes at 1000 bytes per second take 1000 / 125
    // = 8 ticks. A link without a speed gives an infinite time, which TicksOf turns into its
    // limit.
    double tp = c1 > 0 ? bytesPerPacket / (c1 * 0.125) : HUGE_VAL;
    double ts = c2 > 0 ? bytesPerPacket / (c2 * 0.125) : HUGE_VAL;
    // Time from sending to having the reply. With a Y cable or one way the packet itself is the
    // reply, so one trip counts; two ports add a trip on each link; otherwise the same link is
    // used both ways.
    auto expected = [this](double p, double s) {
        switch (controls.topology) {
        case PacketTopology::YCable:
        case PacketTopology::OneWay:
            return p;
        case PacketTopology::TwoPorts:
            return p + s;
        default:
            return 2 * p;
        }
    };
    // The label shows the bare line time. The time factor is applied only afterwards, for the
    // value the run works with, which is at least 1 tick.
    labels.testCalculatedTicks = Convert::CStr(TicksOf(expected(tp, ts), 65535));
    tp *= timeFactor;
    ts *= timeFactor;
    const std::int32_t e = std::clamp(TicksOf(expected(tp, ts), 65535), 1, 65535);

    hostIntervalTicks = delaySteps * 2;
    echoDelayTicks = 0;
    sendOnReply = false;
    if (hostIntervalTicks < 1) {
        sendOnReply = true;
        hostIntervalTicks = 1;
    }
    // A delay shorter than the expected round trip cannot be kept. The interval is raised to the
    // expected time and the next packet leaves as soon as the reply is in: a delay of 8 ticks with
    // 12 expected gives an interval of 12.
    if (hostIntervalTicks < e) {
        sendOnReply = true;
        hostIntervalTicks = e;
    }
    // Splits the spare time evenly around the echo: an interval of 8 with 5 expected leaves 1.5,
    // rounded to 2 ticks. When nothing remains although a delay was asked for, half the interval
    // is used, so 8 with 8 expected waits 4.
    echoDelayTicks = TicksOf((hostIntervalTicks - e) / 2.0, 0);
    if (!sendOnReply && echoDelayTicks < 1)
        echoDelayTicks = TicksOf(hostIntervalTicks / 2.0, 0);
    echoDelayTicks = std::clamp(echoDelayTicks, 0, 32768);

    const std::int32_t ratio = controls.rateRatioIndex >= 0 && controls.rateRatioIndex < 5
                                   ? RateRatios[controls.rateRatioIndex]
                                   : 1;
    // Stretches the interval for a slower path between the ports; a ratio of 10 would turn 8 ticks
    // into 72. The echo delay was fixed before this and is not stretched.
    const double factor = ratio <= 1 ? 1.0 : ratio * 0.9;
    hostIntervalTicks = TicksOf(factor * hostIntervalTicks, 2147483647);
    labels.testHostTicks = Convert::CStr(hostIntervalTicks);

    switch (controls.topology) {
    case PacketTopology::Remote:
        // The remote sends nothing of its own: the countdowns of an earlier run end here.
        testState = PacketTestState::RemoteOnly;
        timerTestTx.stop();
        timerResponse.stop();
        Refresh();
        return;
    case PacketTopology::Host:
        testState = PacketTestState::HostSending;
        break;
    case PacketTopology::YCable:
        testState = PacketTestState::YCableSending;
        break;
    case PacketTopology::TwoPorts:
        testState = PacketTestState::TwoPortSending;
        break;
    case PacketTopology::OneWay:
        testState = PacketTestState::OneWaySending;
        break;
    }
    SendHostPacket();
}

// Ends the sending but not always the run. Host runs enter a stopping state, and EndRun follows
// when the last reply arrives or its countdown runs out; a remote-only run has nothing to wait for
// and goes idle at once.
void PacketTestEngine::StopRun(bool allowResume)
{
    switch (testState) {
    case PacketTestState::Idle:
        return;
    case PacketTestState::RemoteOnly:
        testState = PacketTestState::Idle;
        timerTestRx.stop();
        timerTestTx.stop();
        timerResponse.stop();
        break;
    case PacketTestState::HostSending:
        testState = PacketTestState::HostStopping;
        timerTestRx.stop();
        break;
    case PacketTestState::YCableSending:
        testState = PacketTestState::YCableStopping;
        timerTestRx.stop();
        break;
    case PacketTestState::OneWaySending:
        testState = PacketTestState::OneWayStopping;
        timerTestRx.stop();
        break;
    case PacketTestState::TwoPortSending:
        // The receive timer is left running here, unlike in the other host states: the echo of the
        // last packet is sent by this same engine and may still be waiting for its delay.
        testState = PacketTestState::TwoPortStopping;
        break;
    default:
        break;
    }
    // The cell is stored already now so that a resume finds it. EndRun stores it again, because
    // the last reply may have raised the counts since.
    if (controls.multipleTest)
        StoreStep();
    controls.running = false;
    controls.resumeEnabled = allowResume;
    host_.FocusControl(allowResume ? PacketTestFocus::Resume : PacketTestFocus::Start);
    Refresh();
}

void PacketTestEngine::EndRun()
{
    testState = PacketTestState::Idle;
    timerTestRx.stop();
    timerTestTx.stop();
    timerResponse.stop();
    if (controls.multipleTest)
        StoreStep();
    Refresh();
}

// ---- Host side --------------------------------------------------------------------------------

std::int32_t PacketTestEngine::BuildPacket()
{
    // Uses hostTx before SendHostPacket raises it, so the first packet is all A, the second all B,
    // and the 27th all A again.
    const auto letter = static_cast<std::int32_t>('A' + current.hostTx % 26);
    // The chosen size includes 4 bytes of overhead, or 5 in engineer mode, so a 16-byte packet
    // holds 12 or 11 data bytes. A size below the overhead gives 0.
    std::int32_t length = bytesPerPacket - (EngineerMode ? 5 : 4);
    length = std::clamp<std::int32_t>(length, 0, static_cast<std::int32_t>(BufferSize));
    const std::int32_t sync = Primary().GetCompensatedSyncChar();
    const std::int32_t esc = Primary().GetCompensatedEscChar();
    // Random bytes run from 0 to span - 1: up to 255 at 8 or more data bits, up to 127 at 7.
    const auto span = static_cast<double>(PowerOfTwo(std::min<std::int32_t>(Primary().dataBits, 8)));
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    if (hostBuffer_.size() < BufferSize)
        hostBuffer_.assign(BufferSize, 0);
    for (std::int32_t i = 0; i < length; ++i) {
        std::int32_t value =
            controls.asciiMode ? letter : static_cast<std::int32_t>(std::floor(fraction(random_) * span));
        // A byte equal to the sync or escape character counts as two against the packet's size, so
        // the data gets one byte shorter: one such byte early in 12 leaves 11. In the last
        // position no byte is left to drop, and 0 is sent instead. The loop reads the reduced
        // length on its next turn.
        if (value == sync || value == esc) {
            if (i < length - 1)
                --length;
            else
                value = 0;
        }
        hostBuffer_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value & 0xFF);
    }
    return length;
}

// The one place where a host run moves on: it ends a stopping run, ends or advances one that
// reached its count, or sends the next packet and starts both countdowns afresh. StartRun,
// CheckHostReply and two timers call it.
void PacketTestEngine::SendHostPacket()
{
    ShowPercentages(current);
    if (Stopping()) {
        EndRun();
        return;
    }
    if (!Sending())
        return; // no run of the host side: nothing to send, nothing to re-arm
    // While the host is not active no packet is sent or counted, but the countdowns below are
    // still armed, so the run tries again when the reply countdown ends.
    if (host_.IsActive()) {
        // Here no packet is outstanding (it was answered or its reply countdown ran out), so
        // a run stopped for its count ends at once instead of waiting in its stopping state
        // for a reply that cannot come.
        if (current.hostTx >= CounterLimit) {
            StopRun(false);
            if (Stopping())
                EndRun();
            return;
        }
        // A packet count of 0 means no limit, and the run goes on until it is stopped or reaches
        // CounterLimit.
        if (packetsToSend > 0 && static_cast<double>(current.hostTx) >= packetsToSend) {
            if (controls.multipleTest)
                SweepStep();
            else
                StopRun(false);
            // After SweepStep this is true only at the end of the sweep. Otherwise the next cell
            // has already sent its first packet through StartRun, and returning here keeps a
            // second one from following.
            if (Stopping())
                EndRun();
            return;
        }
        // The length is kept together with hostBuffer_ because CheckHostReply compares the reply
        // with both. The buffer must not change until the next packet is built.
        hostDataLength = BuildPacket();
        ++current.hostTx;
        labels.hostPacketsTxed = Convert::CStr(current.hostTx);
        Primary().SendOpcodeAndDataMessage(hostOpcode, hostBuffer_,
                                           static_cast<std::int16_t>(hostDataLength),
                                           primaryTestTxMode, -1);
        if (controls.turnAroundTest)
            Primary().SendString(std::string(static_cast<std::size_t>(std::max(bytesPerPacket, 0)), 'U'),
                                 primaryTestTxMode);
        sendTime = TimeOfDay();
    }
    // Stopping and starting again gives the first tick its full length. The interval timer sends
    // only once a reply is in, while the response timer sends without one, so a lost packet delays
    // the run but does not halt it.
    timerTestTx.stop();
    sendCountdown = hostIntervalTicks;
    timerTestTx.start();
    replyReceived = false;
    timerResponse.stop();
    replyCountdown = ComputeReplyTimeout(hostIntervalTicks);
    timerResponse.start();
    Refresh();
}

void PacketTestEngine::CheckHostReply(const RxDataArray& rxData, std::int32_t rxLength)
{
    // Set for a damaged reply too: it does not raise hostRx, but the run need not wait for the
    // countdown to go on.
    replyReceived = true;
    if (current.hostRx >= CounterLimit) {
        StopRun(false);
        return;
    }
    // A good reply is the whole packet last sent, byte for byte: a shorter (or empty) one is
    // not a packet that survived the link.
    bool good = rxLength == hostDataLength &&
                static_cast<std::size_t>(rxLength) <= hostBuffer_.size();
    for (std::int32_t i = 0; good && i < rxLength; ++i) {
        if (hostBuffer_[static_cast<std::size_t>(i)] != rxData[static_cast<std::size_t>(i)])
            good = false;
    }
    if (good) {
        ++current.hostRx;
        labels.hostPacketsRxed = Convert::CStr(current.hostRx);
        // From here sendTime holds the time taken instead of the moment of sending; 1.5 s shows as
        // 12 ticks.
        sendTime = Convert::ToSingle(static_cast<double>(TimeOfDay()) - sendTime);
        labels.testTotalTime = Convert::FormatNumber(sendTime, "0.00");
        labels.testTotalTicks = Convert::CStr(TicksOf(sendTime / 0.125, 0));
    }
    ShowPercentages(current);
    if (Stopping()) {
        EndRun();
    } else if (Sending()) {
        timerResponse.stop();
        // Either the next packet goes at once, or the interval decides. If the interval is still
        // counting, timerTestTx_Timer sends when it ends.
        if (sendOnReply) {
            timerTestTx.stop();
            SendHostPacket();
        } else if (sendCountdown == 0) {
            // The interval was over before the reply came. A countdown of 1 makes the next tick
            // send, since the timer handler does nothing at 0.
            sendCountdown = 1;
        }
    }
    Refresh();
}

// ---- Remote side ------------------------------------------------------------------------------

void PacketTestEngine::ReceiveHostPacket(const RxDataArray& rxData, std::int32_t rxLength)
{
    // The packet is counted even when the host is not active; only the echo is left out then.
    ++current.remoteRx;
    labels.remotePacketsRxed = Convert::CStr(current.remoteRx);
    Refresh();
    if (current.remoteRx >= CounterLimit) {
        StopRun(false);
        return;
    }
    if (!host_.IsActive())
        return;
    if (echoBuffer_.size() < BufferSize)
        echoBuffer_.assign(BufferSize, 0);
    // The data is copied because the echo may leave several ticks later, when the caller's array
    // may hold something else.
    const auto copied = std::min<std::size_t>(static_cast<std::size_t>(rxLength), BufferSize);
    std::copy_n(rxData.begin(), copied, echoBuffer_.begin());
    echoLength = static_cast<std::int32_t>(copied);
    // One echo can be pending at a time: a newer packet replaces the buffer and starts the delay
    // again.
    timerTestRx.stop();
    if (echoDelayTicks != 0) {
        echoCountdown = echoDelayTicks;
        timerTestRx.start();
    } else {
        SendRemoteEcho();
    }
}

// In the other states no echo is sent, so a delay that runs out after the run ended has no effect.
void PacketTestEngine::SendRemoteEcho()
{
    if (testState == PacketTestState::RemoteOnly || testState == PacketTestState::TwoPortSending ||
        testState == PacketTestState::TwoPortStopping)
        SendRemotePacket();
}

void PacketTestEngine::SendRemotePacket()
{
    if (!host_.IsActive())
        return;
    ++current.remoteTx;
    labels.remotePacketsTxed = Convert::CStr(current.remoteTx);
    // Adds back the overhead that BuildPacket took off, so 12 echoed bytes give a string of 16.
    const std::int32_t turnAroundLength = echoLength + (EngineerMode ? 5 : 4);
    if (current.remoteTx >= CounterLimit) {
        StopRun(false);
        return;
    }
    // A remote-only run answers on the link it listens to. With two ports the host uses the
    // primary, so the echo goes back over the secondary.
    const bool onPrimary = testState == PacketTestState::RemoteOnly;
    classComm& link = onPrimary ? Primary() : Secondary();
    const std::int32_t mode = onPrimary ? primaryTestTxMode : secondaryTestTxMode;
    link.SendOpcodeAndDataMessage(remoteOpcode, echoBuffer_, static_cast<std::int16_t>(echoLength),
                                  mode, -1);
    if (controls.turnAroundTest)
        link.SendString(std::string(static_cast<std::size_t>(turnAroundLength), 'U'), mode);
    Refresh();
}

// ---- Link callbacks ----------------------------------------------------------------------------

void PacketTestEngine::RxDecodedData(std::int16_t& rxOpCode, std::int16_t& rxLength,
                                     RxDataArray& rxData)
{
    if (!loaded_)
        return;
    // A negative length becomes 0 and one beyond the array is cut to its size, so the methods
    // called below can index rxData up to this length.
    const std::int32_t length =
        std::clamp<std::int32_t>(rxLength, 0, static_cast<std::int32_t>(rxData.size()));
    const bool fromHost = rxOpCode == hostOpcode;
    const bool fromRemote = rxOpCode == remoteOpcode;
    // The callback does not say which link the packet came from, so state and opcode decide its
    // role. With a Y cable or one way the host's own packet is the reply; with two ports the host
    // opcode is a packet to echo and the remote opcode is the answer. Idle and preparing states
    // ignore everything.
    switch (testState) {
    case PacketTestState::RemoteOnly:
        if (fromHost)
            ReceiveHostPacket(rxData, length);
        break;
    case PacketTestState::HostSending:
    case PacketTestState::HostStopping:
        if (fromRemote)
            CheckHostReply(rxData, length);
        break;
    case PacketTestState::YCableSending:
    case PacketTestState::YCableStopping:
    case PacketTestState::OneWaySending:
    case PacketTestState::OneWayStopping:
        if (fromHost)
            CheckHostReply(rxData, length);
        break;
    case PacketTestState::TwoPortSending:
    case PacketTestState::TwoPortStopping:
        if (fromHost)
            ReceiveHostPacket(rxData, length);
        else if (fromRemote)
            CheckHostReply(rxData, length);
        break;
    default:
        break;
    }
}

void PacketTestEngine::RxCtsChange(bool& ctsFlag)
{
    // Only a drop of the signal during a run counts, and none is counted in test mode 2. The count
    // stops at CounterLimit instead of ending the run.
    if (ctsFlag || testState == PacketTestState::Idle || testState == PacketTestState::Preparing ||
        primaryTestTxMode == 2 || current.ctsFailures >= CounterLimit)
        return;
    ++current.ctsFailures;
    labels.ctsFailures = Convert::CStr(current.ctsFailures);
    Refresh();
}

// ---- Timers -----------------------------------------------------------------------------------

void PacketTestEngine::timerTestTx_Timer()
{
    // At 0 the timer keeps ticking without effect: the interval is over but the reply is not in.
    // CheckHostReply or the response timer then takes the run on.
    if (sendCountdown == 0)
        return;
    --sendCountdown;
    if (sendCountdown == 0 && replyReceived)
        SendHostPacket();
}

void PacketTestEngine::timerResponse_Timer()
{
    if (replyCountdown == 0)
        return;
    --replyCountdown;
    // The reply did not come in time. SendHostPacket sends the next packet, or ends the run if it
    // is stopping, so a lost last packet cannot hold the stopping state.
    if (replyCountdown == 0)
        SendHostPacket();
}

void PacketTestEngine::timerTestRx_Timer()
{
    if (echoCountdown == 0)
        return;
    --echoCountdown;
    // The timer stops before the echo is sent, so each copied packet is echoed at most once.
    if (echoCountdown == 0) {
        timerTestRx.stop();
        SendRemoteEcho();
    }
}

void PacketTestEngine::timerLED_Timer()
{
    // While bytes keep arriving the light changes at each tick, and the first tick without new
    // bytes turns it off. Comparing for difference instead of size also copes with a counter that
    // was reset.
    auto blink = [](std::uint32_t count, std::uint32_t& last, bool& green) {
        if (count != last) {
            last = count;
            green = !green;
        } else {
            green = false;
        }
    };
    // The old colours are kept so that a quiet link does not cause a redraw on each tick.
    const bool before[2] = {labels.shapeHostRxGreen, labels.shapeRemoteRxGreen};
    if (controls.topology == PacketTopology::Remote) {
        blink(Primary().GetRxBytes(), lastPrimaryRxBytes_, labels.shapeRemoteRxGreen);
    } else {
        blink(Primary().GetRxBytes(), lastPrimaryRxBytes_, labels.shapeHostRxGreen);
        blink(Secondary().GetRxBytes(), lastSecondaryRxBytes_, labels.shapeRemoteRxGreen);
    }
    if (before[0] != labels.shapeHostRxGreen || before[1] != labels.shapeRemoteRxGreen)
        Refresh();
}

// ---- Display --------------------------------------------------------------------------------------

void PacketTestEngine::ShowCounts(const PacketTestResult& result)
{
    labels.hostPacketsTxed = Convert::CStr(result.hostTx);
    labels.remotePacketsRxed = Convert::CStr(result.remoteRx);
    labels.remotePacketsTxed = Convert::CStr(result.remoteTx);
    labels.hostPacketsRxed = Convert::CStr(result.hostRx);
    labels.ctsFailures = Convert::CStr(result.ctsFailures);
}

void PacketTestEngine::ShowPercentages(const PacketTestResult& result)
{
    // With a Y cable or one way the remote counts stay 0, so the first two show 0 and only the
    // overall figure, intact replies over packets sent, has meaning.
    labels.hostToRemotePercent = PercentText(result.remoteRx, result.hostTx);
    labels.remoteToHostPercent = PercentText(result.hostRx, result.remoteTx);
    labels.overallPercent = PercentText(result.hostRx, result.hostTx);
}

void PacketTestEngine::ShowSelectedResult()
{
    // A single test has no table, and its live counts must stay on display when a control moves.
    if (!controls.multipleTest)
        return;
    const PacketTestResult shown =
        resultsValid ? Cell(controls.packetDelay, controls.dataSizeIndex).value_or(PacketTestResult{})
                     : PacketTestResult{};
    ShowCounts(shown);
    ShowPercentages(shown);
}

// ---- Sweeps ------------------------------------------------------------------------------------

std::optional<PacketTestResult> PacketTestEngine::Cell(std::int32_t delay,
                                                       std::int32_t sizeIndex) const
{
    // Looks up a copy of one result; a position outside the sweep has none. The table is stored
    // delay by delay: with delays from 2 and sizes 1 to 3, delay 3 and size 2 lie at (3 - 2) * 3 +
    // (2 - 1) = 4.
    if (table_.empty() || delay < firstDelay || delay > lastDelay || sizeIndex < firstSizeIndex ||
        sizeIndex > lastSizeIndex)
        return std::nullopt;
    const auto columns = static_cast<std::size_t>(lastSizeIndex - firstSizeIndex + 1);
    const std::size_t at = static_cast<std::size_t>(delay - firstDelay) * columns +
                           static_cast<std::size_t>(sizeIndex - firstSizeIndex);
    // Needed while SweepSetup moves the limits: its control changes look up cells before the table
    // gets its new size.
    if (at >= table_.size())
        return std::nullopt;
    return table_[at];
}

void PacketTestEngine::StoreStep()
{
    // The position is written into current even when there is no cell for it. The packet size also
    // marks the cell as run, since ResultFileLines leaves out cells where it is 0.
    current.packetDelay = currentDelayIndex;
    current.bytesPerPacket = ItemDataAt(currentSizeIndex);
    if (!Cell(currentDelayIndex, currentSizeIndex))
        return;
    const auto columns = static_cast<std::size_t>(lastSizeIndex - firstSizeIndex + 1);
    table_[static_cast<std::size_t>(currentDelayIndex - firstDelay) * columns +
           static_cast<std::size_t>(currentSizeIndex - firstSizeIndex)] = current;
}

void PacketTestEngine::SweepSetup()
{
    // Must come before the controls are moved below. The run is still idle here, and with Stop
    // selected the move to the start delay would overwrite the stored stop delay.
    controls.sweepEdit = SweepEdit::Testing;
    // A count of 0 would keep the sweep in its first cell without end, so a default takes its
    // place.
    if (controls.numOfPackets == 0)
        controls.numOfPackets = SweepDefaultPackets;
    // Positions from the settings file are held to what the controls can show, so the
    // table stays small whatever the file says.
    sweepStartDelay = static_cast<std::int16_t>(std::clamp<std::int32_t>(sweepStartDelay, 0, MaxDelay));
    sweepStopDelay = static_cast<std::int16_t>(std::clamp<std::int32_t>(sweepStopDelay, 0, MaxDelay));
    sweepStartSize = static_cast<std::int16_t>(std::clamp<std::int32_t>(sweepStartSize, 0, 1023));
    sweepStopSize = static_cast<std::int16_t>(std::clamp<std::int32_t>(sweepStopSize, 0, 1023));
    // A stop below its start is raised to it: 6 to 2 becomes 6 to 6, a single row. This keeps both
    // table dimensions at 1 or more.
    if (sweepStopDelay < sweepStartDelay)
        sweepStopDelay = sweepStartDelay;
    currentDelayIndex = firstDelay = sweepStartDelay;
    lastDelay = sweepStopDelay;
    SetPacketDelay(currentDelayIndex);
    if (sweepStopSize < sweepStartSize)
        sweepStopSize = sweepStartSize;
    currentSizeIndex = firstSizeIndex = sweepStartSize;
    lastSizeIndex = sweepStopSize;
    SelectDataSize(ClampListIndex(currentSizeIndex));
    resultsValid = true;
    // One cell for each pair of delay and size, so delays 0 to 3 with sizes 1 to 2 make 8 cells.
    table_.assign(static_cast<std::size_t>(lastDelay - firstDelay + 1) *
                      static_cast<std::size_t>(lastSizeIndex - firstSizeIndex + 1),
                  PacketTestResult{});
}

// Goes through all sizes at one delay before it takes the next delay. The finished cell is stored
// first, because buttonClear_Click wipes the counts.
void PacketTestEngine::SweepStep()
{
    StoreStep();
    ++currentSizeIndex;
    if (currentSizeIndex > lastSizeIndex) {
        ++currentDelayIndex;
        if (currentDelayIndex > lastDelay) {
            // Steps back to the last cell, since StopRun stores the result again at the current
            // position.
            --currentSizeIndex;
            --currentDelayIndex;
            StopRun(false);
            return;
        }
        currentSizeIndex = firstSizeIndex;
    }
    buttonClear_Click();
    // These two set delaySteps and bytesPerPacket, which StartRun reads, so they have to come
    // before it.
    SetPacketDelay(currentDelayIndex);
    SelectDataSize(ClampListIndex(currentSizeIndex));
    StartRun();
}

bool PacketTestEngine::ResumeSweep()
{
    // Preparing counts as neither idle nor sending, so moving the controls below does not change
    // the stored settings. On success the state stays so until StartRun replaces it.
    testState = PacketTestState::Preparing;
    controls.sweepEdit = SweepEdit::Testing;
    std::optional<std::pair<std::int32_t, std::int32_t>> found;
    if (resultsValid) {
        for (std::int32_t delay = firstDelay; delay <= lastDelay && !found; ++delay) {
            for (std::int32_t size = firstSizeIndex; size <= lastSizeIndex; ++size) {
                const auto cell = Cell(delay, size);
                // The first cell in running order with too few packets is the one to continue. A
                // cell stopped at 40 of 100 gets its counts back and sends the other 60.
                if (cell && static_cast<double>(cell->hostTx) < packetsToSend) {
                    found = std::make_pair(delay, size);
                    break;
                }
            }
        }
    }
    if (!found) {
        testState = PacketTestState::Idle;
        return false;
    }
    if (controls.numOfPackets == 0)
        controls.numOfPackets = SweepDefaultPackets;
    current = *Cell(found->first, found->second);
    currentDelayIndex = found->first;
    SetPacketDelay(currentDelayIndex);
    currentSizeIndex = found->second;
    SelectDataSize(ClampListIndex(currentSizeIndex));
    // Shown explicitly because the calls above update the display only if the delay or size really
    // changed.
    ShowCounts(current);
    ShowPercentages(current);
    return true;
}

// ---- Results file -----------------------------------------------------------------------------

std::string PacketTestEngine::FormatResultRow(const PacketTestResult& result) const
{
    using LinkTests::RightAlign;
    // The column widths match the header line in ResultFileLines: 12, 13 and four times 12, then
    // 9, 9 and 10 for the percentages. A change in one needs the same change in the other.
    std::string row = RightAlign(Convert::CStr(result.bytesPerPacket), 12) +
                      RightAlign(Convert::FormatNumber(result.packetDelay * 0.25, "0.00"), 13) +
                      RightAlign(Convert::CStr(result.hostTx), 12) +
                      RightAlign(Convert::CStr(result.remoteRx), 12) +
                      RightAlign(Convert::CStr(result.remoteTx), 12) +
                      RightAlign(Convert::CStr(result.hostRx), 12);
    if (EngineerMode) {
        auto percent = [](std::int64_t count, std::int64_t divisor) {
            const double value = divisor == 0 ? 0.0
                                              : static_cast<double>(count) /
                                                    static_cast<double>(divisor) * 100.0;
            return Convert::FormatNumber(value, "0.000");
        };
        row += RightAlign(percent(result.remoteRx, result.hostTx), 9) +
               RightAlign(percent(result.hostRx, result.remoteTx), 9) +
               RightAlign(percent(result.hostRx, result.hostTx), 10);
    }
    return row;
}

std::vector<std::string> PacketTestEngine::ResultFileLines(const std::string& timeStamp) const
{
    std::vector<std::string> lines;
    if (EngineerMode) {
        auto port = [](const classComm& link) {
            return Convert::CStr(link.baudRate) + "/" + Convert::CStr(link.dataBits) +
                   link.parityStr.substr(0, 1) + Convert::CStr(link.stopBits);
        };
        // The time is taken from the first 8 characters of the stamp and the date from its last
        // 10; a stamp too short for a date leaves that line empty.
        lines.push_back("Time       " + timeStamp.substr(0, 8));
        lines.push_back("Date       " + (timeStamp.size() >= 10 ? timeStamp.substr(timeStamp.size() - 10)
                                                                 : std::string()));
        lines.push_back("HostPort   " + port(Primary()));
        lines.push_back("RemotePort " + port(Secondary()));
        lines.push_back("HostHS     " + Convert::CStr(Primary().txModeValue));
        lines.push_back("RemoteHS   " + Convert::CStr(Secondary().txModeValue));
        lines.push_back("Bytes/Packet  PacketDelay      HostTx    RemoteRx    RemoteTx      HostRx"
                        "    HtoR%    RtoH%  Overall%");
    } else {
        lines.push_back("Bytes/Packet  PacketDelay      HostTx    RemoteRx    RemoteTx      HostRx");
    }
    if (controls.multipleTest && resultsValid) {
        // The file lists all delays for one size together, the reverse of the order in which the
        // sweep runs.
        for (std::int32_t size = firstSizeIndex; size <= lastSizeIndex; ++size) {
            for (std::int32_t delay = firstDelay; delay <= lastDelay; ++delay) {
                const auto cell = Cell(delay, size);
                if (cell && cell->bytesPerPacket != 0)
                    lines.push_back(FormatResultRow(*cell));
            }
        }
    } else {
        // Works on a copy with the position filled in, because current gets its own position only
        // from StoreStep, which single tests do not call.
        PacketTestResult row = current;
        row.packetDelay = currentDelayIndex;
        row.bytesPerPacket = ItemDataAt(currentSizeIndex);
        lines.push_back(FormatResultRow(row));
    }
    // The block ends with two empty lines, so that appended blocks stand apart.
    lines.push_back("\r\n");
    return lines;
}
