#include "params/setupimport.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "params/factorydefaults.h"
#include "params/inifields.h"
#include "platform/dialogs.h"
#include "radio/channelparms.h"
#include "radio/radspecs.h"

#include <array>
#include <bitset>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace DidararIVSpecial {
namespace {

using ParamFiles::IniReader;

constexpr std::string_view kDefault = "Default Section";
constexpr std::string_view kSetup2 = "LUMENWAVE SETUP2";

// The keys of channel 0, which the import copies into every channel.
constexpr std::array<const char*, 10> kChannelKeys = {
    "Deck 0 Chan00 Receive Frequency", "Deck 0 Chan00 Rx Front End Tuning", "Deck 0 Chan00 Rx Gain",
    "Deck 0 Chan00 Transmit Frequency", "Deck 0 Chan00 Tx Flatness Tuning",
    "Deck 0 Chan00 Tx Users Power Setting", "Deck 0 Chan00 Tx Power Setting",
    "Deck 0 Chan00 Tx Power Meter For Freq", "Deck 0 Chan00 Tx Frequency Adjust", "Deck 0 Chan00 Tx Modulation"};

constexpr std::array<std::pair<std::string_view, std::pair<std::int32_t, std::int32_t>>, 9> kDesignations = {{
    {"M610", {0, 0}}, {"M610-12K", {0, 1}}, {"M610-20K", {0, 2}},
    {"M620", {1, 0}}, {"M620-12K", {1, 1}}, {"M620-20K", {1, 2}},
    {"M690", {2, 0}}, {"M690-12K", {2, 1}}, {"M690-20K", {2, 2}},
}};

// The model a product text names ("Zoruvur-MX 2000" names Zoruvur-MX), tried in this order so
// that "Zoruvur-MX" is found before "Zoruvur-M"; nothing when it names none.
struct NamedModel {
    std::string_view word;
    std::int32_t code;
};
constexpr std::array<NamedModel, 4> kModels = {{
    {"Zoruvur-Zova", ModelCode::ZoruvurZova},
    {"Zoruvur-K", ModelCode::ZoruvurK},
    {"Zoruvur-MX", ModelCode::ZoruvurMX},
    {"Zoruvur-M", ModelCode::ZoruvurM},
}};

const NamedModel* ModelNamedIn(const std::string& product)
{
    for (const NamedModel& model : kModels)
        if (product.find(model.word) != std::string::npos)
            return &model;
    return nullptr;
}

// Reads the device keys of a setup file, noting the device-list parameters whose keys the file
// holds: the values the file brings.
struct DeviceKeys {
    const IniReader& r;
    std::bitset<256>& brought;

