#include "params/parmfile.h"

#include "foundation/general.h"
#include "params/inifields.h"
#include "platform/busypointer.h"
#include "radio/radionames.h"

#include <array>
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
// Each table calls a visitor with (key, field); the reader and the writer are visitors.

struct Reader {
    const IniReader& r;
    std::string_view section;
    void operator()(std::string_view key, std::int16_t& f) const { r.Read(section, key, f); }
    void operator()(std::string_view key, std::int32_t& f) const { r.Read(section, key, f); }
    void operator()(std::string_view key, double& f) const { r.Read(section, key, f); }
    void operator()(std::string_view key, bool& f) const { r.Read(section, key, f); }
    void operator()(std::string_view key, std::string& f) const { r.ReadText(section, key, f); }
};

struct Writer {
    IniWriter& w;
    std::string_view section;
    void operator()(std::string_view key, std::int16_t f) const { w.Integer(section, key, f); }
    void operator()(std::string_view key, std::int32_t f) const { w.Integer(section, key, f); }
    void operator()(std::string_view key, double f) const { w.Double(section, key, f); }
    void operator()(std::string_view key, bool f) const { w.Boolean(section, key, f); }
    void operator()(std::string_view key, const std::string& f) const { w.Text(section, key, f); }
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
    v("Max Tx Retries", d.MaxTxRetries);
    v("Min Tx Retries", d.MinTxRetries);
    v("Loop Back", d.LoopBack);
    v("Tx Turn-On", d.TxTurnOn);
    v("Extended Tx Turn-On", d.ExtendedTxTurnOn);
    v("Tx Turn-Off", d.TxTurnOff);
    v("Tx Turn-On Resolution", d.TxTurnOnResolution);
    v("Tx Inhibit", d.TxInhibit);
    v("Tx Sense Active Low", d.TxSenseActiveLow);
    v("Fast Peak Detect Time", d.FastPeakDetectTime);
    v("Net Baud Rate", d.NetBaudRate);
    v("Turn-On Debounce", d.TurnOnDebounce);
    v("Scrambler", d.Scrambler);
    v("Inverter", d.Inverter);
    v("Send Scrambled Flags", d.SendScrambledFlags);
    v("ACK Wait Timer Min", d.AckWaitTimerMin);
    v("ACK Wait Timer Range", d.AckWaitTimerRange);
    v("CSMA Timer Min", d.CsmaTimerMin);
    v("CSMA Timer Range", d.CsmaTimerRange);
    v("Error Alert Duration", d.ErrorAlertDuration);
    v("Tx Timeout", d.TxTimeout);
    v("Beacon Interval", d.BeaconInterval);
    v("CSMA Mode", d.CsmaMode);
    v("CSMA Mode For Acks", d.CsmaModeForAcks);
    v("CSMA Discard Mode", d.CsmaDiscardMode);
    v("Master Mode", d.MasterMode);
    v("Disable Pre-CSMA Delay", d.DisablePreCsmaDelay);
    v("Full Duplex", d.FullDuplex);
    v("Tx Diagnostics", d.TxDiagnostics);
    v("Selective Data Delivery", d.SelectiveDataDelivery);
    v("Max Queue Length", d.MaxQueueLength);
    v("Min Queue Length", d.MinQueueLength);
    v("Min Free Queue Length", d.MinFreeQueueLength);
    v("Origin Address", d.OriginAddress);
    v("Switch Mode", d.SwitchMode);
    v("Broadcast Rx Address", d.BroadcastRxAddress);
    v("Packet Length", d.PacketLength);
    v("Number of Buffers", d.NumberOfBuffers);
    v("Temperature Check Timer", d.TemperatureCheckTimer);
    v("Suspend Period", d.SuspendPeriod);
    v("Sleep Count 1", d.SleepCount1);
    v("Sleep Count 2", d.SleepCount2);
    v("Sleep Count 3", d.SleepCount3);
    v("Wakeup Count", d.WakeupCount);
    v("Activity Timeout", d.ActivityTimeout);
    v("RTS-CTS Delay", d.RtsCtsDelay);
    v("Zoruvur-M Compatibility", d.ZoruvurMCompatibility);
    v("Tx-Only", d.TxOnly);
    v("Rx-Only", d.RxOnly);
    v("Invert Data", d.InvertData);
    v("Diagnostics Port", d.DiagnosticsPort);
}

template <typename D, typename V>
void Dev0KeysAfterExternalIo(D& d, V&& v)
{
    v("Tx Controlled Fan Value", d.TxControlledFanValue);
    v("Selected Channel Index", d.SelectedChannelIndex);
    v("Channel Select Voltage Value", d.ChannelSelectVoltageValue);
    v("Channel Scan Time Value", d.ChannelScanTimeValue);
}

