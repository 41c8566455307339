/*
 * Measures ICMP echo round trips over the primary link: it sends one block at a time and counts
 * and times the replies that match. StartTest sends the first block through SendEchoBlock. After
 * that each block is released by the reply to the one before it (RecordEchoReply), by the block
 * delay timer or by the reply time-out. testState ties the link callbacks and both timers
 * together, since any of them may arrive after the run has stopped or paused. Load has to run
 * before a test, because it registers for ICMP data and fills the pattern lengths. The report row
 * is built from the label texts, not from the statistics.
 */
#include "linktests/pingtestengine.h"

#include "foundation/convert.h"
#include "link/classcomm.h"
#include "foundation/reportfile.h"
#include "linktests/reportfile.h"
#include "platform/busypointer.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

classComm& Link()
{
    return ComGen::PrimaryComm();
}

// Send and receive times both come from here, so they are rounded alike. The value restarts at
// midnight, which RecordEchoReply allows for.
float SystemTimer()
{
    return Convert::ToSingle(Platform::SecondsSinceMidnight());
}

// A dotted address as the statistics keep it.
std::int64_t AddressOf(const std::string& text)
{
    return static_cast<std::int64_t>(General::ParseIpAddress(text, 4));
}

// The member's current value is passed as the default, and text that does not parse as a 16-bit
// integer leaves the member as it was.
void ReadInt16(const std::string& file, const std::string& section, const char* key,
               std::int16_t& member)
{
    if (const auto value = Convert::ParseInt16(General::ReadIni(file, section, key, member)))
        member = *value;
}

constexpr std::string_view AsciiPattern = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Each hex digit is written twice and followed by a space ("00 11 22 ..."), so one copy is 16 * 3
// = 48 characters.
std::string NumberPattern()
{
    std::string pattern;
    for (const char digit : std::string_view("0123456789ABCDEF")) {
        pattern += digit;
        pattern += digit;
        pattern += ' ';
    }
    return pattern;
}

} // namespace

PingTestEngine::PingTestEngine(PingTestHost& host)
    : host_(host)
{
    pingTestFile = LinkTests::DefaultReportPath("PingTst.txt");
    // Both intervals are only starting values: SendEchoBlock and StartBlockDelayTimer set the
    // interval again before they start a timer.
    timerResponse.setInterval(4000);
    timerTestTx.setInterval(6000);
    QObject::connect(&timerResponse, &QTimer::timeout, &timerResponse,
                     ComGen::ActingFor(this, [this] { timerResponse_Timer(); }));
    QObject::connect(&timerTestTx, &QTimer::timeout, &timerTestTx, ComGen::ActingFor(this, [this] { timerTestTx_Timer(); }));
}

PingTestEngine::~PingTestEngine() = default;

// Computes the ICMP checksum by subtracting each 16-bit word, high byte first, from a running
// value and adding 0xFFFF whenever it goes negative. This yields the one's complement of the one's
// complement sum without a final inversion: the single word 0x0800 gives -2048 + 65535 = 63487,
// which is 0xF7FF. The checksum field in the buffer must be zero beforehand.
std::uint16_t PingTestEngine::ComputeChecksum(const General::ByteBuffer& buffer,
                                              std::int32_t byteCount)
{
    // A negative count becomes 0 and a count beyond the buffer is cut to its size.
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(byteCount, 0)),
                                             buffer.size());
    std::int32_t accumulator = 0;
    for (std::size_t i = 0; i < count; i += 2) {
        const std::int32_t high = buffer[i];
        // With an odd count the last byte is the high half of a word whose low half is taken as
        // zero.
        const std::int32_t low = i + 1 < count ? buffer[i + 1] : 0;
        accumulator -= high * 256 + low;
        if (accumulator < 0)
            accumulator += 0xFFFF;
    }
    return static_cast<std::uint16_t>(accumulator);
}

// ---- Life of the window -------------------------------------------------------------------

