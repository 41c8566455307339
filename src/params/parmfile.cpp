#include "params/parmfile.h"

#include "foundation/general.h"
#include "params/inifields.h"
#include "platform/busypointer.h"
#include "radio/radionames.h"

#include <array>
#include <bitset>
#include <span>
#include <string_view>
#include <type_traits>

namespace DidararIVSpecial {
namespace {

using ParamFiles::IniReader;
using ParamFiles::IniWriter;

constexpr std::string_view kRadioTypes = "Radio Types";
constexpr std::string_view kVersion = "Version Parameters";
constexpr std::string_view kList = "List Parameters";
constexpr std::string_view kCwid = "CWID Parameters";
constexpr std::string_view kRadio = "Radio Parameters";
constexpr std::string_view kDev0 = "Device 0 Parameters";
constexpr std::string_view kDev1 = "Device 1 Parameters";
constexpr std::string_view kDev2 = "Device 2 Parameters";
constexpr std::string_view kTables = "Tables";
constexpr std::string_view kPowerTable = "Power Table";
constexpr std::string_view kRssiTable = "RSSI Table";
constexpr std::string_view kRssiTempTable = "RSSI Temp Table";

// Keys of older layouts: read, never written, removed when a file is saved again.
constexpr std::string_view kFullChannel = "Full Channel";
constexpr std::array<std::string_view, 5> kOldExternalIoKeys = {
    "Rx TP", "Fan Control", "Antenna Switch", "Analog 1 Output", "Analog 2 Output"};
// The device-0 parameter that carries "External IO".
constexpr int kExternalIoNumber = 219;
// The value that "Channel Bandwidth" and "External IO" hold for a missing key.
constexpr std::int16_t kReadAsMissing = -1;

std::string PointKey(int point) { return PointName(static_cast<std::int16_t>(point)); }

std::string ChannelSection(int channel)
{
    const int number = channel + 1;
    std::string name = "Channel ";
    name += static_cast<char>('0' + number / 10);
    name += static_cast<char>('0' + number % 10);
    return name;
}

std::string RowKey(int row) { return "Row" + General::Hex2(row); }

// Sections of the seven per-point adjust arrays of the radio section.
struct AdjustSection {
    std::string_view name;
    std::array<std::int16_t, 3> RadioTuneParms::*field;
};
constexpr std::array<AdjustSection, 7> kAdjustSections = {{
    {"Front-End Adj", &RadioTuneParms::FrontAdj},
    {"Mod Adj", &RadioTuneParms::ModAdj},
    {"Power Adj", &RadioTuneParms::PwrAdj},
    {"Rx FC 8 Adj", &RadioTuneParms::RxMod8},
    {"Rx FC 5 Adj", &RadioTuneParms::RxMod5},
    {"Tx FC 8 Adj", &RadioTuneParms::TxMod8},
    {"Tx FC 5 Adj", &RadioTuneParms::TxMod5},
}};

// ---- One key table per section, walked by the reader and the writer alike --------------
//
// Each table calls a visitor with (key, field); the device tables add the numbers of the
// device-list parameters that carry the key's value. The reader and the writer are visitors.

// The device-list parameters that carry a key's value (none for a value no list carries).
struct ParmNumbers {
    std::array<std::int16_t, 2> numbers{-1, -1};

    constexpr ParmNumbers() = default;
    constexpr ParmNumbers(int number) : numbers{static_cast<std::int16_t>(number), -1} {}
    constexpr ParmNumbers(int first, int second)
        : numbers{static_cast<std::int16_t>(first), static_cast<std::int16_t>(second)}
    {
    }

