/*
 * Plays simulated modems that answer commands and send reports built from stepping value ranges,
 * with all output going through host_. RxQspData looks up an entry, Respond checks its address and
 * tries AnswerExact before AnswerContains, and replies leave through SendSimReply, which also
 * counts them. PacketTick sends the unrequested reports. TxComplete has to follow a finished
 * transmission, since it sends the outstanding parts of replies and keeps online mode going at
 * zero delay. Replies and reports share the ranges, so a query can move the values the next report
 * shows.
 */
#include "diagnostics/simresponder.h"

#include "diagnostics/levelconv.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "modem/globalx.h"
#include "params/deckblocks.h"
#include "params/devicelists.h"
#include "radio/imageradio.h"

#include <cmath>

namespace Diagnostics {

namespace {

// Plain mode is used for the text report alone; frames and single control characters go out in the
// Qsp mode.
constexpr std::int32_t kTxModePlain = 1;
constexpr std::int32_t kTxModeQsp = 8;
constexpr std::int16_t kAckChar = 6;
constexpr std::int16_t kEnqChar = 5;
// The largest unsigned 32-bit number, which a double holds exactly.
constexpr double kMaxPackets = 4294967295.0;
// Steps before a wave's phase returns to 0: 96 heard-sync replies of 16 values, or 48 spectrum
// replies of 32.
constexpr double kPhaseCycle = 1536.0;
// The circle constant the modem's test signals use.
constexpr double kPi = 3.141592;

std::string Fmt(double value, std::string_view pattern)
{
    return Convert::FormatNumber(value, pattern);
}

// The unit number of a reply, at least three digits.
std::string UnitText(float unit)
{
    return Fmt(unit, "000");
}

// The text's last four characters (all of a shorter text).
std::string_view LastFour(std::string_view text)
{
    return text.size() > 4 ? text.substr(text.size() - 4) : text;
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> parts)
{
    for (std::string_view part : parts) {
        if (Contains(text, part))
            return true;
    }
    return false;
}

// A byte of a binary report; values outside 0..255 are limited to it.
char ReportByte(int value)
{
    // The clamp must come before the narrowing cast, so that 300 becomes 255 instead of wrapping
    // to 44.
    return static_cast<char>(static_cast<unsigned char>(Convert::Clamp(value, 0, 255)));
}

// A unit address carried in a double as the frame builder takes it (-1: no letters).
std::int64_t FrameAddress(double address)
{
    const auto value = Convert::CLngLng(address);
    return value && *value >= 0 && *value <= 4294967295LL ? *value : -1;
}

} // namespace

DiagSimResponder::DiagSimResponder(DiagSimHost& host) : host_(host) {}

// Returns pointers to the members themselves, so stepping or resetting through them changes the
// live state. A range has to be listed here to take part in StepSimValues and ResetSimState.
std::array<SimValueRange*, 10> DiagSimResponder::Ranges()
{
    return {&remoteIdRange, &rssiRange,  &remRssiRange, &tempRange,   &battRange,
            &peakRange,     &ext1Range,  &ext2Range,    &fwdPwrRange, &revPwrRange};
}

// ---------------------------------------------------------------------------------------
// Receiving a command
// ---------------------------------------------------------------------------------------

void DiagSimResponder::RxQspData(std::int16_t rxQspIndex)
{
    if (host_.PauseValue() == 1 || simMode == SimStopped)
        return;
    if (const QspRxEntry* entry = FindQspRxEntry(rxQspIndex))
        Respond(*entry);
}

void DiagSimResponder::Respond(const QspRxEntry& entry)
{
    // A pause value of 1 silences replies, whereas PacketTick holds back for any value but 0.
    if (host_.PauseValue() == 1 || simMode == SimStopped)
        return;
    // The command ends at the first carriage return; without one, find gives npos and substr takes
    // the whole data.
    const std::string text = entry.data.substr(0, entry.data.find('\r'));
    if (entry.func == QspAck)
        return;

    const double address = static_cast<double>(entry.id);
    // An address that is not simulated gives -1 and the command goes unanswered.
    const float unit = SimulatedUnit(address);
    if (unit == -1.0f)
        return;
    // An empty command asks for the banner, but only when it arrives with the text function.
    if (text.empty()) {
        if (entry.func == QspFuncText)
            SendSimReply(BannerReply(unit), QspFuncText, 0);
        return;
    }
    // Exact commands go first because the looser search would claim some of them: "GETHEARDSYNC W"
    // also contains "GETHEARDSYNC ". A text neither method knows gets no reply.
    if (!AnswerExact(text, unit, address))
        AnswerContains(text, unit, address);
}

// Address 0 stands for the master; the master's own ID and the remote range, both ends included,
// answer as themselves. With a range of 2 to 9, address 5 gives 5, and 10 gives -1 unless it is
// the master.
float DiagSimResponder::SimulatedUnit(double address) const
{
    if (address == 0.0)
        return masterId;
    if (address == masterId ||
        (address >= remoteIdRange.startValue && address <= remoteIdRange.endValue))
        return static_cast<float>(address);
    return -1.0f;
}

// Returns true for every command it recognises, even if no reply goes out, as for DIAG outside
// offline mode; AnswerContains is then not tried. Queries that read a range send its current value
// first and step it afterwards, so the starting value is reported too.
bool DiagSimResponder::AnswerExact(const std::string& text, float unit, double address)
{
    const std::string u = UnitText(unit);
    const std::string ok = u + ":Ok";
    auto reply = [this](const std::string& t) { SendSimReply(t, QspFuncText, 0); };
    auto is = [&text](std::initializer_list<std::string_view> commands) {
        for (std::string_view command : commands) {
            if (text == command)
                return true;
        }
        return false;
    };

    if (text == "GETRev") {
        reply(u + ":" + Convert::CStr(simParms.Identity.boardRev));
    } else if (text == "LIST") {
        reply(ListReply(unit));
    } else if (text == "CWID") {
        reply(CwidReply(unit));
    } else if (text == "DECK00NOVPARD") {
        // Sends the first part only; the second waits for TxComplete.
        ReplyRadioDeck(address, false);
    } else if (text == "DEV00NOVPARD" || text == "DEV01NOVPARD") {
        reply(DeviceListReply(unit, text == "DEV00NOVPARD" ? 0 : 1));
    } else if (is({"DEV00SAVE", "DEV00NOVSAVE", "DEV01NOVSAVE", "DECK00NOVSAVE",
                   "DECK00NOVTABLESAVE", "NOVSAVE", "ADJUSTFLAT", "MODSET", "GAINRXSET", "CSSET",
                   "ADJUSTFRONT", "ADJTXFREQ", "VCORXSET", "VCOTXSET", "FRACRXSET", "FRACTXSET",
                   "TXOFF", "ONTP", "INITHEARDSYNC", "FACTORYDEFAULTS"})) {
        // These commands are acknowledged without changing simParms.
        reply(ok);
    } else if (text == "GETRawRSSI") {
        reply(u + ":Raw_RSSI: " + General::Hex2(rssiRange.value));
        StepRange(rssiRange);
    } else if (text == "GETRawTEMP") {
        reply(u + ":Raw_Temperature: " + General::Hex2(tempRange.value));
        StepRange(tempRange);
    } else if (text == "GETRawFWPOWER") {
        reply(u + ":Raw_Forward Power: " + General::Hex2(fwdPwrRange.value));
        StepRange(fwdPwrRange);
    } else if (text == "DIAG") {
        if (simMode == SimOffline)
            ReplyDiag(unit);
    } else if (text == "GETRSSI") {
        // The range holds the level without its sign: 85 is reported as -085.
        reply(u + ":RSSI: " + Fmt(-rssiRange.value, "000") + " Dbm");
        StepRange(rssiRange);
    } else if (text == "GETFWPOWER") {
        reply(u + ":Forward Power: " + Fmt(TenthsToValue(fwdPwrRange.value), "0.0 Watts"));
        StepRange(fwdPwrRange);
    } else if (text == "GETRVPOWER") {
        reply(u + ":Reverse Power: " + Fmt(TenthsToValue(revPwrRange.value), "0.0 Watts"));
        StepRange(revPwrRange);
    } else if (text == "LOCKSTATE") {
        // Successive queries alternate between 000 and 255.
        reply(u + ":Lock state: " + (lockToggle ? "000" : "255"));
        lockToggle = !lockToggle;
    } else if (text == "GETPEAK") {
        reply(u + ":Peak: " + Fmt(TenthsToVolts(peakRange.value), "00.0 Volts"));
        StepRange(peakRange);
    } else if (is({"EXT1S", "EXT1C", "EXT2S", "EXT2C"})) {
        reply(ok);
        // The last letter gives the state and the fourth character the line: EXT2S switches output
        // 2 on, EXT1C switches output 1 off.
        const bool on = text.back() == 'S';
        if (text[3] == '1')
            host_.SetExt1OutputOn(on);
        else
            host_.SetExt2OutputOn(on);
    } else if (text == "SPECTRUM") {
        SendSimReply(ok, unit == masterId ? QspFuncText : QspFuncLetterA, 0);
    } else if (text == "GETHEARDSYNC W") {
        reply(u + ":" + General::Hex4(heardSyncCounter));
        // The counter moves only in debug mode and wraps from 65535 to 0, so it fits four hex
        // digits.
        if (DebugMode)
            heardSyncCounter = (heardSyncCounter + 1) % 65536;
    } else if (is({"STATIONRESET", "XSTATIONRESET 00", "XSTATIONRESET 80"})) {
        ReplyStationReset();
    } else {
        return false;
    }
    return true;
}

// Searches for command words anywhere in the text, case-sensitively, and the first match wins. The
// order of the tests therefore matters: "COMMENT:MEM 0000" is acknowledged as a comment and never
// reaches the MEM branch. False means that nothing was sent.
bool DiagSimResponder::AnswerContains(const std::string& text, float unit, double address)
{
    const std::string u = UnitText(unit);
    auto reply = [this](const std::string& t) { SendSimReply(t, QspFuncText, 0); };

    if (ContainsAny(text, {"COMMENT:", "DEV00NOVSET ", "DEV01NOVSET ", "DECK00NOVSET 00:",
                           "DECK00NOVSET ", "DECK00NOVTABLESET ", "DEV00SET ", "TXON ",
                           "TJDECK00SET 00:", "TJDECK00SET 01:", "DECK00SET 00:", "DECK00SET 01:",
                           "ChannelRX ", "ChannelTX ", "INITZORUVUR "})) {
        reply(u + ":Ok");
    } else if (Contains(text, "CWID ")) {
        // The command is parsed into simParms.Cwid before the reply is built, because CwidReply
        // reads that same record.
        GlobalX::ParseCwidReply(simParms.Cwid, text);
        reply(CwidReply(unit));
    } else if (Contains(text, "DECK00NOVTABLEGET ")) {
        // The block number is taken from the last four characters and echoed ahead of 64 zero
        // digits, which stand for 32 bytes.
        const std::int32_t block = General::Hex4ToWord(LastFour(text));
        reply(u + ":Radio Deck 0 Table\r" + General::Hex4(block) + ":" + std::string(64, '0'));
    } else if (Contains(text, "LISTX ")) {
        // The acknowledgement and the binary report go out ahead of the list, and SendSimReply
        // then adds its own acknowledgement. Only the list reply is counted as a packet.
        SendAck();
        SendBinaryReport(address);
        reply(ListReply(unit));
    } else if (Contains(text, "GETHEARDSYNC ")) {
        std::string values = u + ":";
        for (int i = 0; i < 16; ++i) {
            // Each step is 10 degrees on a wave between 250 and 1750, so phase 9 gives about 1750,
            // or 06D6. The phase outlives the call, and the next reply carries the wave on.
            const double level = std::sin(heardSyncPhase * 10.0 * kPi / 180.0) * 750.0 + 1000.0;
            values += General::Hex4(Convert::CLng(level).value_or(0)) + " ";
            heardSyncPhase = std::fmod(heardSyncPhase + 1.0, kPhaseCycle);
        }
        reply(values);
    } else if (Contains(text, "GETSPECTRUM ")) {
        std::string values = u + ":";
        for (int i = 0; i < 32; ++i) {
            // Each step is 5 degrees on a wave between 55 and 125, which fits two hex digits;
            // phase 18 gives about 55.
            const double level = 90.0 - std::sin(spectrumPhase * 5.0 * kPi / 180.0) * 35.0;
            values += General::Hex2(Convert::CLng(level).value_or(0)) + " ";
            spectrumPhase = std::fmod(spectrumPhase + 1.0, kPhaseCycle);
        }
        reply(values);
    } else if (Contains(text, "MEM ")) {
        const std::int32_t memAddress = General::Hex4ToWord(LastFour(text));
        std::string values = u + ":" + General::Hex4(memAddress);
        // The sixteen bytes of one reply are equal; the next reply uses the following value, with
        // 0 after 255.
        for (int i = 0; i < 16; ++i)
            values += " " + General::Hex2(memByte);
        reply(values);
        memByte = static_cast<std::int16_t>((memByte + 1) % 256);
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Sending and counting
// ---------------------------------------------------------------------------------------

void DiagSimResponder::SendAck()
{
    host_.SendCharacter(kAckChar, kTxModeQsp);
}

void DiagSimResponder::SendSimReply(std::string_view text, std::int16_t function,
                                    std::int16_t port)
{
    // The port counts only on the secondary link; otherwise it is replaced by 0, including the -1
    // that ReplyStationReset passes.
    const std::int16_t framePort = host_.SecondaryLinkSelected() ? port : std::int16_t{0};
    SendAck();
    // The frame is built with masterId whichever unit answers, so a remote unit can be told apart
    // only by the number in the text.
    host_.SendString(host_.MessQsp(text, masterId, function, framePort), kTxModeQsp);
    CountPacket();
}

// Counts one packet and stops the simulation once packetsToSend is reached; a packetsToSend of 0
// leaves only the 32-bit limit. Since simMode may be SimStopped afterwards, code that goes on
// after a send has to test it again.
void DiagSimResponder::CountPacket()
{
    if (packetsTxed < kMaxPackets) {
        packetsTxed += 1.0;
        host_.ShowPacketsTxed(Convert::CStr(packetsTxed));
    }
    if ((packetsToSend > 0 && packetsTxed >= packetsToSend) || packetsTxed >= kMaxPackets) {
        host_.StopAction();
        simMode = SimStopped;
    }
}

// Moves a range up by one and back to its start after its end: 3 to 5 runs 3, 4, 5, 3. The test
// against 32767 keeps the increment from passing the 16-bit limit.
void DiagSimResponder::StepRange(SimValueRange& range)
{
    if (range.value < 32767)
        ++range.value;
    if (range.value > range.endValue)
        range.value = range.startValue;
}

void DiagSimResponder::StepSimValues()
{
    for (SimValueRange* range : Ranges())
        StepRange(*range);
    // Both counters run from 0 to 15 because the binary report gives each of them four bits.
    goodCount = static_cast<std::int16_t>(goodCount + 1 > 15 ? 0 : goodCount + 1);
    totalCount = static_cast<std::int16_t>(totalCount + 1 > 15 ? 0 : totalCount + 1);
}

void DiagSimResponder::PacketTick(double unitAddress)
{
    if (simMode == SimStopped)
        return;
    // While paused, or online in a window that is not active, nothing is sent, stepped or counted.
    // The timer is switched on so that a later tick can try again.
    if (host_.PauseValue() != 0 || (simMode == SimOnline && !host_.IsActiveChild())) {
        host_.SetActiveTimerEnabled(true);
        return;
    }
    switch (host_.ReportOption()) {
    case SimReportOption::OnlineStr:
        SendTextReport(unitAddress);
        break;
    case SimReportOption::OnlineQsp:
        SendBinaryReport(unitAddress);
        break;
    case SimReportOption::Offline:
        break;
    }
    // Stepping after the send lets the report carry the current values. Counting comes last
    // because it may stop the simulation.
    StepSimValues();
    CountPacket();
}

// Puts the values back to their starts, zeroes the counts and copies masterId into the parameter
// records, so that they agree with the ID used for replies. The range limits and simMode stay as
// they are.
void DiagSimResponder::ResetSimState()
{
    for (SimValueRange* range : Ranges())
        range->value = range->startValue;
    goodCount = 0;
    totalCount = 0;
    packetsTxed = 0.0;
    host_.ShowPacketsTxed("0");
    simParms.Identity.shortId = masterId;
    simParms.Dev0.OriginAddress = masterId;
}

// Carries on when a transmission has ended. Each step tests simMode afresh, because a packet sent
// by an earlier step may have reached the limit and stopped the simulation.
void DiagSimResponder::TxComplete(std::int16_t packetDelayMs)
{
    if (simMode == SimOnline && packetDelayMs == 0)
        PacketTick(0.0);
    if (simMode == SimOffline && pendingSpaceReplies > 0) {
        // Lowering the count before the send keeps a nested call from sending the same reply
        // twice.
        --pendingSpaceReplies;
        SendSimReply(" ", QspFuncText, 0);
    }
    if (simMode != SimStopped && pendingDeckParts > 0) {
        --pendingDeckParts;
        ReplyRadioDeck(deckReplyUnit, true);
    }
}

// ---------------------------------------------------------------------------------------
// Replies
// ---------------------------------------------------------------------------------------

void DiagSimResponder::ReplyRadioDeck(double unitAddress, bool secondPart)
{
    // The second part comes back here with the unit kept in deckReplyUnit and is checked again, so
    // it is dropped if that unit is no longer simulated.
    const float unit = SimulatedUnit(unitAddress);
    if (unit == -1.0f)
        return;
    ChannelRadioParms radio{};
    DidararIVSynthesizer::GetChannelRadioParms(radio, simParms, 0);
    General::ByteBuffer buffer(129, 0);
    if (!secondPart) {
        const std::int16_t n = DidararIVParms::BuildRadioInfoBytes(buffer, radio);
        SendSimReply(UnitText(unit) + ":Radio Deck  0\r000:" + General::BytesToHex(buffer, n),
                     QspFuncText, 0);
        // One second part can be outstanding; another request before TxComplete replaces the unit
        // kept here.
        pendingDeckParts = 1;
        deckReplyUnit = unit;
    } else {
        const std::int16_t n = DidararIVParms::BuildChannelSynthBytes(buffer, radio, true);
        SendSimReply("001:" + General::BytesToHex(buffer, n), QspFuncText, 0);
        pendingDeckParts = 0;
        deckReplyUnit = 0.0;
    }
}

void DiagSimResponder::ReplyDiag(float unit)
{
    SendSimReply(DiagReply(unit), QspFuncText, 0);
    // TxComplete will send a single blank as a separate text reply after this one.
    pendingSpaceReplies = 1;

    // An output line reads as switched on when the unit's I/O word makes it an output (bit
    // &H10 / &H20 set, &H40 / &H80 clear) and the reported level is grounded.
    const std::int16_t io = simParms.Dev0.ExternalIo;
    host_.SetExt1OutputOn((io & 0x10) != 0 && (io & 0x40) == 0 && IsLineGrounded(ext1Range.value));
    host_.SetExt2OutputOn((io & 0x20) != 0 && (io & 0x80) == 0 && IsLineGrounded(ext2Range.value));
    // Stepping comes last so that the outputs shown match the levels in the reply just sent.
    StepSimValues();
}

void DiagSimResponder::ReplyStationReset()
{
    // The restart frame has no text and counts as a packet; the ENQ after it is sent bare and is
    // not counted.
    SendSimReply("", QspFuncRestart, -1);
    host_.SendCharacter(kEnqChar, kTxModeQsp);
}

std::string DiagSimResponder::BannerReply(float unit) const
{
    const ModemIdentity& id = simParms.Identity;
    std::string text = UnitText(unit) + ":LUMENWAVE v" + Convert::CStr(id.major) + "." +
                       Fmt(id.minor, "00");
    // Version 2, 5 with revision 1 reads v2.05.01; without a found revision it stays v2.05.
    if (id.revisionFound)
        text += "." + Fmt(id.revision, "00");
    text += id.versionText + " " + id.modelWord + " " + General::UnitIdToLetters(id.serialNumber) +
            " \"" + id.comment + "\"";
    return text;
}

std::string DiagSimResponder::ListReply(float unit) const
{
    const UnitListParameters& l = simParms.ListParms;
    std::string text = UnitText(unit) + ": V" + Convert::CStr(l.majorVersion) + "." +
                       Fmt(l.minorVersion, "00");
    text += " P=" + General::Hex4(l.packetsSent) + " A=" + General::Hex4(l.packetsAccepted) +
            " R=" + General::Hex4(l.retriesSent) + " N=" + General::Hex4(l.noAcks);
    // US is fixed at 00, and a running time that does not convert is shown as zero.
    text += " US=00 RT=" + General::Hex8(Convert::ToUInt32(l.runningTime).value_or(0));
    text += " MT=" + General::Hex2(l.maxTries) + " SM=" + General::Hex2(l.stationMode) +
            " T1=" + General::Hex2(l.txTurnOn) + " X" + General::Hex2(l.txMultiplier) +
            " T2=" + General::Hex2(l.txTurnOff) + " PM=" + General::Hex2(l.parmsVer) +
            " RM=" + General::Hex2(l.radioVer) + " DM=" + General::Hex2(l.diagsVer);
    text += " BF=" + General::Hex4(l.buffersFree);
    // The delta appears only if it was found: 16 free, 2 more and 64 in total read
    // BF=0010+0002/0040.
    if (l.buffersFreeDeltaFound)
        text += "+" + General::Hex4(l.buffersFreeDelta);
    text += "/" + General::Hex4(l.buffersTotal);
    if (l.subBandMaskFound)
        text += " SB=" + General::Hex4(l.subBandMask);
    return text + "\r";
}

std::string DiagSimResponder::CwidReply(float unit) const
{
    return UnitText(unit) + ":CWID is  " + Fmt(simParms.Cwid.interval, "000") + ",\"" +
           simParms.Cwid.idText + "\",K";
}

std::string DiagSimResponder::DeviceListReply(float unit, int device) const
{
    ParmList list;
    if (device == 0)
        DidararIVParms::EncodeDev0Parms(list, simParms);
    else
        DidararIVParms::EncodeDev1Parms(list, simParms);
    std::string text = UnitText(unit) + (device == 0 ? ":Device  0\r" : ":Device  1\r");
    for (std::size_t k = 0; k < list.size(); ++k) {
        text += Fmt(list[k].parmNumber, "000") + ":" + Fmt(list[k].parmValue, "000");
        // Pairs stand four to a line with no separator after the last: six pairs give a line of
        // four and a line of two.
        if (k + 1 < list.size())
            text += k % 4 == 3 ? "\r" : ", ";
    }
    return text;
}

// Only reads the ranges; ReplyDiag steps them once the text has been sent.
std::string DiagSimResponder::DiagReply(float unit) const
{
    const std::string u = UnitText(unit);
    const float t = SignedTemperature(tempRange.value);
    std::string text = u + ":Unit ID=" + u;
    text += ",FPWR=" + Fmt(TenthsToValue(fwdPwrRange.value), "00.0");
    text += ",RPWR=" + Fmt(TenthsToValue(revPwrRange.value), "00.0");
    text += ",RSSI=" + Fmt(-rssiRange.value, "000");
    text += ",Remote RSSI=" + Fmt(-remRssiRange.value, "000");
    // A plus is added for positive values only, while a negative number brings its own minus:
    // +025, -010, 000.
    text += (t > 0 ? ",TEMP=+" : ",TEMP=") + Fmt(t, "000");
    text += ",SWB+=" + Fmt(TenthsToWatts(battRange.value), "00.0");
    text += ",PEAK=" + Fmt(TenthsToVolts(peakRange.value), "00.0");
    text += ",EXT1=" + Fmt(TenthsToVolts(ext1Range.value), "00.0");
    text += ",EXT2=" + Fmt(TenthsToVolts(ext2Range.value), "00.0");
    text += ",Good=" + Fmt(goodCount, "000");
    text += ",Total=" + Fmt(totalCount, "000");
    return text;
}

// ---------------------------------------------------------------------------------------
// Online reports
// ---------------------------------------------------------------------------------------

std::string DiagSimResponder::BuildTextReport() const
{
    const float t = SignedTemperature(tempRange.value);
    std::string line = Fmt(remoteIdRange.value, "0000") + ",";
    // Zero takes a plus here, giving +000, unlike in DiagReply.
    line += (t >= 0 ? Fmt(t, "+000") : "-" + Fmt(-t, "000")) + ",";
    line += Fmt(TenthsToWatts(battRange.value), "00.0") + ",";
    // Both levels are written as offsets from -130: a value of 45 becomes -085.
    line += Fmt(remRssiRange.value - 130, "000") + ",";
    line += Fmt(rssiRange.value - 130, "000") + ",";
    line += Fmt(TenthsToValue(fwdPwrRange.value), "00.0") + ",";
    // Only the lowest bit of the reverse power value is used, so the field alternates as the range
    // steps by one.
    line += std::string((revPwrRange.value & 1) != 0 ? "64" : "0") + ",";
    line += Fmt(goodCount, "000") + ",";
    line += Fmt(totalCount, "000") + "\r";
    return line;
}

std::string DiagSimResponder::BuildBinaryReport() const
{
    const int id = remoteIdRange.value;
    std::string report(8, '\0');
    // The unit ID goes high byte first: 300 becomes 1 and 44.
    report[0] = ReportByte((id / 256) & 255);
    report[1] = ReportByte(id & 255);
    report[2] = ReportByte(tempRange.value);
    report[3] = ReportByte(battRange.value);
    report[4] = ReportByte(DbmToRawRssi(remRssiRange.value));
    report[5] = ReportByte(DbmToRawRssi(rssiRange.value));
    // Forward power keeps the low six bits and bit 6 carries the reverse power mark: 25 with an
    // odd reverse value gives 89.
    report[6] = ReportByte((fwdPwrRange.value & 63) + ((revPwrRange.value & 1) != 0 ? 64 : 0));
    // Good goes into the upper four bits and total into the lower: 12 and 15 give 207.
    report[7] = ReportByte((goodCount & 15) * 16 + (totalCount & 15));
    return report;
}

void DiagSimResponder::SendTextReport(double /*unitAddress*/)
{
    // The timer is off before the report goes out. The address is not needed, as the line starts
    // with the unit's own ID.
    host_.SetActiveTimerEnabled(false);
    host_.SendString(BuildTextReport(), kTxModePlain);
}

void DiagSimResponder::SendBinaryReport(double unitAddress)
{
    host_.SetActiveTimerEnabled(false);
    // Unlike SendSimReply, this frame takes the caller's address, and counting is left to the
    // caller.
    const std::string frame =
        host_.MessQsp(BuildBinaryReport(), FrameAddress(unitAddress), QspFuncOnlineReport, 0);
    host_.SendString(frame, kTxModeQsp);
}

} // namespace Diagnostics