void PingTestEngine::Load()
{
    loaded_ = true;
    startPending = false;
    testState = PingTestState::Idle;
    random_.seed(static_cast<std::mt19937::result_type>(
        std::llround(Platform::SecondsSinceMidnight() * 1000.0)));
    patternData.assign(PatternEntries, 0);
    // These two calls are made for the lengths they record, which comboArrayType_Click uses as
    // packet sizes. The second overwrites the data of the first, and StartTest fills the buffer
    // again for the chosen type.
    MakePattern(PingDataType::AsciiPattern);
    MakePattern(PingDataType::AsciiNumberPattern);
    message_.assign(MessageBufferSize, 0);
    sequenceNumber = 0;
    labels = PingTestLabels{};
    baseCaption = "Ping : ";
    Link().RegisterForIcmpData(this, false, true);
    ShowLinkAddresses(Link().GetIcmpLocalAddr(), Link().GetIcmpHostAddr());
}

// loaded_ is cleared first, so timer handlers, link callbacks and a SendEchoBlock returning from
// its yield see that the window has gone and leave.
void PingTestEngine::Unload()
{
    loaded_ = false;
    timerResponse.stop();
    timerTestTx.stop();
    Link().DeRegisterForAllIcmp(this, true);
    patternData.clear();
    patternData.shrink_to_fit();
}

void PingTestEngine::RestoreFormParameters(const std::string& fileName,
                                           const std::string& sectionName)
{
    remoteAddress = General::ReadIni(fileName, sectionName, "Remote Address", remoteAddress);
    if (const auto value =
            Convert::ParseNumber(General::ReadIni(fileName, sectionName, "Blocks", blocksToSend)))
        blocksToSend = *value;
    ReadInt16(fileName, sectionName, "Block Delay", blockDelayValue);
    ReadInt16(fileName, sectionName, "Data Type", dataTypeIndex);
    ReadInt16(fileName, sectionName, "Number of Packets", numberOfPackets);
    pingTestFile = General::ReadIni(fileName, sectionName, "Ping Test File", pingTestFile);
}

void PingTestEngine::SaveFormParameters(const std::string& fileName,
                                        const std::string& sectionName)
{
    General::WriteIni(fileName, sectionName, "Remote Address", remoteAddress);
    General::WriteIni(fileName, sectionName, "Blocks", blocksToSend);
    General::WriteIni(fileName, sectionName, "Block Delay", blockDelayValue);
    General::WriteIni(fileName, sectionName, "Data Type", dataTypeIndex);
    General::WriteIni(fileName, sectionName, "Number of Packets", numberOfPackets);
    General::WriteIni(fileName, sectionName, "Ping Test File", pingTestFile);
}

// ---- Controls ---------------------------------------------------------------------------------

void PingTestEngine::comboArrayType_Click(PingDataType type, std::int32_t packetsValue)
{
    // The packet size is one period of the pattern: 52 for the letters, 48 for the number pattern,
    // and 16 for the binary types. A block is thus a whole number of repeats for the patterned
    // types.
    dataType = type;
    switch (type) {
    case PingDataType::AsciiPattern:
        packetSize = asciiPatternLength;
        break;
    case PingDataType::AsciiNumberPattern:
        packetSize = numberPatternLength;
        break;
    default:
        packetSize = 16;
        break;
    }
    labels.packetSize = Convert::CStr(packetSize);
    // The integer division keeps the largest block within patternData. A packet size of 0 gives a
    // limit of 0 instead of a division by zero.
    maxPacketsPerBlock = packetSize > 0
                             ? static_cast<std::int16_t>(static_cast<std::int32_t>(PatternEntries) / packetSize)
                             : 0;
    scrollNumPackets_Change(packetsValue);
}

// Clamps to the limit set by comboArrayType_Click, which calls this after changing the packet size
// so that the count and the block size label follow. Three packets of 52 bytes show a block size
// of 156.
void PingTestEngine::scrollNumPackets_Change(std::int32_t value)
{
    packetsPerBlock = static_cast<std::int16_t>(std::clamp<std::int32_t>(value, 0, maxPacketsPerBlock));
    labels.numPackets = Convert::CStr(packetsPerBlock);
    labels.blockSize = Convert::CStr(static_cast<std::int32_t>(packetsPerBlock) * packetSize);
    Refresh();
}

void PingTestEngine::scrollBlockDelay_Change(std::int32_t value)
{
    // One step is 125 ms, so 8 gives 1000 ms and a label starting with 1.000. StartTest reads the
    // delay in seconds back from that label text, so the text must keep beginning with the number.
    blockDelayMs = value * 125;
    labels.blockDelay = Convert::FormatNumber(value * 0.125, "0.000 S");
    Refresh();
}