    void Note(std::string_view key, std::initializer_list<int> numbers) const
    {
        if (r.HasKey(kDefault, key))
            for (const int n : numbers)
                brought.set(static_cast<std::size_t>(n));
    }
    template <typename T>
    void operator()(std::string_view key, T& field, std::initializer_list<int> numbers) const
    {
        r.Read(kDefault, key, field);
        Note(key, numbers);
    }
};

// A packed key: (field, bit) pairs. The default is built from the current fields, so a
// missing key leaves them as they are.
using Bits = std::vector<std::pair<bool*, std::int32_t>>;

void ReadBits(const DeviceKeys& v, std::string_view key, const Bits& bits, int number)
{
    const IniReader& r = v.r;
    v.Note(key, {number});
    std::int32_t current = 0;
    for (const auto& [field, mask] : bits)
        if (*field)
            current |= mask;
    const auto value = r.Int16(kDefault, key, static_cast<std::int16_t>(current));
    if (!value)
        return;
    for (const auto& [field, mask] : bits)
        *field = (*value & mask) != 0;
}

void ReadIdentity(const IniReader& r, ModemIdentity& id)
{
    r.Read(kDefault, "Dev 0 Original Address", id.shortId);
    // The model word is the model the product text names, so that the set keeps its model
    // (and what the model allows) when it is saved as a data file and loaded again; a text
    // that names none stays as it is and counts as a Zoruvur-MX.
    r.ReadText(kDefault, "PRODUCT", id.modelWord);
    if (const NamedModel* model = ModelNamedIn(id.modelWord)) {
        id.modelWord = std::string(model->word);
        id.modelCode = model->code;
    } else {
        id.modelCode = ModelCode::ZoruvurMX;
    }
    r.Read(kDefault, "MAJOR VERSION", id.major);

    // "21.05 beta": minor 21, revision 5, text " beta".
    const std::string s = r.Text(kDefault, "MINOR VERSION", Convert::CStr(id.minor) + id.versionText);
    const std::size_t dot = s.find('.');
    if (dot != std::string::npos) {
        if (const auto minor = Convert::ParseInt16(s.substr(0, dot)))
            id.minor = *minor;
        if (const auto revision = Convert::ParseInt16(s.substr(dot + 1, 2)))
            id.revision = *revision;
        id.revisionFound = true;
        id.versionText = dot + 3 <= s.size() ? s.substr(dot + 3) : std::string();
    } else {
        if (const auto minor = Convert::ParseInt16(s))
            id.minor = *minor;
        id.versionText = s.size() > 2 ? s.substr(2) : std::string();
    }
    id.versionNumber = id.major * 100.0 + id.minor + id.revision / 100.0;

    r.Letters(kDefault, "ELECTRONIC SERIAL NUMBER", id.serialNumber);
    r.ReadText(kDefault, "COMMENT", id.comment);
    id.boardRev = 0;
}

void ReadRadio(const IniReader& r, RadioTuneParms& t, ChannelFreqTable& freq)
{
    std::string designation;
    if (t.RadioType >= 0 && t.RadioType <= 2) {
        designation = kDesignations[static_cast<std::size_t>(t.RadioType) * 3].first;
        if (t.ChanBW != 0)
            designation += "-12K";
    }
    designation = r.Text(kSetup2, "Deck 0 Radio Type Code", designation);
    t.RadioType = 0;
    t.ChanBW = 1;
    for (const auto& [name, typeAndBandwidth] : kDesignations) {
        if (designation == name) {
            t.RadioType = typeAndBandwidth.first;
            t.ChanBW = typeAndBandwidth.second;
        }
    }
    r.Mhz(kSetup2, "Deck 0 Chan00 Lowest Frequency", t.BandLowFreq);
    r.Mhz(kSetup2, "Deck 0 Chan00 Highest Frequency", t.BandHighFreq);

    if (const auto code = r.Int16(kDefault, "Deck 0 Chan00 Radio Range Code",
                                  DidararIVSynthesizer::RangeIndexToCode(t.RadioType, t.RadioRange, t.HiBand)))
        DidararIVSynthesizer::RangeCodeToIndex(t, *code);
    t.Sa7026Synth = false;
    r.Read(kDefault, "Deck 0 Chan00 Rssi Meter Factor", t.RssiCalAdj);
    r.Read(kDefault, "Deck 0 Chan00 Power Meter Factor", t.PwrCalAdj);
    constexpr std::array<std::string_view, 3> suffixes = {" Low", " Mid", " High"};
    for (std::size_t p = 0; p < 3; ++p) {
        const std::string suffix(suffixes[p]);
        r.Read(kDefault, "Deck 0 Chan00 Front End Tuning" + suffix, t.FrontAdj[p]);
        r.Read(kDefault, "Deck 0 Chan00 Flatness Tuning" + suffix, t.ModAdj[p]);
        r.Read(kDefault, "Deck 0 Chan00 Power Normalization" + suffix, t.PwrAdj[p]);
        // The older files have no FC adjusts: they come from the working tune points.
        if (const RadSpecsPoint* point =
                TunePoint(WorkingRadSpecs, t.RadioType, t.RadioRange, static_cast<std::int32_t>(p))) {
            t.RxMod8[p] = point->RxFC8;
            t.RxMod5[p] = point->RxFC5;
            t.TxMod8[p] = point->TxFC8;
            t.TxMod5[p] = point->TxFC5;
        }
    }
    r.Rssi(kDefault, "Deck 0 Chan00 CS", t.RssiThresh);
    t.SpecialChanFreqWarp = 0;

    ChannelFreqEntry& c = freq[0];
    r.Mhz(kDefault, "Deck 0 Chan00 Receive Frequency", c.RxFreq);
    r.Read(kDefault, "Deck 0 Chan00 Rx Front End Tuning", c.FrontSet);
    r.Read(kDefault, "Deck 0 Chan00 Rx Gain", c.GainSet);
    r.Mhz(kDefault, "Deck 0 Chan00 Transmit Frequency", c.TxFreq);
    r.Read(kDefault, "Deck 0 Chan00 Tx Flatness Tuning", c.ModSet);
    r.Read(kDefault, "Deck 0 Chan00 Tx Users Power Setting", c.UserPwrSet);
    r.Read(kDefault, "Deck 0 Chan00 Tx Power Setting", c.PwrSet);
    r.Read(kDefault, "Deck 0 Chan00 Tx Power Meter For Freq", c.PwrMeter);
    // Stored as warp + 128.
    if (const auto adjust = r.Int32(kDefault, "Deck 0 Chan00 Tx Frequency Adjust", c.FreqWarpAdj + 128)) {
        if (const auto warp = Convert::ToInt16(*adjust - 128))
            c.FreqWarpAdj = *warp;
    }
    r.Read(kDefault, "Deck 0 Chan00 Tx Modulation", c.DevSet);
    c.DevAdj = c.DevSet;
    c.GainAdj = c.GainSet;
    for (std::size_t n = 1; n < freq.size(); ++n)
        freq[n] = c;
}

void ReadDevice0(const IniReader& r, Device0Parms& d, std::bitset<256>& brought)
{
    const DeviceKeys v{r, brought};
    v("Dev 0 Maxtrys", d.MaxTxRetries, {1});
    v("Dev 0 Mintrys", d.MinTxRetries, {2});
    v("Dev 0 Loopback", d.LoopBack, {3});
    v("Dev 0 Turnon Delay", d.TxTurnOn, {10});  // the total; split at the end
    v("Dev 0 Transmit Turnoff", d.TxTurnOff, {11});
    v("Dev 0 Tx Control", d.TxTurnOnResolution, {12});
    ReadBits(v, "Dev 0 Tx inhibit", {{&d.TxInhibit, 0x10}, {&d.TxSenseActiveLow, 0x80}}, 13);
    v("Dev 0 Hot Carrier Hang", d.FastPeakDetectTime, {14});
    v.Note("Dev 0 Network Baud Rate", {15});
    if (const auto rate = r.Int16(kDefault, "Dev 0 Network Baud Rate", d.NetBaudRate))
        d.NetBaudRate = static_cast<std::int16_t>(*rate & 127);
    v("Dev 0 Trunking Debounce", d.TurnOnDebounce, {16});
    ReadBits(v, "Dev 0 Scrambler/Inverter",
             {{&d.Scrambler, 0x01}, {&d.Inverter, 0x02}, {&d.SendScrambledFlags, 0x10}}, 19);
    v("Dev 0 Ackwait Minimum", d.AckWaitTimerMin, {20});
    v("Dev 0 Ackwait Range", d.AckWaitTimerRange, {21});
    v("Dev 0 CSMA Minimum", d.CsmaTimerMin, {22});
    v("Dev 0 CSMA Range", d.CsmaTimerRange, {23});
    v("Dev 0 Error Alert", d.ErrorAlertDuration, {26});
    v("Dev 0 Max Tx On Time", d.TxTimeout, {31});
    v("Dev 0 Beacon Interval", d.BeaconInterval, {33});
    {
        // CSMA mode is bit 0x01 or 0x10.
        std::int32_t current = 0;
        const std::array<std::pair<bool*, std::int32_t>, 7> flags = {{
            {&d.CsmaMode, 0x01}, {&d.CsmaModeForAcks, 0x02}, {&d.CsmaDiscardMode, 0x04},
            {&d.MasterMode, 0x08}, {&d.FullDuplex, 0x20}, {&d.TxDiagnostics, 0x40},
            {&d.SelectiveDataDelivery, 0x80}}};
        for (const auto& [field, mask] : flags)
            if (*field)
                current |= mask;
        v.Note("Dev 0 Station Mode", {130});
        if (const auto value = r.Int16(kDefault, "Dev 0 Station Mode", static_cast<std::int16_t>(current))) {
            for (const auto& [field, mask] : flags)
                *field = (*value & mask) != 0;
            d.CsmaMode = (*value & 0x11) != 0;
        }
    }
    v("Dev 0 Max Queue Length", d.MaxQueueLength, {140});
    v("Dev 0 Min Queue Length", d.MinQueueLength, {141});
    v("Dev 0 Min Free Memory", d.MinFreeQueueLength, {142});
    v("Dev 0 Original Address", d.OriginAddress, {159, 160});
    v("Dev 0 Switch Mode", d.SwitchMode, {164});
    v("Dev 0 Broadcast Rx Addr.", d.BroadcastRxAddress, {165});
    v("Dev 0 Packet Length", d.PacketLength, {200});
    v("Dev 0 Number of Buffers", d.NumberOfBuffers, {205});
    v("Dev 0 Par 209", d.TemperatureCheckTimer, {209});
    v("Dev 0 Suspend time", d.SuspendPeriod, {210});
    v("Dev 0 Par 211", d.SleepCount1, {211});
    v("Dev 0 Par 212", d.SleepCount2, {212});
    v("Dev 0 Par 213", d.SleepCount3, {213});
    v("Dev 0 Par 214", d.WakeupCount, {214});
    v("Dev 0 Activity timeout", d.ActivityTimeout, {215});
    v("Dev 0 Par 216", d.RtsCtsDelay, {216});
    ReadBits(v, "Dev 0 Tx/Rx and Compatibility Modes",
             {{&d.ZoruvurMCompatibility, 0x01}, {&d.TxOnly, 0x02}, {&d.RxOnly, 0x04}, {&d.InvertData, 0x80}}, 217);
    v("Dev 0 Par 218", d.DiagnosticsPort, {218});
    // -1 stands for no value: the field keeps what it held, as for a missing key.
    if (const auto io = r.Int16(kDefault, "Dev 0 Rx Tp Connector", d.ExternalIo); io && *io != -1) {
        d.ExternalIo = *io;
        v.Note("Dev 0 Rx Tp Connector", {219});
    }
    // Settings every import makes, with no key of the file: a start-up value stays one.
    d.TxControlledFanValue = 10;
    d.SelectedChannelIndex = 0;
    d.ChannelSelectVoltageValue = 25;
    d.ChannelScanTimeValue = 0;
}

void ReadDevice1(const IniReader& r, Device1Parms& d, std::bitset<256>& brought)
{
    const DeviceKeys v{r, brought};
    v("Dev 1 Command Access", d.EscapeCharacter, {1});
    ReadBits(v, "Dev 1 Input Echo",
             {{&d.EchoInput, 0x01}, {&d.EchoCommand, 0x02}, {&d.EchoEscapeCharacter, 0x04}}, 2);
    ReadBits(v, "Dev 1 Data Forwarding", {{&d.CrForwardControl, 0x02}}, 3);
    v("Dev 1 Idle Timer", d.DataForwardTimer, {4});
    ReadBits(v, "Dev 1 Input Flow Control", {{&d.TxXonXoffFlowControl, 0x01}}, 5);
    ReadBits(v, "Dev 1 Break Action",
             {{&d.TxBreakCharacter, 0x04}, {&d.EnterCommandModeWithBreakCharacter, 0x08}}, 7);
    ReadBits(v, "Dev 1 Discard Output", {{&d.DiscardRxData, 0x01}}, 8);
    v("Dev 1 DTE Baud Rate", d.DteBaudRate, {11});
    ReadBits(v, "Dev 1 Output Flow Ctrl", {{&d.RxXonXoffFlowControl, 0x01}}, 12);
    ReadBits(v, "Dev 1 Linefeed Insertion", {{&d.RxLfInsert, 0x01}, {&d.TxLfInsert, 0x02}, {&d.EchoLf, 0x04}}, 13);
    v("Dev 1 Backspace Char.", d.BackSpaceCharacter, {16});
    v("Dev 1 Line Delete Char.", d.LineDeleteCharacter, {17});
    {
        const std::int32_t current =
            (d.ParityBits & 0x03) | ((d.StopBits & 0x03) << 2) | ((d.DataBits & 0x03) << 4);
        v.Note("Dev 1 Word/Stop/Parity", {120});
        if (const auto value = r.Int16(kDefault, "Dev 1 Word/Stop/Parity", static_cast<std::int16_t>(current))) {
            d.ParityBits = static_cast<std::int16_t>(*value & 0x03);
            d.StopBits = static_cast<std::int16_t>((*value >> 2) & 0x03);
            d.DataBits = static_cast<std::int16_t>((*value >> 4) & 0x03);
        }
    }
    v("Dev 1 Aux. Data Forward", d.TxForwardCharacter1, {121, 122});
    v("Dev 1 Aux. Data Forward", d.TxForwardCharacter2, {121, 122});
    ReadBits(v, "Dev 1 Suspend Output", {{&d.SuspendOutput, 0x01}}, 125);
    ReadBits(v, "Dev 1 Device Mode",
             {{&d.RxCurrentDestinationOnly, 0x01}, {&d.IdentifyPacketSource, 0x02}, {&d.QspMode, 0x04},
              {&d.NarRequired, 0x80}}, 130);
    v("Dev 1 Break Duration", d.BreakDuration, {140});
    v("Dev 1 Input Flow Wait", d.InputFlowControlWait, {141});
    v("Dev 1 Input XOFF Char", d.InputXoffCharacter, {150});
    v("Dev 1 Input XON Char", d.InputXonCharacter, {151});
    v("Dev 1 Output XOFF Char", d.OutputXoffCharacter, {152});
    v("Dev 1 Output XON Char", d.OutputXonCharacter, {153});
    v("Dev 1 Destination Station", d.DestinationStationAddress, {160});
    v("Dev 1 Destination Device", d.DestinationDeviceNumber, {161});
    v.Note("Dev 1 DCD Control", {175});
    if (const auto dcd = r.Int16(kDefault, "Dev 1 DCD Control", static_cast<std::int16_t>(d.DcdSwitched ? 130 : 1)))
        d.DcdSwitched = (*dcd & 0x80) != 0;
    v("Dev 1 Forwarding Length", d.DataForwardLength, {200});
    ReadBits(v, "Dev 1 Reserved", {{&d.DoxMode, 0x20}}, 250);
}

// The values the file brings are the set's own from now on: neither unread nor start-up
// values, so that every job writes them. What the import sets without a key of the file (the
// fixed settings, the board revision, the working tune points' FC adjusts, the copies of
// channel 0) leaves a start-up value one.
void NoteBroughtValues(const IniReader& r, ModemParmImage& image, const ModemParmImage& before,
                       const std::array<std::bitset<256>, 2>& devices)
{
    const auto holdsAny = [&r](const auto& sectionsAndKeys) {
        for (const auto& [section, key] : sectionsAndKeys)
            if (r.HasKey(section, key))
                return true;
        return false;
    };
    std::vector<std::pair<std::string_view, std::string>> radioKeys = {
        {kSetup2, "Deck 0 Radio Type Code"}, {kSetup2, "Deck 0 Chan00 Lowest Frequency"},
        {kSetup2, "Deck 0 Chan00 Highest Frequency"}, {kDefault, "Deck 0 Chan00 Radio Range Code"},
        {kDefault, "Deck 0 Chan00 Rssi Meter Factor"}, {kDefault, "Deck 0 Chan00 Power Meter Factor"},
        {kDefault, "Deck 0 Chan00 CS"}};
    for (const char* point : {" Low", " Mid", " High"})
        for (const char* name : {"Deck 0 Chan00 Front End Tuning", "Deck 0 Chan00 Flatness Tuning",
                                 "Deck 0 Chan00 Power Normalization"})
            radioKeys.emplace_back(kDefault, std::string(name) + point);
    std::vector<std::pair<std::string_view, std::string>> channelKeys;
    for (const char* key : kChannelKeys)
        channelKeys.emplace_back(kDefault, key);

    const std::vector<std::pair<std::string_view, std::string>> identityKeys = {
        {kDefault, "Dev 0 Original Address"}, {kDefault, "PRODUCT"}, {kDefault, "MAJOR VERSION"},
        {kDefault, "MINOR VERSION"}};

    CarryStartUpValues(image, before);
    if (holdsAny(identityKeys))
        image.StartUp.Identity.reset();
    if (holdsAny(radioKeys))
        image.StartUp.Radio.reset();
    if (holdsAny(channelKeys))
        image.StartUp.Channels.reset();
    const bool comment = r.HasKey(kDefault, "COMMENT");
    for (UnreadValues* marks : image.SourceMarks()) {
        if (comment)
            marks->Comment = false;
        for (std::size_t device = 0; device < devices.size(); ++device)
            marks->Devices[device] &= ~devices[device];
    }
}

// The three table sections, in the order they are read. A section the file lacks leaves its
// table and ID as they were. The rows of the sections the file holds pass through one buffer
// of 16 values that starts at zero and is never cleared: a missing row, a short row or a
// value that is no number keeps in those places what the last row read before it held, of
// whichever table; values past the sixteenth are ignored. A table entry is a byte (the
// temperature table's signed bytes held as 0..255), so each value keeps its low eight bits,
// as the data file and the modem keep them. A section the file holds takes its ID from the
// file (none gives 0), so that rows never stay under another set's ID. The tables are valid
// when all three IDs are non-zero, a table the file lacks counting only when the tables were
// valid before; a file without table sections leaves their validity as it was. True when the
// file brings tables: a section it holds has rows or a non-zero ID (sections that hold only
// "Table ID=0" are a unit without tables).
bool ReadTables(const IniReader& r, CalibrationTables& t)
{
    t.NumTablesPresent = 3;
    struct Section {
        std::string_view name;
        std::int32_t CalibrationTables::*id;
        bool temperature;
        std::array<std::int16_t, 256> CalibrationTables::*table;
    };
    const std::array<Section, 3> sections = {{
        {"RSSI TABLE", &CalibrationTables::RssiTableID, false, &CalibrationTables::RssiTable},
        {"RSSI COMPENSATION TABLE", &CalibrationTables::RssiTempTableID, true, &CalibrationTables::RssiTempTable},
        {"POWER TABLE", &CalibrationTables::PwrTableID, false, &CalibrationTables::PwrTable},
    }};
    bool brought = false;
    std::array<std::int16_t, 16> row{};
    std::size_t held = 0;
    for (const Section& s : sections) {
        if (!r.HasSection(s.name))
            continue;
        ++held;
        std::int32_t id = 0;
        r.Read(s.name, "Table ID", id);
        t.*(s.id) = id;
        brought = brought || id != 0;
        auto& table = t.*(s.table);
        for (int n = 0; n < 16; ++n) {
            const std::string text = r.Text(s.name, "DATA " + Convert::FormatNumber(n, "000"), "");
            brought = brought || !text.empty();
            General::SplitToIntegers(row, text, 0, ",");
            for (int i = 0; i < 16; ++i) {
                const int index = s.temperature ? RssiTempCell(n, i) : 16 * n + i;
                table[static_cast<std::size_t>(index)] =
                    static_cast<std::int16_t>(row[static_cast<std::size_t>(i)] & 0xFF);
            }
        }
    }
    if (held > 0) {
        const bool allIds = t.RssiTableID != 0 && t.RssiTempTableID != 0 && t.PwrTableID != 0;
        t.TablesValid = allIds && (t.TablesValid || held == sections.size());
    }
    return brought;
}

} // namespace

