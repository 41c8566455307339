/*
 * Sends arrays of patterned or random packets over the primary or secondary link until the wanted
 * number is reached or the test is stopped. buttonStart_Click prepares the buffer and sends the
 * first array. Each later one needs the link's TxComplete and, when a delay is set, a tick of
 * timerTx as well; whichever comes last calls SendNextArray. Load has to come first, since it
 * registers the engine for the link's notices and buttonStart_Click refuses to run without it.
 */
#include "linktests/arraytestengine.h"

#include "foundation/convert.h"
#include "foundation/modes.h"
#include "link/classcomm.h"
#include "platform/clock.h"
#include "link/linkhold.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>

namespace {

void ReadInt16(const std::string& file, const std::string& section, const char* key,
               std::int16_t& member)
{
    // A text that is not a valid Int16 leaves the member as it was; its present value also goes
    // along as the default.
    if (const auto value = Convert::ParseInt16(General::ReadIni(file, section, key, member)))
        member = *value;
}

// A settings text as a Boolean: "True" or "False" in any letter case, or a number (not 0 is
// True); std::nullopt for anything else.
std::optional<bool> ParseBoolean(std::string_view text)
{
    std::string lower;
    for (const char c : text) {
        // Spaces are dropped wherever they stand, while the number parse below gets the text
        // unchanged.
        if (c != ' ')
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    if (const auto number = Convert::ParseNumber(text))
        return *number != 0;
    return std::nullopt;
}

// One line of an ASCII pattern: the packet number's place, the body, CR LF.
std::string PatternLine(ArrayDataType type)
{
    std::string line = "000 ";
    if (type == ArrayDataType::AsciiPattern) {
        for (char c = 'A'; c <= 'Z'; ++c)
            line += c;
        for (char c = 'a'; c <= 'z'; ++c)
            line += c;
    } else {
        for (const char digit : std::string_view("0123456789ABCDEF")) {
            line += digit;
            line += digit;
            line += ' ';
        }
    }
    line += "\r\n";
    return line;
}

} // namespace

ArrayTestEngine::ArrayTestEngine(ArrayTestHost& host)
    : host_(host)
{
    timerActive.setInterval(ActivePollMs);
    // Each timer is its own context object, so the connection ends with the timer.
    QObject::connect(&timerTx, &QTimer::timeout, &timerTx, ComGen::ActingFor(this, [this] { timerTx_Timer(); }));
    QObject::connect(&timerActive, &QTimer::timeout, &timerActive, ComGen::ActingFor(this, [this] { timerActive_Timer(); }));
}

ArrayTestEngine::~ArrayTestEngine() = default;

classComm& ArrayTestEngine::SelectedLink() const
{
    return useSecondary ? ComGen::SecondaryComm() : ComGen::PrimaryComm();
}

// ---- Life of the window ----------------------------------------------------------------------

void ArrayTestEngine::Load()
{
    loaded_ = true;
    running = false;
    useSecondary = false;
    // secondaryPort is the stored setting and useSecondary the choice in force; Unload copies the
    // second back into the first.
    if (secondaryPort) {
        optionSecondaryCom_Click();
    } else {
        ComGen::PrimaryComm().RegisterForTxComplete(this, false);
        ComGen::PrimaryComm().RegisterForCtsTimeout(this, false);
    }
    buffer_.assign(BufferSize, 0);
    // Both patterns are built here for their line lengths, which comboArrayType_Click needs. The
    // bytes do not matter yet, as buttonStart_Click builds the chosen pattern again.
    BuildArrayPattern(ArrayDataType::AsciiPattern);
    BuildArrayPattern(ArrayDataType::AsciiNumberPattern);
    packetsSent = 0;
    labels = ArrayTestLabels{};
    random_.seed(static_cast<std::mt19937::result_type>(
        std::llround(Platform::SecondsSinceMidnight() * 1000.0)));
    Refresh();
}

void ArrayTestEngine::Unload()
{
    // With running false, a TxComplete that still arrives sends nothing more.
    running = false;
    timerTx.stop();
    timerActive.stop();
    secondaryPort = useSecondary;
    ComGen::PrimaryComm().DeRegisterForAll(this);
    ComGen::SecondaryComm().DeRegisterForAll(this);
    loaded_ = false;
    buffer_.clear();
    buffer_.shrink_to_fit();
}

void ArrayTestEngine::Form_Activate()
{
    classComm& link = SelectedLink();
    link.RestoreHandshaking();
    link.RestoreSettings(false);
    // Restarting gives a delay in progress its full length again, counted from the activation.
    if (timerTx.isActive()) {
        timerTx.stop();
        timerTx.start();
    }
}

void ArrayTestEngine::RestoreFormParameters(const std::string& fileName,
                                            const std::string& sectionName)
{
    ReadInt16(fileName, sectionName, "Data Type", dataTypeIndex);
    if (const auto value =
            Convert::ParseInt32(General::ReadIni(fileName, sectionName, "Packets", packetsSetting)))
        packetsSetting = *value;
    ReadInt16(fileName, sectionName, "Number of Packets", numberOfPackets);
    ReadInt16(fileName, sectionName, "Packet Delay", packetDelay);
    if (const auto value =
            ParseBoolean(General::ReadIni(fileName, sectionName, "Secondary Port", secondaryPort)))
        secondaryPort = *value;
}

void ArrayTestEngine::SaveFormParameters(const std::string& fileName,
                                         const std::string& sectionName)
{
    General::WriteIni(fileName, sectionName, "Data Type", dataTypeIndex);
    General::WriteIni(fileName, sectionName, "Packets", packetsSetting);
    General::WriteIni(fileName, sectionName, "Number of Packets", numberOfPackets);
    General::WriteIni(fileName, sectionName, "Packet Delay", packetDelay);
    General::WriteIni(fileName, sectionName, "Secondary Port", secondaryPort);
}

// ---- Controls -----------------------------------------------------------------------------------

void ArrayTestEngine::comboArrayType_Click(ArrayDataType type, std::int32_t packetsValue)
{
    arrayType = type;
    switch (type) {
    case ArrayDataType::AsciiPattern:
        packetSize = asciiLineLength;
        break;
    case ArrayDataType::AsciiNumberPattern:
        packetSize = numberLineLength;
        break;
    default:
        // Both binary types use 16, the period of the pattern that BuildArrayPattern writes.
        packetSize = 16;
        break;
    }
    labels.packetSize = Convert::CStr(packetSize);
    // Only whole packets count, and the test for 0 avoids a division by zero.
    maxPacketsPerArray =
        packetSize > 0 ? static_cast<std::int32_t>(BufferSize) / packetSize : 0;
    // Applied again because the new packet size may have lowered the maximum.
    scrollNumPackets_Change(packetsValue);
}

void ArrayTestEngine::scrollNumPackets_Change(std::int32_t value)
{
    packetsPerArray = std::min(value, maxPacketsPerArray);
    labels.numPackets = Convert::CStr(packetsPerArray);
    Refresh();
}

void ArrayTestEngine::scrollPacketDelay_Change(std::int32_t value)
{
    // One step is a quarter of a second: 6 stands for 1.5 seconds, and buttonStart_Click turns the
    // same 6 into 1500 ms.
    labels.packetDelay = Convert::FormatNumber(value * 0.25, "0.00 S");
    Refresh();
}

void ArrayTestEngine::optionPrimaryCom_Click()
{
    useSecondary = false;
    // The other link is let go, so that its completions cannot set arraySent for an array it did
    // not carry.
    ComGen::SecondaryComm().DeRegisterForAll(this);
    ComGen::PrimaryComm().RegisterForTxComplete(this, false);
    ComGen::PrimaryComm().RegisterForCtsTimeout(this, false);
}

void ArrayTestEngine::optionSecondaryCom_Click()
{
    useSecondary = true;
    ComGen::PrimaryComm().DeRegisterForAll(this);
    ComGen::SecondaryComm().RegisterForTxComplete(this, false);
    ComGen::SecondaryComm().RegisterForCtsTimeout(this, false);
}

// ---- The test --------------------------------------------------------------------------------

void ArrayTestEngine::buttonStart_Click(double numberField, std::int32_t delayValue)
{
    if (!loaded_ || running || !ComGen::JobMayStart(*this, SelectedLink()))
        return;
    running = true;
    delay = Convert::CLng(delayValue * 0.25 * 1000.0).value_or(0);
    timerTx.setInterval(std::max(delay, 0));
    // A field that does not convert counts as 0, and 0 or less sets no target: the test then runs
    // until it is stopped or the counter reaches CounterLimit.
    numberToSend = Convert::CLng(numberField).value_or(0);
    host_.EnableSettings(false);
    packetsSent = 0;
    // An earlier run may have left its packet numbers, random bytes or another pattern in the
    // buffer.
    BuildArrayPattern(arrayType);
    SendNextArray();
    // running is tested again because the test may have ended during SendNextArray, and an ended
    // test must not get a ticking timer.
    if (delay != 0 && running)
        timerTx.start();
}

void ArrayTestEngine::SendNextArray()
{
    if (!running)
        return;
    // Nothing is sent or counted while paused or inactive; timerActive runs until a later call
    // gets past these checks.
    if (host_.PauseChecked() || !host_.IsActive()) {
        timerActive.start();
        return;
    }
    // The target is checked between arrays only, so the last array can pass it: 10 wanted with 4
    // packets per array sends 12.
    if (packetsSent == CounterLimit || (numberToSend > 0 && packetsSent >= numberToSend)) {
        buttonStop_Click();
        return;
    }
    timerActive.stop();
    // Both flags are cleared before SendBuffer, so a completion reported during that call is not
    // lost.
    arraySent = false;
    delayElapsed = false;
    const std::int32_t length =
        std::clamp(packetSize * packetsPerArray, 0, static_cast<std::int32_t>(BufferSize));
    if (buffer_.size() < BufferSize)
        buffer_.assign(BufferSize, 0);
    // Stops at CounterLimit instead of overflowing; the next call then ends the test.
    auto count = [this] {
        if (packetsSent < CounterLimit)
            ++packetsSent;
    };
    auto put = [this](std::int64_t index, std::int32_t value) {
        if (index >= 0 && index < static_cast<std::int64_t>(buffer_.size()))
            buffer_[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value & 0xFF);
    };
    switch (arrayType) {
    case ArrayDataType::AsciiPattern:
    case ArrayDataType::AsciiNumberPattern:
        for (std::int32_t i = 0; i < packetsPerArray; ++i) {
            // The three places show the count modulo 1000: packet 1234 gives 234 and the digits 2,
            // 3 and 4. The first packet is 000.
            const std::int32_t number = packetsSent % 1000;
            const std::int64_t at = static_cast<std::int64_t>(i) * packetSize;
            put(at, '0' + number / 100);
            put(at + 1, '0' + number / 10 % 10);
            put(at + 2, '0' + number % 10);
            count();
        }
        break;
    case ArrayDataType::BinaryPattern:
        for (std::int32_t i = 0; i < packetsPerArray; ++i) {
            // Only the first byte of each packet changes, going from 255 back to 0; the other 15
            // keep the pattern.
            put(static_cast<std::int64_t>(i) * packetSize, packetsSent & 0xFF);
            count();
        }
        break;
    case ArrayDataType::RandomBinary: {
        std::uniform_real_distribution<double> fraction(0.0, 1.0);
        // The fraction lies from 0 up to but not including 1, which gives bytes 1 to 255; 0.5
        // gives 128.
        for (std::int32_t i = 0; i < length; ++i)
            put(i, static_cast<std::int32_t>(std::floor(fraction(random_) * 255.0 + 1.0)));
        // Random packets carry no number, so they are only counted.
        for (std::int32_t i = 0; i < packetsPerArray; ++i)
            count();
        break;
    }
    }
    labels.packetsTxed = Convert::CStr(packetsSent);
    Refresh();
    if (EngineerMode && host_.DribbleBitChecked())
        host_.MarkDribbleBit("\r\n\r\n");
    arrayLength_ = length;
    classComm& link = SelectedLink();
    link.SendBuffer(buffer_, length, link.txModeValue);
}

void ArrayTestEngine::StopArrayTest()
{
    // A second stop does nothing. An array already handed to the link is not recalled, and its
    // TxComplete then finds running false.
    if (!running)
        return;
    running = false;
    host_.EnableSettings(true);
    timerTx.stop();
    timerActive.stop();
}

void ArrayTestEngine::BuildArrayPattern(ArrayDataType type)
{
    if (buffer_.size() < BufferSize)
        buffer_.assign(BufferSize, 0);
    switch (type) {
    case ArrayDataType::AsciiPattern:
    case ArrayDataType::AsciiNumberPattern: {
        const std::string line = PatternLine(type);
        std::size_t position = 0;
        // Only whole lines are copied, the first without a test and each further one while it ends
        // by BufferSize - 1. The bytes behind the last line keep their content.
        do {
            std::copy(line.begin(), line.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(position));
            position += line.size();
        } while (position + line.size() <= BufferSize - 1);
        (type == ArrayDataType::AsciiPattern ? asciiLineLength : numberLineLength) =
            static_cast<std::int32_t>(line.size());
        break;
    }
    case ArrayDataType::BinaryPattern:
        // Each group of 16 runs 0x00, 0x11, 0x22 and so on up to 15 * 0x11 = 0xFF.
        for (std::size_t i = 0; i < BufferSize; ++i)
            buffer_[i] = static_cast<std::uint8_t>((i % 16) * 0x11);
        break;
    // SendNextArray draws fresh bytes for each array, so there is nothing to prepare.
    case ArrayDataType::RandomBinary:
        break;
    }
}

void ArrayTestEngine::timerTx_Timer()
{
    // A tick that comes before the array is out only leaves this flag, and TxComplete then sends
    // at once.
    delayElapsed = true;
    if (arraySent)
        SendNextArray();
}

void ArrayTestEngine::TxComplete()
{
    arraySent = true;
    if (!running)
        return;
    // With delay 0 buttonStart_Click does not start timerTx, so the completion alone drives the
    // test. Otherwise the tick must have come first; if not, timerTx_Timer sends the next array.
    if (delay == 0 || delayElapsed) {
        SendNextArray();
        Platform::DoEvents();
    }
}