// ---- Patterns and statistics --------------------------------------------------------------------

void PingTestEngine::MakePattern(PingDataType type)
{
    if (patternData.size() < PatternEntries)
        patternData.assign(PatternEntries, 0);
    // Writes whole copies only. The recorded length is 0 before the first copy, so that one is
    // written without a check for room; later copies are written only while they fit. Bytes after
    // the last copy keep their earlier content.
    auto repeat = [this](std::string_view pattern, std::int16_t& recordedLength) {
        std::size_t write = 0;
        recordedLength = 0;
        while (write + static_cast<std::size_t>(recordedLength) <= PatternEntries - 1) {
            for (const char c : pattern)
                patternData[write++] = static_cast<std::uint8_t>(c);
            recordedLength = static_cast<std::int16_t>(pattern.size());
        }
    };
    switch (type) {
    case PingDataType::BinaryPattern:
        // The byte values run 0x00, 0x11, ... 0xFF and repeat every 16 bytes, which matches the
        // packet size of 16.
        for (std::size_t i = 0; i < PatternEntries; ++i)
            patternData[i] = static_cast<std::uint8_t>((i % 16) * 0x11);
        break;
    // Nothing to prepare: SendEchoBlock draws new random data for each block.
    case PingDataType::RandomBinary:
        break;
    case PingDataType::AsciiPattern:
        repeat(AsciiPattern, asciiPatternLength);
        break;
    case PingDataType::AsciiNumberPattern:
        repeat(NumberPattern(), numberPatternLength);
        break;
    }
}

void PingTestEngine::ShowStatistics(bool yieldAfter)
{
    auto ms = [](double seconds) {
        // 2147483647 is the minimum time's start value from ResetStatistics, so it is shown as 0
        // until a reply has been timed. Other values go from seconds to milliseconds: 0.0125
        // becomes 12.50.
        return Convert::FormatNumber(seconds == 2147483647.0 ? 0.0 : seconds * 1000.0, "0.00");
    };
    labels.minTime = ms(pingStats.minTime);
    labels.maxTime = ms(pingStats.maxTime);
    labels.avgTime = ms(pingStats.avgTime);
    labels.blocksTxed = Convert::CStr(pingStats.blocksSent);
    labels.blocksRxed = Convert::CStr(pingStats.blocksReceived);
    const double quality = pingStats.blocksSent == 0
                               ? 0.0
                               : static_cast<double>(pingStats.blocksReceived) /
                                     static_cast<double>(pingStats.blocksSent);
    labels.pingQuality = Convert::FormatNumber(quality, "0.000 %");
    Refresh();
    // Pending events may run here, including a stop or an unload, so a caller that asks for the
    // yield must check its state again afterwards.
    if (yieldAfter)
        Platform::DoEvents();
}

void PingTestEngine::ResetStatistics()
{
    pingStats.blocksSent = 0;
    pingStats.blocksReceived = 0;
    pingStats.maxTime = 0;
    pingStats.totalTime = 0;
    pingStats.avgTime = 0;
    // Starts high so that the first reply's time replaces it in std::min.
    pingStats.minTime = 2147483647.0;
    ShowStatistics(false);
}

void PingTestEngine::ShowLinkAddresses(const std::string& localAddress,
                                       const std::string& remoteAddressText)
{
    labels.caption = baseCaption + localAddress + " -> " + remoteAddressText;
    Refresh();
}

// ---- The test ------------------------------------------------------------------------------------

