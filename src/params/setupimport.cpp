#include "params/setupimport.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "params/inifields.h"
#include "platform/dialogs.h"
#include "radio/channelparms.h"
#include "radio/radspecs.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace DidararIVSpecial {
namespace {

using ParamFiles::IniReader;

constexpr std::string_view kDefault = "Default Section";
constexpr std::string_view kSetup2 = "LUMENWAVE SETUP2";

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

// A packed key: (field, bit) pairs. The default is built from the current fields, so a
// missing key leaves them as they are.
using Bits = std::vector<std::pair<bool*, std::int32_t>>;

void ReadBits(const IniReader& r, std::string_view key, const Bits& bits, std::int32_t extraDefault = 0)
{
    std::int32_t current = extraDefault;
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

void ReadDevice0(const IniReader& r, Device0Parms& d)
{
    r.Read(kDefault, "Dev 0 Maxtrys", d.MaxTxRetries);
    r.Read(kDefault, "Dev 0 Mintrys", d.MinTxRetries);
    r.Read(kDefault, "Dev 0 Loopback", d.LoopBack);
    r.Read(kDefault, "Dev 0 Turnon Delay", d.TxTurnOn);  // the total; split at the end
    r.Read(kDefault, "Dev 0 Transmit Turnoff", d.TxTurnOff);
    r.Read(kDefault, "Dev 0 Tx Control", d.TxTurnOnResolution);
    ReadBits(r, "Dev 0 Tx inhibit", {{&d.TxInhibit, 0x10}, {&d.TxSenseActiveLow, 0x80}});
    r.Read(kDefault, "Dev 0 Hot Carrier Hang", d.FastPeakDetectTime);
    if (const auto rate = r.Int16(kDefault, "Dev 0 Network Baud Rate", d.NetBaudRate))
        d.NetBaudRate = static_cast<std::int16_t>(*rate & 127);
    r.Read(kDefault, "Dev 0 Trunking Debounce", d.TurnOnDebounce);
    ReadBits(r, "Dev 0 Scrambler/Inverter",
             {{&d.Scrambler, 0x01}, {&d.Inverter, 0x02}, {&d.SendScrambledFlags, 0x10}});
    r.Read(kDefault, "Dev 0 Ackwait Minimum", d.AckWaitTimerMin);
    r.Read(kDefault, "Dev 0 Ackwait Range", d.AckWaitTimerRange);
    r.Read(kDefault, "Dev 0 CSMA Minimum", d.CsmaTimerMin);
    r.Read(kDefault, "Dev 0 CSMA Range", d.CsmaTimerRange);
    r.Read(kDefault, "Dev 0 Error Alert", d.ErrorAlertDuration);
    r.Read(kDefault, "Dev 0 Max Tx On Time", d.TxTimeout);
    r.Read(kDefault, "Dev 0 Beacon Interval", d.BeaconInterval);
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
        if (const auto value = r.Int16(kDefault, "Dev 0 Station Mode", static_cast<std::int16_t>(current))) {
            for (const auto& [field, mask] : flags)
                *field = (*value & mask) != 0;
            d.CsmaMode = (*value & 0x11) != 0;
        }
    }
    r.Read(kDefault, "Dev 0 Max Queue Length", d.MaxQueueLength);
    r.Read(kDefault, "Dev 0 Min Queue Length", d.MinQueueLength);
    r.Read(kDefault, "Dev 0 Min Free Memory", d.MinFreeQueueLength);
    r.Read(kDefault, "Dev 0 Original Address", d.OriginAddress);
    r.Read(kDefault, "Dev 0 Switch Mode", d.SwitchMode);
    r.Read(kDefault, "Dev 0 Broadcast Rx Addr.", d.BroadcastRxAddress);
    r.Read(kDefault, "Dev 0 Packet Length", d.PacketLength);
    r.Read(kDefault, "Dev 0 Number of Buffers", d.NumberOfBuffers);
    r.Read(kDefault, "Dev 0 Par 209", d.TemperatureCheckTimer);
    r.Read(kDefault, "Dev 0 Suspend time", d.SuspendPeriod);
    r.Read(kDefault, "Dev 0 Par 211", d.SleepCount1);
    r.Read(kDefault, "Dev 0 Par 212", d.SleepCount2);
    r.Read(kDefault, "Dev 0 Par 213", d.SleepCount3);
    r.Read(kDefault, "Dev 0 Par 214", d.WakeupCount);
    r.Read(kDefault, "Dev 0 Activity timeout", d.ActivityTimeout);
    r.Read(kDefault, "Dev 0 Par 216", d.RtsCtsDelay);
    ReadBits(r, "Dev 0 Tx/Rx and Compatibility Modes",
             {{&d.ZoruvurMCompatibility, 0x01}, {&d.TxOnly, 0x02}, {&d.RxOnly, 0x04}, {&d.InvertData, 0x80}});
    r.Read(kDefault, "Dev 0 Par 218", d.DiagnosticsPort);
    r.Read(kDefault, "Dev 0 Rx Tp Connector", d.ExternalIo);
    d.TxControlledFanValue = 10;
    d.SelectedChannelIndex = 0;
    d.ChannelSelectVoltageValue = 25;
    d.ChannelScanTimeValue = 0;
}

void ReadDevice1(const IniReader& r, Device1Parms& d)
{
    r.Read(kDefault, "Dev 1 Command Access", d.EscapeCharacter);
    ReadBits(r, "Dev 1 Input Echo",
             {{&d.EchoInput, 0x01}, {&d.EchoCommand, 0x02}, {&d.EchoEscapeCharacter, 0x04}});
    ReadBits(r, "Dev 1 Data Forwarding", {{&d.CrForwardControl, 0x02}});
    r.Read(kDefault, "Dev 1 Idle Timer", d.DataForwardTimer);
    ReadBits(r, "Dev 1 Input Flow Control", {{&d.TxXonXoffFlowControl, 0x01}});
    ReadBits(r, "Dev 1 Break Action",
             {{&d.TxBreakCharacter, 0x04}, {&d.EnterCommandModeWithBreakCharacter, 0x08}});
    ReadBits(r, "Dev 1 Discard Output", {{&d.DiscardRxData, 0x01}});
    r.Read(kDefault, "Dev 1 DTE Baud Rate", d.DteBaudRate);
    ReadBits(r, "Dev 1 Output Flow Ctrl", {{&d.RxXonXoffFlowControl, 0x01}});
    ReadBits(r, "Dev 1 Linefeed Insertion", {{&d.RxLfInsert, 0x01}, {&d.TxLfInsert, 0x02}, {&d.EchoLf, 0x04}});
    r.Read(kDefault, "Dev 1 Backspace Char.", d.BackSpaceCharacter);
    r.Read(kDefault, "Dev 1 Line Delete Char.", d.LineDeleteCharacter);
    {
        const std::int32_t current =
            (d.ParityBits & 0x03) | ((d.StopBits & 0x03) << 2) | ((d.DataBits & 0x03) << 4);
        if (const auto value = r.Int16(kDefault, "Dev 1 Word/Stop/Parity", static_cast<std::int16_t>(current))) {
            d.ParityBits = static_cast<std::int16_t>(*value & 0x03);
            d.StopBits = static_cast<std::int16_t>((*value >> 2) & 0x03);
            d.DataBits = static_cast<std::int16_t>((*value >> 4) & 0x03);
        }
    }
    r.Read(kDefault, "Dev 1 Aux. Data Forward", d.TxForwardCharacter1);
    r.Read(kDefault, "Dev 1 Aux. Data Forward", d.TxForwardCharacter2);
    ReadBits(r, "Dev 1 Suspend Output", {{&d.SuspendOutput, 0x01}});
    ReadBits(r, "Dev 1 Device Mode",
             {{&d.RxCurrentDestinationOnly, 0x01}, {&d.IdentifyPacketSource, 0x02}, {&d.QspMode, 0x04},
              {&d.NarRequired, 0x80}});
    r.Read(kDefault, "Dev 1 Break Duration", d.BreakDuration);
    r.Read(kDefault, "Dev 1 Input Flow Wait", d.InputFlowControlWait);
    r.Read(kDefault, "Dev 1 Input XOFF Char", d.InputXoffCharacter);
    r.Read(kDefault, "Dev 1 Input XON Char", d.InputXonCharacter);
    r.Read(kDefault, "Dev 1 Output XOFF Char", d.OutputXoffCharacter);
    r.Read(kDefault, "Dev 1 Output XON Char", d.OutputXonCharacter);
    r.Read(kDefault, "Dev 1 Destination Station", d.DestinationStationAddress);
    r.Read(kDefault, "Dev 1 Destination Device", d.DestinationDeviceNumber);
    if (const auto dcd = r.Int16(kDefault, "Dev 1 DCD Control", static_cast<std::int16_t>(d.DcdSwitched ? 130 : 1)))
        d.DcdSwitched = (*dcd & 0x80) != 0;
    r.Read(kDefault, "Dev 1 Forwarding Length", d.DataForwardLength);
    ReadBits(r, "Dev 1 Reserved", {{&d.DoxMode, 0x20}});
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
    ReadIdentity(r, dstParms.Identity);
    ReadRadio(r, dstParms.Tune, dstParms.Freq);
    ReadDevice0(r, dstParms.Dev0);
    ReadDevice1(r, dstParms.Dev1);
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