    // True when the key has numbers and its set's read included none of them.
    bool NoneRead(const std::bitset<256>& unread) const
    {
        bool any = false;
        for (const std::int16_t n : numbers) {
            if (n < 0)
                continue;
            any = true;
            if (!unread.test(static_cast<std::size_t>(n)))
                return false;
        }
        return any;
    }
    void Mark(std::bitset<256>& numbersSet) const
    {
        for (const std::int16_t n : numbers)
            if (n >= 0)
                numbersSet.set(static_cast<std::size_t>(n));
    }
};

// Which device-list parameters a file's keys carry: a parameter whose keys the file lacks,
// every one of them, is unread (its fields keep what the set held before, not the file's).
struct KeyPresence {
    std::bitset<256> missing;
    std::bitset<256> present;

    std::bitset<256> Unread() const { return missing & ~present; }
};

// Reads a section's keys, noting with presence which parameters the file carries.
struct Reader {
    const IniReader& r;
    std::string_view section;
    KeyPresence* presence = nullptr;

    template <typename F>
    void operator()(std::string_view key, F& field, ParmNumbers numbers = {}) const
    {
        if constexpr (std::is_same_v<F, std::string>)
            r.ReadText(section, key, field);
        else
            r.Read(section, key, field);
        if (presence != nullptr)
            numbers.Mark(r.HasKey(section, key) ? presence->present : presence->missing);
    }
};

// Writes a section's keys. With marks, a key whose parameters the set never read is left out
// (an earlier value of it removed), so that a load does not take it for the unit's.
struct Writer {
    IniWriter& w;
    std::string_view section;
    const std::bitset<256>* unread = nullptr;