void PingTestEngine::StartTest()
{
    if (!loaded_)
        return;
    // A start that comes during a run or while the window is inactive is only remembered;
    // FinishStop carries it out when the run ends. A run that is still waiting for its last reply
    // may be replaced at once.
    if (!((testState == PingTestState::Idle || testState == PingTestState::Stopping) &&
          host_.IsActive())) {
        startPending = true;
        return;
    }
    {
        const Platform::ScopedBusyPointer busy;
        Link().SetIcmpHostName(host_.RemoteAddressField());
    }
    ShowLinkAddresses(Link().GetIcmpLocalAddr(), Link().GetIcmpHostAddr());
    ResetStatistics();
    pingStats.peerAddrText = Link().GetIcmpPeerAddr();
    // 0 means the peer is not yet known; SendEchoBlock fills it in after the first request.
    pingStats.peerAddr = 0;
    pingStats.blockDelaySeconds = Convert::Val(labels.blockDelay);
    // The buffer may still hold another type's pattern or the random bytes of an earlier run.
    MakePattern(dataType);
    host_.EnableSettings(false);
    blocksToSend = host_.BlocksToSendField();
    // The time-out is never shorter than the block delay, so a lost reply cannot make blocks
    // follow each other faster than the operator chose.
    replyTimeoutMs = blockDelayMs > MinReplyTimeoutMs ? blockDelayMs : MinReplyTimeoutMs;
    blockDelayTimerMs = blockDelayMs > 0 ? blockDelayMs : 0;
    testState = PingTestState::Running;
    SendEchoBlock();
    startPending = false;
}

// Without waiting, the run ends here. With waiting, only the state changes: timerResponse keeps
// running, and either the outstanding reply or the time-out calls FinishStop. A block delay timer
// left running does no harm, as its handler does nothing when Idle.
void PingTestEngine::StopTest(bool waitForReply)
{
    host_.EnableSettings(true);
    if (!waitForReply) {
        timerResponse.stop();
        FinishStop();
    } else if (testState != PingTestState::Idle) {
        testState = PingTestState::Stopping;
    }
}

void PingTestEngine::FinishStop()
{
    // The state must be Idle before StartTest is called, or it would not start. The flag is
    // cleared first because StartTest sets it again if the window is inactive.
    testState = PingTestState::Idle;
    if (startPending) {
        startPending = false;
        StartTest();
    }
}

// Stops the timer before changing it, so each block gets a full delay. The check for 0 matters
// because Qt fires a started timer with interval 0 on every pass of the event loop.
void PingTestEngine::StartBlockDelayTimer()
{
    timerTestTx.stop();
    timerTestTx.setInterval(blockDelayTimerMs);
    // An interval of 0 never fires: without a delay the replies pace the blocks.
    if (blockDelayTimerMs > 0)
        timerTestTx.start();
}