// The keys of the record both data ports share, "Echo Input" to "Data Forward Length".
template <typename P, typename V>
void PortDeviceKeys(P& d, V&& v)
{
    v("Echo Input", d.EchoInput);
    v("Echo Command", d.EchoCommand);
    v("Echo Escape Character", d.EchoEscapeCharacter);
    v("CR Forward Control", d.CrForwardControl);
    v("Data Forward Timer", d.DataForwardTimer);
    v("Tx XON-XOFF Flow Control", d.TxXonXoffFlowControl);
    v("Tx Break Character", d.TxBreakCharacter);
    v("Enter Command Mode With Break Character", d.EnterCommandModeWithBreakCharacter);
    v("Discard Rx Data", d.DiscardRxData);
    v("DTE Baud Rate", d.DteBaudRate);
    v("Rx XON-XOFF Flow Control", d.RxXonXoffFlowControl);
    v("Rx LF Insert", d.RxLfInsert);
    v("Tx LF Insert", d.TxLfInsert);
    v("Echo LF", d.EchoLf);
    v("Back Space Character", d.BackSpaceCharacter);
    v("Line Delete Character", d.LineDeleteCharacter);
    v("Parity Bits", d.ParityBits);
    v("Stop Bits", d.StopBits);
    v("Data Bits", d.DataBits);
    v("Tx Forward Character 1", d.TxForwardCharacter1);
    v("Tx Forward Character 2", d.TxForwardCharacter2);
    v("Suspend Output", d.SuspendOutput);
    v("Rx Current Destination Only", d.RxCurrentDestinationOnly);
    v("Identify Packet Source", d.IdentifyPacketSource);
    v("QSP Mode", d.QspMode);
    v("NAR Required", d.NarRequired);
    v("Break Duration", d.BreakDuration);
    v("Input Flow Control Wait", d.InputFlowControlWait);
    v("Input XOFF Character", d.InputXoffCharacter);
    v("Input XON Character", d.InputXonCharacter);
    v("Output XOFF Character", d.OutputXoffCharacter);
    v("Output XON Character", d.OutputXonCharacter);
    v("Destination Station Address", d.DestinationStationAddress);
    v("Destination Device Number", d.DestinationDeviceNumber);
    v("DCD Switched", d.DcdSwitched);
    v("Deferred Data Delivery", d.DeferredDataDelivery);
    v("Data Forward Length", d.DataForwardLength);
}

template <typename D>
constexpr bool IsDevice1 = std::is_same_v<std::remove_const_t<D>, Device1Parms>;

// One data port's block (device 1 or 2): the device's own keys around the keys both ports
// share; the caller's visitor names the block's section.
template <typename D, typename V>
void DataPortKeys(D& d, V&& v)
{
    if constexpr (IsDevice1<D>)
        v("Escape Character", d.EscapeCharacter);
    PortDeviceKeys(d, v);
    if constexpr (IsDevice1<D>) {
        v("DOX Mode", d.DoxMode);
    } else {
        v("Zova Mode", d.ZovaMode);
        v("Long Header Mode", d.LongHeaderMode);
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
    // A missing (or unreadable) bandwidth falls back on the older full-channel flag.
    const auto bandwidth = r.Int16(kRadio, "Channel Bandwidth", -1);
    if (bandwidth && *bandwidth != -1)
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

void ReadDevice0(const IniReader& r, Device0Parms& d)
{
    Dev0KeysBeforeExternalIo(d, Reader{r, kDev0});
    const auto externalIo = r.Int16(kDev0, "External IO", -1);
    if (externalIo && *externalIo != -1) {
        d.ExternalIo = *externalIo;
    } else {
        // Older files kept the external I/O as separate flags.
        constexpr std::array<std::int16_t, 5> bits = {1, 2 | 8, 4, 16, 32};
        std::int16_t value = 0;
        for (std::size_t i = 0; i < kOldExternalIoKeys.size(); ++i) {
            if (r.Boolean(kDev0, kOldExternalIoKeys[i], false).value_or(false))
                value = static_cast<std::int16_t>(value | bits[i]);
        }
        d.ExternalIo = value;
    }
    Dev0KeysAfterExternalIo(d, Reader{r, kDev0});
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
    w.Text(kVersion, "Comment", id.comment);
    w.Integer(kVersion, "Board Rev", id.boardRev);

    ListKeys(image.ListParms, Writer{w, kList});

    w.Integer(kCwid, "Interval", image.Cwid.interval);
    w.Text(kCwid, "String", image.Cwid.idText);

    const RadioTuneParms& t = image.Tune;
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

    Dev0KeysBeforeExternalIo(image.Dev0, Writer{w, kDev0});
    w.Integer(kDev0, "External IO", image.Dev0.ExternalIo);
    Dev0KeysAfterExternalIo(image.Dev0, Writer{w, kDev0});

    DataPortKeys(image.Dev1, Writer{w, kDev1});
    DataPortKeys(image.Dev2, Writer{w, kDev2});

    const CalibrationTables& tables = image.Table;
    if (tables.TablesValid) {
        w.Integer(kTables, "Number of Tables", tables.NumTablesPresent);
        for (const TableSection& s : kTableSections) {
            w.Integer(s.name, "Table ID", tables.*(s.id));
            for (int n = 0; n < 16; ++n)
                w.HexRow(s.name, RowKey(n), GetRow(tables.*(s.table), n, s.layout));
        }
    } else {
        // Tables of an earlier save must not outlive a set that has none.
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
    ReadVersion(r, image.Identity);
    ListKeys(image.ListParms, Reader{r, kList});
    r.Read(kCwid, "Interval", image.Cwid.interval);
    r.ReadText(kCwid, "String", image.Cwid.idText);
    ReadRadioSection(r, image.Tune);
    ReadChannels(r, image.Freq);
    ReadDevice0(r, image.Dev0);
    DataPortKeys(image.Dev1, Reader{r, kDev1});
    DataPortKeys(image.Dev2, Reader{r, kDev2});
    ReadTables(r, image.Table);
    // The file's values are the operator's stored set: none of them is waiting for a read.
    image.Unread = {};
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