bool ImportSetupFile(ModemParmImage& dstParms, const std::string& tmpPath)
{
    if (!ParamFiles::FileExists(tmpPath))
        return false;
    const IniReader r(tmpPath);
    const ModemParmImage before = dstParms;
    ReadIdentity(r, dstParms.Identity);
    ReadRadio(r, dstParms.Tune, dstParms.Freq);
    std::array<std::bitset<256>, 2> brought{};
    ReadDevice0(r, dstParms.Dev0, brought[0]);
    ReadDevice1(r, dstParms.Dev1, brought[1]);
    NoteBroughtValues(r, dstParms, before, brought);
    // Tables that are not valid are neither saved nor programmed: the operator hears of it
    // when the file brought tables. Valid tables the file brought are the set's own from now
    // on, saved and written like tables a read brought.
    const bool broughtTables = ReadTables(r, dstParms.Table);
    if (broughtTables && dstParms.Table.TablesValid)
        dstParms.Unread.Table = false;
    else if (broughtTables)
        Platform::MsgBox("The calibration tables of " + tmpPath +
                             " are not complete: each of the three tables needs a Table ID. "
                             "The tables are not kept with the parameters.",
                         Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation, "Setup File");
    DidararIVParms::SplitTxTurnOn(dstParms);
    return true;
}

} // namespace DidararIVSpecial