void PingTestEngine::SendEchoBlock()
{
    // This yields to pending events, so the loaded and state checks below must come after it.
    ShowStatistics(true);
    if (!loaded_)
        return;
    const std::int32_t n = static_cast<std::int32_t>(packetsPerBlock) * packetSize;
    if (testState == PingTestState::Idle || testState == PingTestState::Stopping)
        return;
    if (pingStats.blocksSent >= CounterLimit) {
        StopTest(false);
        return;
    }
    // Checked before sending: with 3 blocks wanted, the fourth call finds blocksSent at 3 and
    // stops. A value of 0 or less sets no such limit, leaving only CounterLimit.
    if (blocksToSend > 0 && static_cast<double>(pingStats.blocksSent) >= blocksToSend) {
        StopTest(false);
        return;
    }
    if (!host_.IsActive()) {
        // While the window is inactive nothing is sent. timerResponse becomes a poll, and its
        // handler calls this method again once the window is active.
        testState = PingTestState::Paused;
        timerResponse.stop();
        timerResponse.setInterval(PausedPollMs);
        timerResponse.start();
    } else {
        const auto dataLength = static_cast<std::size_t>(std::clamp<std::int32_t>(
            n, 0, static_cast<std::int32_t>(PatternEntries)));
        // Wraps from 65535 to 0 to stay within the two bytes of the sequence field.
        sequenceNumber = (sequenceNumber + 1) % 65536;
        if (message_.size() < MessageBufferSize)
            message_.assign(MessageBufferSize, 0);
        // Echo request header: type 8, code 0, checksum, identifier, sequence number, with the
        // data from byte 8. The checksum bytes are zeroed because ComputeChecksum runs over them
        // before the result is put at offset 2.
        message_[0] = 8;
        message_[1] = 0;
        message_[2] = 0;
        message_[3] = 0;
        General::PutWord(message_, EchoIdentifier, 4);
        General::PutWord(message_, sequenceNumber, 6);
        if (patternData.size() < PatternEntries)
            patternData.assign(PatternEntries, 0);
        if (dataType == PingDataType::RandomBinary) {
            std::uniform_real_distribution<double> fraction(0.0, 1.0);
            // The fraction lies from 0 up to but not including 1, so the bytes run from 1 to 255
            // and zero does not occur: 0.5 gives floor(128.5) = 128.
            for (std::size_t i = 0; i < dataLength; ++i)
                patternData[i] = static_cast<std::uint8_t>(std::floor(fraction(random_) * 255.0 + 1.0));
        }
        std::copy_n(patternData.begin(), dataLength, message_.begin() + 8);
        const auto length = static_cast<std::int32_t>(dataLength + 8);
        General::PutWord(message_, ComputeChecksum(message_, length), 2);
        const std::string address = host_.RemoteAddressField();
        if (address != Link().GetIcmpHostName() && address != Link().GetIcmpHostAddr())
            Link().SetIcmpHostName(address);
        // Set before the send, so that a StopTest(false) made during the call, as from
        // IcmpLastError, shows as Idle below and the block is neither counted nor timed.
        testState = PingTestState::Running;
        Link().SendBufIcmp(message_, length);
        if (testState != PingTestState::Idle) {
            if (pingStats.peerAddr == 0) {
                // The peer of an echo request is the host it went to. The socket reports the
                // sender of the last datagram received as its peer, which after the first
                // request is nobody yet (or the previous target), so the address the request
                // was sent to is taken, and the socket's peer only when that is unknown.
                pingStats.peerAddrText = Link().GetIcmpHostAddr();
                if (pingStats.peerAddrText.empty())
                    pingStats.peerAddrText = Link().GetIcmpPeerAddr();
                if (pingStats.peerAddrText.empty()) {
                    pingStats.peerAddrText = "0.0.0.0";
                    // Not 0, so the lookup is not repeated for each block.
                    pingStats.peerAddr = -1;
                } else {
                    pingStats.peerAddr = AddressOf(pingStats.peerAddrText);
                }
                ShowLinkAddresses(Link().GetIcmpLocalAddr(), pingStats.peerAddrText);
            }
            ++pingStats.blocksSent;
            labels.blocksTxed = Convert::CStr(pingStats.blocksSent);
            Refresh();
            timerResponse.stop();
            timerResponse.setInterval(replyTimeoutMs);
            timerResponse.start();
            sendTime = SystemTimer();
        }
    }
    // Cleared for the new block, so timerTestTx_Timer does not take the previous reply as this
    // one's.
    replyReceived = false;
    StartBlockDelayTimer();
}

void PingTestEngine::CheckEchoReply(const std::string& rxStr, const std::string& tmpPeerAddrStr)
{
    // Taken first, so that the checks below do not add to the measured time.
    const double rxTime = SystemTimer();
    if (rxStr.empty())
        return;
    // The ICMP message follows the IPv4 header, whose length the header states (20 bytes
    // without options).
    const std::size_t headerLength =
        std::max<std::size_t>(20, (static_cast<unsigned char>(rxStr[0]) & 0x0F) * 4u);
    // A reply without data is never taken.
    if (rxStr.size() <= headerLength + 8)
        return;
    if (AddressOf(tmpPeerAddrStr) != pingStats.peerAddr)
        return;
    if (testState != PingTestState::Running && testState != PingTestState::Stopping)
        return;
    auto byteAt = [&](std::size_t offset) {
        return static_cast<std::int32_t>(static_cast<unsigned char>(rxStr[headerLength + offset]));
    };
    // Only echo replies are taken: on a loopback raw socket the program's own requests
    // (type 8) arrive as well and are left aside here.
    const bool accepted = byteAt(0) == 0 && byteAt(1) == 0 &&
                          byteAt(4) * 256 + byteAt(5) == EchoIdentifier &&
                          byteAt(6) * 256 + byteAt(7) == sequenceNumber;
    // The sequence number must be that of the latest block, so a reply to an earlier one that
    // comes after its time-out is dropped and counts as lost.
    if (accepted)
        RecordEchoReply(rxTime);
}