    template <typename F>
    void operator()(std::string_view key, const F& field, ParmNumbers numbers = {}) const
    {
        if (unread != nullptr && numbers.NoneRead(*unread)) {
            w.Remove(section, key);
            return;
        }
        if constexpr (std::is_same_v<F, std::string>)
            w.Text(section, key, field);
        else if constexpr (std::is_same_v<F, bool>)
            w.Boolean(section, key, field);
        else if constexpr (std::is_same_v<F, double>)
            w.Double(section, key, field);
        else
            w.Integer(section, key, field);
    }
};

template <typename L, typename V>
void ListKeys(L& p, V&& v)
{
    v("Short ID", p.shortId);
    v("Major Version", p.majorVersion);
    v("Minor Version", p.minorVersion);
    v("Packets Sent", p.packetsSent);
    v("Packets Accepted", p.packetsAccepted);
    v("Retries Sent", p.retriesSent);
    v("No Acknowledges", p.noAcks);
    v("Unit Status", p.unitStatus);
    v("ROM Checksum Error", p.romChecksumError);
    v("RAM Checksum Error", p.ramChecksumError);
    v("NOV RAM CRC Error", p.novRamCrcError);
    v("Tx Fuse Error", p.txFuseError);
    v("Tx SWR Error", p.txSwrError);
    v("NOV RAM Battery Error", p.novRamBatteryError);
    v("Running Time", p.runningTime);
    v("Max Tries", p.maxTries);
    v("Station Mode", p.stationMode);
    v("Tx Turn ON", p.txTurnOn);
    v("Tx Multiplier", p.txMultiplier);
    v("Tx Turn Off", p.txTurnOff);
    v("Parms Ver", p.parmsVer);
    v("Radio Ver", p.radioVer);
    v("Diags Ver", p.diagsVer);
    v("Buffers Free", p.buffersFree);
    v("Buffers Free Delta", p.buffersFreeDelta);
    v("Buffers Free Delta Found", p.buffersFreeDeltaFound);
    v("Buffers Total", p.buffersTotal);
    v("Sub-Band Mask", p.subBandMask);
    v("Sub-Band Mask Found", p.subBandMaskFound);
}

// Device 0 up to "Diagnostics Port".
template <typename D, typename V>
void Dev0KeysBeforeExternalIo(D& d, V&& v)
{
    v("Max Tx Retries", d.MaxTxRetries, 1);
    v("Min Tx Retries", d.MinTxRetries, 2);
    v("Loop Back", d.LoopBack, 3);
    v("Tx Turn-On", d.TxTurnOn, 10);
    v("Extended Tx Turn-On", d.ExtendedTxTurnOn, 10);
    v("Tx Turn-Off", d.TxTurnOff, 11);
    v("Tx Turn-On Resolution", d.TxTurnOnResolution, 12);
    v("Tx Inhibit", d.TxInhibit, 13);
    v("Tx Sense Active Low", d.TxSenseActiveLow, 13);
    v("Fast Peak Detect Time", d.FastPeakDetectTime, 14);
    v("Net Baud Rate", d.NetBaudRate, 15);
    v("Turn-On Debounce", d.TurnOnDebounce, 16);
    v("Scrambler", d.Scrambler, 19);
    v("Inverter", d.Inverter, 19);
    v("Send Scrambled Flags", d.SendScrambledFlags, 19);
    v("ACK Wait Timer Min", d.AckWaitTimerMin, 20);
    v("ACK Wait Timer Range", d.AckWaitTimerRange, 21);
    v("CSMA Timer Min", d.CsmaTimerMin, 22);
    v("CSMA Timer Range", d.CsmaTimerRange, 23);
    v("Error Alert Duration", d.ErrorAlertDuration, 26);
    v("Tx Timeout", d.TxTimeout, 31);
    v("Beacon Interval", d.BeaconInterval, 33);
    v("CSMA Mode", d.CsmaMode, 130);
    v("CSMA Mode For Acks", d.CsmaModeForAcks, 130);
    v("CSMA Discard Mode", d.CsmaDiscardMode, 130);
    v("Master Mode", d.MasterMode, 130);
    v("Disable Pre-CSMA Delay", d.DisablePreCsmaDelay);
    v("Full Duplex", d.FullDuplex, 130);
    v("Tx Diagnostics", d.TxDiagnostics, 130);
    v("Selective Data Delivery", d.SelectiveDataDelivery, 130);
    v("Max Queue Length", d.MaxQueueLength, 140);
    v("Min Queue Length", d.MinQueueLength, 141);
    v("Min Free Queue Length", d.MinFreeQueueLength, 142);
    v("Origin Address", d.OriginAddress, {159, 160});
    v("Switch Mode", d.SwitchMode, 164);
    v("Broadcast Rx Address", d.BroadcastRxAddress, 165);
    v("Packet Length", d.PacketLength, 200);
    v("Number of Buffers", d.NumberOfBuffers, 205);
    v("Temperature Check Timer", d.TemperatureCheckTimer, 209);
    v("Suspend Period", d.SuspendPeriod, 210);
    v("Sleep Count 1", d.SleepCount1, 211);
    v("Sleep Count 2", d.SleepCount2, 212);
    v("Sleep Count 3", d.SleepCount3, 213);
    v("Wakeup Count", d.WakeupCount, 214);
    v("Activity Timeout", d.ActivityTimeout, 215);
    v("RTS-CTS Delay", d.RtsCtsDelay, 216);
    v("Zoruvur-M Compatibility", d.ZoruvurMCompatibility, 217);
    v("Tx-Only", d.TxOnly, 217);
    v("Rx-Only", d.RxOnly, 217);
    v("Invert Data", d.InvertData, 217);
    v("Diagnostics Port", d.DiagnosticsPort, 218);
}

template <typename D, typename V>
void Dev0KeysAfterExternalIo(D& d, V&& v)
{
    v("Tx Controlled Fan Value", d.TxControlledFanValue, 220);
    v("Selected Channel Index", d.SelectedChannelIndex, 221);
    v("Channel Select Voltage Value", d.ChannelSelectVoltageValue, 222);
    v("Channel Scan Time Value", d.ChannelScanTimeValue, 223);
}

// The keys of the record both data ports share, "Echo Input" to "Data Forward Length".
template <typename P, typename V>
void PortDeviceKeys(P& d, V&& v)
{
    v("Echo Input", d.EchoInput, 2);
    v("Echo Command", d.EchoCommand, 2);
    v("Echo Escape Character", d.EchoEscapeCharacter, 2);
    v("CR Forward Control", d.CrForwardControl, 3);
    v("Data Forward Timer", d.DataForwardTimer, 4);
    v("Tx XON-XOFF Flow Control", d.TxXonXoffFlowControl, 5);
    v("Tx Break Character", d.TxBreakCharacter, 7);
    v("Enter Command Mode With Break Character", d.EnterCommandModeWithBreakCharacter, 7);
    v("Discard Rx Data", d.DiscardRxData, 8);
    v("DTE Baud Rate", d.DteBaudRate, 11);
    v("Rx XON-XOFF Flow Control", d.RxXonXoffFlowControl, 12);
    v("Rx LF Insert", d.RxLfInsert, 13);
    v("Tx LF Insert", d.TxLfInsert, 13);
    v("Echo LF", d.EchoLf, 13);
    v("Back Space Character", d.BackSpaceCharacter, 16);
    v("Line Delete Character", d.LineDeleteCharacter, 17);
    v("Parity Bits", d.ParityBits, 120);
    v("Stop Bits", d.StopBits, 120);
    v("Data Bits", d.DataBits, 120);
    v("Tx Forward Character 1", d.TxForwardCharacter1, 121);
    v("Tx Forward Character 2", d.TxForwardCharacter2, 122);
    v("Suspend Output", d.SuspendOutput, 125);
    v("Rx Current Destination Only", d.RxCurrentDestinationOnly, 130);
    v("Identify Packet Source", d.IdentifyPacketSource, 130);
    v("QSP Mode", d.QspMode, 130);
    v("NAR Required", d.NarRequired, 130);
    v("Break Duration", d.BreakDuration, 140);
    v("Input Flow Control Wait", d.InputFlowControlWait, 141);
    v("Input XOFF Character", d.InputXoffCharacter, 150);
    v("Input XON Character", d.InputXonCharacter, 151);
    v("Output XOFF Character", d.OutputXoffCharacter, 152);
    v("Output XON Character", d.OutputXonCharacter, 153);
    v("Destination Station Address", d.DestinationStationAddress, 160);
    v("Destination Device Number", d.DestinationDeviceNumber, 161);
    v("DCD Switched", d.DcdSwitched, 175);
    v("Deferred Data Delivery", d.DeferredDataDelivery, 177);
    v("Data Forward Length", d.DataForwardLength, 200);
}

template <typename D>
constexpr bool IsDevice1 = std::is_same_v<std::remove_const_t<D>, Device1Parms>;

// One data port's block (device 1 or 2): the device's own keys around the keys both ports
// share; the caller's visitor names the block's section.
template <typename D, typename V>
void DataPortKeys(D& d, V&& v)
{
    if constexpr (IsDevice1<D>)
        v("Escape Character", d.EscapeCharacter, 1);
    PortDeviceKeys(d, v);
    if constexpr (IsDevice1<D>) {
        v("DOX Mode", d.DoxMode, 250);
    } else {
        v("Zova Mode", d.ZovaMode, 250);
        v("Long Header Mode", d.LongHeaderMode, 250);
    }
}

// The twelve keys of a channel, frequencies excepted (they use the MHz form).
constexpr std::string_view kRxFrequency = "Rx Frequency";
constexpr std::string_view kTxFrequency = "Tx Frequency";
constexpr std::array<std::string_view, 12> kChannelKeys = {
    "Rx Frequency", "Front-End Set", "Rx-Gain Set", "Tx Frequency", "Modulation Set",
    "User Power Set", "Power Set", "Power Meter", "Frequency Warp", "Deviation Set",
    "Deviation Adjust", "Rx-Gain Adjust"};

void ReadChannel(const IniReader& r, std::string_view section, ChannelFreqEntry& c)
{
    r.Mhz(section, kRxFrequency, c.RxFreq);
    r.Read(section, "Front-End Set", c.FrontSet);
    r.Read(section, "Rx-Gain Set", c.GainSet);
    r.Mhz(section, kTxFrequency, c.TxFreq);
    r.Read(section, "Modulation Set", c.ModSet);
    r.Read(section, "User Power Set", c.UserPwrSet);
    r.Read(section, "Power Set", c.PwrSet);
    r.Read(section, "Power Meter", c.PwrMeter);
    r.Read(section, "Frequency Warp", c.FreqWarpAdj);
    r.Read(section, "Deviation Set", c.DevSet);
    r.Read(section, "Deviation Adjust", c.DevAdj);
    r.Read(section, "Rx-Gain Adjust", c.GainAdj);
    // Files of older programs hold 0 for the adjusts: the set values stand in for them.
    if (c.DevAdj == 0)
        c.DevAdj = c.DevSet;
    if (c.GainAdj == 0)
        c.GainAdj = c.GainSet;
}

void WriteChannel(IniWriter& w, std::string_view section, const ChannelFreqEntry& c)
{
    w.Mhz(section, kRxFrequency, c.RxFreq);
    w.Integer(section, "Front-End Set", c.FrontSet);
    w.Integer(section, "Rx-Gain Set", c.GainSet);
    w.Mhz(section, kTxFrequency, c.TxFreq);
    w.Integer(section, "Modulation Set", c.ModSet);
    w.Integer(section, "User Power Set", c.UserPwrSet);
    w.Integer(section, "Power Set", c.PwrSet);
    w.Integer(section, "Power Meter", c.PwrMeter);
    w.Integer(section, "Frequency Warp", c.FreqWarpAdj);
    w.Integer(section, "Deviation Set", c.DevSet);
    w.Integer(section, "Deviation Adjust", c.DevAdj);
    w.Integer(section, "Rx-Gain Adjust", c.GainAdj);
}

// The 16 entries of row n of a table as the file lays them out: contiguous entries for the
// power and RSSI tables; for the temperature table RSSI bin n at temperature bins 0..15.
enum class TableLayout { Contiguous, TempTable };

std::array<std::int16_t, 16> GetRow(const std::array<std::int16_t, 256>& table, int n,
                                    TableLayout layout)
{
    std::array<std::int16_t, 16> row{};
    for (int i = 0; i < 16; ++i) {
        const int index = layout == TableLayout::Contiguous ? 16 * n + i : RssiTempCell(n, i);
        row[static_cast<std::size_t>(i)] = table[static_cast<std::size_t>(index)];
    }
    return row;
}

void PutRow(std::array<std::int16_t, 256>& table, int n, TableLayout layout,
            const std::array<std::int16_t, 16>& row)
{
    for (int i = 0; i < 16; ++i) {
        const int index = layout == TableLayout::Contiguous ? 16 * n + i : RssiTempCell(n, i);
        table[static_cast<std::size_t>(index)] = row[static_cast<std::size_t>(i)];
    }
}

struct TableSection {
    std::string_view name;
    std::int32_t CalibrationTables::*id;
    std::array<std::int16_t, 256> CalibrationTables::*table;
    TableLayout layout;
};
constexpr std::array<TableSection, 3> kTableSections = {{
    {kPowerTable, &CalibrationTables::PwrTableID, &CalibrationTables::PwrTable, TableLayout::Contiguous},
    {kRssiTable, &CalibrationTables::RssiTableID, &CalibrationTables::RssiTable, TableLayout::Contiguous},
    {kRssiTempTable, &CalibrationTables::RssiTempTableID, &CalibrationTables::RssiTempTable,
     TableLayout::TempTable},
}};

std::int32_t ModelCodeOfWord(const std::string& word)
{
    if (word == "Zoruvur-Zova")
        return ModelCode::ZoruvurZova;
    if (word == "Zoruvur-K")
        return ModelCode::ZoruvurK;
    if (word == "Zoruvur-MX")
        return ModelCode::ZoruvurMX;
    if (word == "Zoruvur-M")
        return ModelCode::ZoruvurM;
    return ModelCode::ZoruvurMX;
}

// ---- Reading ---------------------------------------------------------------------------

void ReadVersion(const IniReader& r, ModemIdentity& id)
{
    r.Read(kVersion, "Short ID", id.shortId);
    r.ReadText(kVersion, "Modem Type", id.modelWord);
    id.modelCode = ModelCodeOfWord(id.modelWord);
    r.Read(kVersion, "Firmware Major Version", id.major);
    r.Read(kVersion, "Firmware Minor Version", id.minor);
    r.Read(kVersion, "Firmware Revision", id.revision);
    r.Read(kVersion, "Firmware Revision Found", id.revisionFound);
    id.versionNumber = id.major * 100.0 + id.minor + id.revision / 100.0;
    r.ReadText(kVersion, "Firmware Version String", id.versionText);
    r.Letters(kVersion, "Serial Number", id.serialNumber);
    r.ReadText(kVersion, "Comment", id.comment);
    r.Read(kVersion, "Board Rev", id.boardRev);
}

void ReadRadioSection(const IniReader& r, RadioTuneParms& t)
{
    bool fullChannel = t.ChanBW == 0;
    r.Read(kRadio, kFullChannel, fullChannel);
    // A missing (or unreadable) bandwidth, and -1, which stands for a missing one, fall back
    // on the older full-channel flag.
    if (const auto bandwidth = r.HeldInt16(kRadio, "Channel Bandwidth"); bandwidth && *bandwidth != kReadAsMissing)
        t.ChanBW = *bandwidth;
    else
        t.ChanBW = fullChannel ? 0 : 1;
    r.Read(kRadio, "High Band", t.HiBand);
    r.Read(kRadio, "SA7026 Synth", t.Sa7026Synth);
    // Remainders keep the sign of the value read; callers check the ranges before indexing.
    if (const auto type = r.Int32(kRadio, "Radio Type", t.RadioType))
        t.RadioType = *type % 3;
    if (const auto range = r.Int32(kRadio, "Radio Range", t.RadioRange))
        t.RadioRange = *range % 10;
    r.Read(kRadio, "RSSI Cal", t.RssiCalAdj);
    r.Read(kRadio, "Power Cal", t.PwrCalAdj);
    r.Rssi(kRadio, "RSSI Threshold", t.RssiThresh);
    r.Read(kRadio, "Special Chan Freq Warp", t.SpecialChanFreqWarp);

    for (const AdjustSection& s : kAdjustSections) {
        auto& values = t.*(s.field);
        for (int p = 0; p < 3; ++p)
            r.Read(s.name, PointKey(p), values[static_cast<std::size_t>(p)]);
    }
}

void ReadChannels(const IniReader& r, ChannelFreqTable& freq)
{
    // Files of the older single-channel layout keep one channel in "Radio Parameters".
    const auto single = r.Double(kRadio, kRxFrequency, -1.0);
    if (single && *single > -1.0) {
        ReadChannel(r, kRadio, freq[0]);
        for (int n = 1; n < ChannelCount; ++n)
            freq[static_cast<std::size_t>(n)] = freq[0];
        return;
    }
    for (int n = 0; n < ChannelCount; ++n)
        ReadChannel(r, ChannelSection(n), freq[static_cast<std::size_t>(n)]);
}

void ReadDevice0(const IniReader& r, Device0Parms& d, KeyPresence& presence)
{
    Dev0KeysBeforeExternalIo(d, Reader{r, kDev0, &presence});
    // A missing or unreadable value, and -1, which stands for a missing one, is built from
    // the older flags (0 when the file holds none of them). The file holds the value when it
    // gives a number other than -1 or any of the older flags; otherwise the value is unread.
    bool held = false;
    if (const auto externalIo = r.HeldInt16(kDev0, "External IO"); externalIo && *externalIo != kReadAsMissing) {
        d.ExternalIo = *externalIo;
        held = true;
    } else {
        // Older files kept the external I/O as separate flags.
        constexpr std::array<std::int16_t, 5> bits = {1, 2 | 8, 4, 16, 32};
        std::int16_t value = 0;
        for (std::size_t i = 0; i < kOldExternalIoKeys.size(); ++i) {
            held = held || r.HasKey(kDev0, kOldExternalIoKeys[i]);
            if (r.Boolean(kDev0, kOldExternalIoKeys[i], false).value_or(false))
                value = static_cast<std::int16_t>(value | bits[i]);
        }
        d.ExternalIo = value;
    }
    ParmNumbers(kExternalIoNumber).Mark(held ? presence.present : presence.missing);
    Dev0KeysAfterExternalIo(d, Reader{r, kDev0, &presence});
}

// Whether the file holds the set's tables: each of the three sections with its ID. Tables
// a file lacks are not the file's, whatever the set held before.
bool HoldsTables(const IniReader& r)
{
    for (const TableSection& s : kTableSections)
        if (!r.HasKey(s.name, "Table ID"))
            return false;
    return true;
}

void ReadTables(const IniReader& r, CalibrationTables& tables)
{
    tables.NumTablesPresent = 3;
    for (const TableSection& s : kTableSections) {
        r.Read(s.name, "Table ID", tables.*(s.id));
        auto& table = tables.*(s.table);
        for (int n = 0; n < 16; ++n) {
            auto row = GetRow(table, n, s.layout);
            r.HexRow(s.name, RowKey(n), row);
            PutRow(table, n, s.layout, row);
        }
    }
    tables.TablesValid =
        tables.PwrTableID != 0 && tables.RssiTableID != 0 && tables.RssiTempTableID != 0;
}

// ---- Writing ---------------------------------------------------------------------------

void WriteImage(IniWriter& w, const ModemParmImage& image)
{
    w.Integer(kRadioTypes, "M610", 0);
    w.Integer(kRadioTypes, "M620", 1);
    w.Integer(kRadioTypes, "M690", 2);

    const ModemIdentity& id = image.Identity;
    w.Integer(kVersion, "Short ID", id.shortId);
    w.Text(kVersion, "Modem Type", id.modelWord);
    w.Integer(kVersion, "Firmware Major Version", id.major);
    w.Integer(kVersion, "Firmware Minor Version", id.minor);
    w.Integer(kVersion, "Firmware Revision", id.revision);
    w.Boolean(kVersion, "Firmware Revision Found", id.revisionFound);
    w.Text(kVersion, "Firmware Version String", id.versionText);
    w.Letters(kVersion, "Serial Number", id.serialNumber);
    if (image.Unread.Comment)
        w.Remove(kVersion, "Comment");
    else
        w.Text(kVersion, "Comment", id.comment);
    w.Integer(kVersion, "Board Rev", id.boardRev);

    ListKeys(image.ListParms, Writer{w, kList});

    // Values the set's read did not include are left out: a later load marks them unread
    // again, so that no job writes them to a unit.
    if (image.Unread.Cwid) {
        w.Remove(kCwid, "Interval");
        w.Remove(kCwid, "String");
    } else {
        w.Integer(kCwid, "Interval", image.Cwid.interval);
        w.Text(kCwid, "String", image.Cwid.idText);
    }

    const RadioTuneParms& t = image.Tune;
    // A -1 would read back as a missing key: such a value is left out as one.
    if (t.ChanBW == kReadAsMissing)
        w.Remove(kRadio, "Channel Bandwidth");
    else
        w.Integer(kRadio, "Channel Bandwidth", t.ChanBW);
    w.Boolean(kRadio, "High Band", t.HiBand);
    w.Boolean(kRadio, "SA7026 Synth", t.Sa7026Synth);
    w.Integer(kRadio, "Radio Type", t.RadioType);
    w.Integer(kRadio, "Radio Range", t.RadioRange);
    w.Integer(kRadio, "RSSI Cal", t.RssiCalAdj);
    w.Integer(kRadio, "Power Cal", t.PwrCalAdj);
    w.Rssi(kRadio, "RSSI Threshold", t.RssiThresh);
    w.Integer(kRadio, "Special Chan Freq Warp", t.SpecialChanFreqWarp);
    for (const AdjustSection& s : kAdjustSections) {
        const auto& values = t.*(s.field);
        for (int p = 0; p < 3; ++p)
            w.Integer(s.name, PointKey(p), values[static_cast<std::size_t>(p)]);
    }

    for (int n = 0; n < ChannelCount; ++n)
        WriteChannel(w, ChannelSection(n), image.Freq[static_cast<std::size_t>(n)]);

    const auto& unread = image.Unread.Devices;
    Dev0KeysBeforeExternalIo(image.Dev0, Writer{w, kDev0, &unread[0]});
    if (image.Dev0.ExternalIo == kReadAsMissing)
        w.Remove(kDev0, "External IO");
    else
        Writer{w, kDev0, &unread[0]}("External IO", image.Dev0.ExternalIo, kExternalIoNumber);
    Dev0KeysAfterExternalIo(image.Dev0, Writer{w, kDev0, &unread[0]});

    DataPortKeys(image.Dev1, Writer{w, kDev1, &unread[1]});
    DataPortKeys(image.Dev2, Writer{w, kDev2, &unread[2]});

    const CalibrationTables& tables = image.Table;
    if (tables.TablesValid && !image.Unread.Table) {
        w.Integer(kTables, "Number of Tables", tables.NumTablesPresent);
        for (const TableSection& s : kTableSections) {
            w.Integer(s.name, "Table ID", tables.*(s.id));
            for (int n = 0; n < 16; ++n)
                w.HexRow(s.name, RowKey(n), GetRow(tables.*(s.table), n, s.layout));
        }
    } else {
        // Tables of an earlier save must not outlive a set that has none, or whose tables
        // its read did not include.
        w.RemoveSection(kTables);
        for (const TableSection& s : kTableSections)
            w.RemoveSection(s.name);
    }

    // The current layout only: the keys of the older layouts would otherwise be read back
    // in preference to what was just written.
    w.Remove(kRadio, kFullChannel);
    for (std::string_view key : kChannelKeys)
        w.Remove(kRadio, key);
    for (std::string_view key : kOldExternalIoKeys)
        w.Remove(kDev0, key);
}

} // namespace

bool LoadParmFile(ModemParmImage& image, const std::string& fileName)
{
    if (!ParamFiles::FileExists(fileName))
        return false;
    const IniReader r(fileName);
    // The file's values are the operator's stored set; a value whose keys the file lacks is
    // not, and is marked unread as the read that filled the saved set had it.
    UnreadValues unread;
    ReadVersion(r, image.Identity);
    unread.Comment = !r.HasKey(kVersion, "Comment");
    ListKeys(image.ListParms, Reader{r, kList});
    r.Read(kCwid, "Interval", image.Cwid.interval);
    r.ReadText(kCwid, "String", image.Cwid.idText);
    unread.Cwid = !r.HasKey(kCwid, "Interval") && !r.HasKey(kCwid, "String");
    ReadRadioSection(r, image.Tune);
    ReadChannels(r, image.Freq);
    std::array<KeyPresence, 3> presence;
    ReadDevice0(r, image.Dev0, presence[0]);
    DataPortKeys(image.Dev1, Reader{r, kDev1, &presence[1]});
    DataPortKeys(image.Dev2, Reader{r, kDev2, &presence[2]});
    for (std::size_t device = 0; device < presence.size(); ++device)
        unread.Devices[device] = presence[device].Unread();
    ReadTables(r, image.Table);
    unread.Table = !HoldsTables(r);
    image.Unread = unread;
    image.StartUp = {};
    return true;
}

bool SaveParmFile(const std::string& fileName, const ModemParmImage& image)
{
    bool written = false;
    {
        // The busy pointer while the file is written; the normal one is back before any message.
        const Platform::ScopedBusyPointer busy;
        IniWriter w(fileName);
        WriteImage(w, image);
        written = w.Ok();
    }
    if (!written) {
        ParamFiles::ReportWriteFailure(fileName);
        return false;
    }
    return true;
}

} // namespace DidararIVSpecial