void PingTestEngine::RecordEchoReply(double rxTime)
{
    double t = rxTime - static_cast<double>(sendTime);
    // Corrects a block that crosses midnight: sent at 86399.5 and received at 0.25 gives -86399.25
    // + 86400 = 0.75 s.
    if (t < 0)
        t += 86400.0;
    if (pingStats.blocksSent > 0) {
        ++pingStats.blocksReceived;
        pingStats.totalTime += t;
        pingStats.maxTime = std::max(pingStats.maxTime, t);
        pingStats.minTime = std::min(pingStats.minTime, t);
        pingStats.avgTime = pingStats.totalTime / static_cast<double>(pingStats.blocksReceived);
        replyReceived = true;
        ShowStatistics(false);
    }
    // If the reply took at least the block delay, the next block goes out at once, which is always
    // so with a delay of 0. With a delay of 1 s and a reply after 0.2 s, replyReceived is set and
    // timerTestTx sends it instead.
    if (testState == PingTestState::Stopping)
        FinishStop();
    else if (t >= pingStats.blockDelaySeconds)
        SendEchoBlock();
}

// In Running this is the time-out: the block stays counted as sent without a reply, and the next
// one goes out. In Paused it resumes the run.
void PingTestEngine::timerResponse_Timer()
{
    if (!loaded_) {
        timerResponse.stop();
        return;
    }
    // Returning before the stop leaves the timer repeating, so the step is only put off until the
    // window is active.
    if (!host_.IsActive())
        return;
    timerResponse.stop();
    switch (testState) {
    case PingTestState::Stopping:
        FinishStop();
        break;
    case PingTestState::Paused:
    case PingTestState::Running:
        SendEchoBlock();
        break;
    case PingTestState::Idle:
        break;
    }
}

void PingTestEngine::timerTestTx_Timer()
{
    if (!loaded_) {
        timerTestTx.stop();
        return;
    }
    if (!host_.IsActive())
        return;
    timerTestTx.stop();
    switch (testState) {
    case PingTestState::Stopping:
        FinishStop();
        break;
    case PingTestState::Paused:
    case PingTestState::Running:
        // The delay has passed. Without a reply the timer starts again, and the next block is left
        // to a late reply or to timerResponse.
        if (replyReceived)
            SendEchoBlock();
        else
            StartBlockDelayTimer();
        break;
    case PingTestState::Idle:
        break;
    }
}

// ---- Link callbacks -----------------------------------------------------------------------------------

void PingTestEngine::RxIcmpData(std::string& rxStr, std::string tmpPeerAddrStr,
                                std::int16_t /*tmpPeerPort*/)
{
    if (loaded_)
        CheckEchoReply(rxStr, tmpPeerAddrStr);
}

// Any reported error ends the run without waiting for an outstanding reply.
void PingTestEngine::IcmpLastError(std::int16_t& /*errCode*/, std::string& /*errStr*/)
{
    StopTest(false);
}

// ---- Report ---------------------------------------------------------------------------------------------

std::string PingTestEngine::ReportRow(const std::string& remoteAddressText,
                                      const std::string& timeStamp) const
{
    using LinkTests::RightAlign;
    // The address is cut to its 18-character column. The last two characters of the quality text,
    // the space and the per-cent sign, are dropped, so 75.000 % is written as 75.000. The column
    // widths add up to 132.
    return RightAlign(remoteAddressText.substr(0, 18), 18) + RightAlign(labels.blockSize, 13) +
           RightAlign(labels.minTime, 13) + RightAlign(labels.maxTime, 13) +
           RightAlign(labels.avgTime, 13) + RightAlign(labels.blocksTxed, 13) +
           RightAlign(labels.blocksRxed, 13) +
           RightAlign(LinkTests::DropLast(labels.pingQuality, 2), 13) + RightAlign(timeStamp, 23);
}

void PingTestEngine::buttonSave_Click(const std::string& remoteAddressText)
{
    if (!(Convert::Val(labels.blocksTxed) > 0))
        return;
    const std::string title = "Save Ping Test File As";
    const std::optional<std::string> path = ReportFile::ChooseFile(title, pingTestFile);
    if (!path)
        return;
    // Kept even if the mode question is then cancelled, so the next save offers this path.
    pingTestFile = *path;
    const std::optional<ReportFile::Mode> mode = ReportFile::AskMode(*path, title);
    if (!mode)
        return;
    ReportFile::WriteLines(*path, *mode, {ReportHeader},
                           {ReportRow(remoteAddressText, LinkTests::ReportTimeStamp())});
}
