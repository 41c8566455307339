/*
 * Reports how two parameter images differ, as text lines appended to the caller's string. The
 * reports for a single device compare the image records field by field and use the encoded
 * parameter lists only for the values they print, while CompareAllDeviceParms compares the encoded
 * lists themselves. CompareRestoredParms runs that list comparison first, then adds comment, CWID,
 * short ID, radio and table differences to the same text. Radio differences are judged on channel
 * records unpacked by GetChannelRadioParms.
 */
#include "params/comparereports.h"

#include "foundation/convert.h"
#include "modem/globalx.h"
#include "params/devicelists.h"
#include "radio/calibration.h"
#include "radio/channelparms.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

namespace DidararIVParms {
namespace {

// Value a parameter shows when an image's gates leave it out of its list.
constexpr std::int16_t NotInList = 256;

// Collects the lines of one device comparison from the full lists of both images.
class DeviceReport {
public:
    // Keeps references to both lists and to the report text, so all three must outlive this
    // object.
    DeviceReport(const char* device, const ParmList& first, const ParmList& second,
                 std::string& report)
        : device_(device), first_(first), second_(second), report_(report)
    {
    }

    // The caller decides whether the parameter differs; the lists only supply the numbers shown. A
    // line is therefore written even when both coded values print alike, and a parameter absent
    // from the second list shows as "/ 256".
    void Line(std::int16_t number, bool differs)
    {
        if (!differs)
            return;
        ++count_;
        report_ += device_;
        report_ += Convert::FormatNumber(number, "000");
        report_ += " = ";
        report_ += Convert::FormatNumber(GlobalX::LookupPairValue(first_, number, NotInList), "000");
        report_ += " / ";
        report_ += Convert::FormatNumber(GlobalX::LookupPairValue(second_, number, NotInList), "000");
        report_ += "\r\n";
    }

    std::int16_t Count() const { return count_; }

private:
    const char* device_;
    const ParmList& first_;
    const ParmList& second_;
    std::string& report_;
    std::int16_t count_ = 0;
};

// Returns a test that takes member pointers and is true as soon as one of those members differs
// between a and b. It holds references to both records, so it must not outlive them.
template <typename D>
auto DiffersIn(const D& a, const D& b)
{
    return [&a, &b](auto... members) { return ((a.*members != b.*members) || ...); };
}

// The comparison of a data port (device 1 or 2, the image's member port): the parameters
// of the shared record, then the port's own modes (device 1's DOX mode in 175 and 250).
template <typename D>
std::int16_t ComparePortDevice(const char* head, D ModemParmImage::*port,
                               std::int16_t (*encode)(ParmList&, const ModemParmImage&),
                               const ModemParmImage& first, const ModemParmImage& second,
                               std::string& report)
{
    ParmList l1, l2;
    encode(l1, first);
    encode(l2, second);
    DeviceReport r(head, l1, l2, report);
    const auto differs = DiffersIn(first.*port, second.*port);
    r.Line(4, differs(&D::DataForwardTimer));
    // Two fields share this parameter, so a change in either or both gives one line.
    r.Line(7, differs(&D::TxBreakCharacter, &D::EnterCommandModeWithBreakCharacter));
    r.Line(11, differs(&D::DteBaudRate));
    r.Line(120, differs(&D::ParityBits, &D::StopBits, &D::DataBits));
    // The branch not taken is discarded at compile time, so the other port's record needs no
    // DoxMode member.
    if constexpr (std::is_same_v<D, Device1Parms>)
        r.Line(175, differs(&D::DcdSwitched, &D::DoxMode));
    else
        r.Line(175, differs(&D::DcdSwitched));
    // Reported only when both units support the feature; a field difference between a unit with it
    // and one without stays silent.
    r.Line(177, GlobalX::SupportsFeature204(first.Identity)
                    && GlobalX::SupportsFeature204(second.Identity)
                    && differs(&D::DeferredDataDelivery));
    if constexpr (std::is_same_v<D, Device1Parms>)
        r.Line(250, differs(&D::DoxMode));
    else
        r.Line(250, differs(&D::ZovaMode, &D::LongHeaderMode));
    return r.Count();
}

} // namespace

std::int16_t CompareDev0Parms(const ModemParmImage& first, const ModemParmImage& second,
                              std::string& report)
{
    using D = Device0Parms;
    ParmList l1, l2;
    EncodeDev0Parms(l1, first);
    EncodeDev0Parms(l2, second);
    DeviceReport r("DEV0:", l1, l2, report);
    const auto differs = DiffersIn(first.Dev0, second.Dev0);
    // A model change alone is enough to report parameter 15, even if baud rate and bandwidth
    // match.
    const bool modelDiffers = first.Identity.modelCode != second.Identity.modelCode;
    // Only the first image's model is tested: with a ZoruvurMX first and another model second,
    // modelDiffers already makes parameter 217 appear, whatever the fields hold.
    const bool firstModel24 = first.Identity.modelCode == ModelCode::ZoruvurMX
        || first.Identity.modelCode == ModelCode::ZoruvurZova;
    // The fan and sixteen-channel parameters need the feature in both units, so one found in a
    // single unit yields no line.
    const bool bothFan = GlobalX::SupportsFanControl(first.Identity)
        && GlobalX::SupportsFanControl(second.Identity);
    const bool bothSixteen = GlobalX::SupportsSixteenChannels(first.Identity)
        && GlobalX::SupportsSixteenChannels(second.Identity);

    r.Line(10, differs(&D::TxTurnOn, &D::ExtendedTxTurnOn));
    r.Line(15, differs(&D::NetBaudRate) || modelDiffers || first.Tune.ChanBW != second.Tune.ChanBW);
    r.Line(31, differs(&D::TxTimeout));
    // One parameter covers all seven fields, so several changes among them still give a single
    // line.
    r.Line(130, differs(&D::CsmaMode, &D::CsmaModeForAcks, &D::CsmaDiscardMode, &D::MasterMode,
                        &D::FullDuplex, &D::TxDiagnostics, &D::SelectiveDataDelivery));
    r.Line(160, differs(&D::OriginAddress));
    r.Line(210, differs(&D::SuspendPeriod));
    r.Line(215, differs(&D::ActivityTimeout));
    r.Line(217, firstModel24
                    && (modelDiffers
                        || differs(&D::ZoruvurMCompatibility, &D::TxOnly, &D::RxOnly, &D::InvertData)));
    r.Line(219, differs(&D::ExternalIo));
    r.Line(220, bothFan && differs(&D::TxControlledFanValue));
    r.Line(221, bothSixteen && differs(&D::SelectedChannelIndex));
    r.Line(222, bothSixteen && differs(&D::ChannelSelectVoltageValue));
    r.Line(223, bothSixteen && differs(&D::ChannelScanTimeValue));
    return r.Count();
}

std::int16_t CompareDev1Parms(const ModemParmImage& first, const ModemParmImage& second,
                              std::string& report)
{
    // The type of the member pointer sets D, and with it the branches taken for parameters 175 and
    // 250.
    return ComparePortDevice("DEV1:", &ModemParmImage::Dev1, EncodeDev1Parms, first, second, report);
}

std::int16_t CompareDev2Parms(const ModemParmImage& first, const ModemParmImage& second,
                              std::string& report)
{
    return ComparePortDevice("DEV2:", &ModemParmImage::Dev2, EncodeDev2Parms, first, second, report);
}

// Walks the lists of before only, so a parameter found in now alone is mentioned nowhere. Values
// are compared as encoded, so a field that no list carries cannot show up here.
std::int16_t CompareAllDeviceParms(const ModemParmImage& before, const ModemParmImage& now,
                                   std::string& report, std::string& missing)
{
    using Encode = std::int16_t (*)(ParmList&, const ModemParmImage&);
    const std::array<std::pair<const char*, Encode>, 3> devices = {{
        {"DEV0:", EncodeDev0Parms},
        {"DEV1:", EncodeDev1Parms},
        {"DEV2:", EncodeDev2Parms},
    }};
    std::int16_t count = 0;
    for (const auto& [head, encode] : devices) {
        // Fresh lists for each device keep equal numbers apart, such as 175, which is compared for
        // both DEV1 and DEV2.
        ParmList was, is;
        encode(was, before);
        encode(is, now);
        for (const ParmPair& pair : was) {
            if (pair.parmNumber == EndOfListPair.parmNumber)
                continue;
            const auto held = std::find_if(is.begin(), is.end(), [&pair](const ParmPair& p) {
                return p.parmNumber == pair.parmNumber;
            });
            // The end() test has to come first, since held may point to no entry; such a parameter
            // falls through to the missing text.
            if (held != is.end() && held->parmValue == pair.parmValue)
                continue;
            std::string& lines = held == is.end() ? missing : report;
            lines += head;
            lines += Convert::FormatNumber(pair.parmNumber, "000");
            lines += " = ";
            lines += Convert::FormatNumber(pair.parmValue, "000");
            lines += " / ";
            lines += held == is.end() ? std::string("---") : Convert::FormatNumber(held->parmValue, "000");
            lines += "\r\n";
            if (held != is.end())
                ++count;
        }
    }
    return count;
}

// The return value counts each differing device parameter, the comment, the CWID and the short ID
// once, and the radio section and the tables once each, however many lines they append. Zero does
// not prove that nothing changed: parameters that went to missing are not in it.
std::int16_t CompareRestoredParms(const ModemParmImage& kept, const ModemParmImage& now, bool withCwid,
                                  std::string& report, std::string& missing)
{
    std::int16_t count = CompareAllDeviceParms(kept, now, report, missing);
    // Compares the texts as they would be printed, so two values that format alike count as equal.
    auto line = [&](const std::string& label, const std::string& before, const std::string& after) {
        if (before == after)
            return;
        report += label + " = " + before + " / " + after + "\r\n";
        ++count;
    };
    auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
    line("Comment", quoted(kept.Identity.comment), quoted(now.Identity.comment));
    if (withCwid) {
        // A write sends an empty CWID text as one blank.
        auto cwid = [&quoted](const CwidParameters& c) {
            // With interval 10, both an empty text and a single blank become 10," ", so an empty
            // text that was written back is not reported as changed.
            return std::to_string(c.interval) + "," + quoted(c.idText.empty() ? std::string(" ") : c.idText);
        };
        line("CWID", cwid(kept.Cwid), cwid(now.Cwid));
    }
    line("Short ID", std::to_string(kept.Identity.shortId), std::to_string(now.Identity.shortId));
    if (CompareRadioParms(kept, now, report))
        ++count;
    if (Tables::CompareTables(kept.Table, now.Table, report))
        ++count;
    return count;
}

bool CompareRadioParms(const ModemParmImage& tmpParmsA, const ModemParmImage& tmpParmsB,
                       std::string& dstReport)
{
    // The report may already hold text from earlier comparisons, so growth beyond this length, not
    // a non-empty string, tells whether something differed.
    const std::size_t startLength = dstReport.size();
    auto line = [&](const char* label, bool differs) {
        if (differs) {
            dstReport += label;
            dstReport += "\r\n";
        }
    };
    auto indexed = [&](const char* label, int index, bool differs) {
        if (differs) {
            dstReport += label;
            dstReport += std::to_string(index);
            dstReport += ")\r\n";
        }
    };

    // Channels 1 to 15 are compared only if both units have them; otherwise the channel loop below
    // runs for channel 0 alone.
    const int lastChannel = (GlobalX::SupportsSixteenChannels(tmpParmsA.Identity)
                             && GlobalX::SupportsSixteenChannels(tmpParmsB.Identity))
        ? ChannelCount - 1
        : 0;

    ChannelRadioParms a, b;
    // The radio section fields are read from the records unpacked for channel 0 and compared once,
    // not per channel.
    DidararIVSynthesizer::GetChannelRadioParms(a, tmpParmsA.Tune, tmpParmsA.Freq, 0);
    DidararIVSynthesizer::GetChannelRadioParms(b, tmpParmsB.Tune, tmpParmsB.Freq, 0);
    line("Tune:ChanBW", a.ChanBW != b.ChanBW);
    line("Tune:HiBand", a.HiBand != b.HiBand);
    line("Tune:Sa7026Synth", a.Sa7026Synth != b.Sa7026Synth);
    line("Tune:RadioType", a.RadioType != b.RadioType);
    line("Tune:RadioRange", a.RadioRange != b.RadioRange);
    line("Tune:RssiCalAdj", a.RssiCalAdj != b.RssiCalAdj);
    line("Tune:PwrCalAdj", a.PwrCalAdj != b.PwrCalAdj);
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        indexed("Tune:FrontAdj(", i, a.FrontAdj[k] != b.FrontAdj[k]);
        indexed("Tune:ModAdj(", i, a.ModAdj[k] != b.ModAdj[k]);
        indexed("Tune:PwrAdj(", i, a.PwrAdj[k] != b.PwrAdj[k]);
        indexed("Tune:RxMod8(", i, a.RxMod8[k] != b.RxMod8[k]);
        indexed("Tune:RxMod5(", i, a.RxMod5[k] != b.RxMod5[k]);
        indexed("Tune:TxMod8(", i, a.TxMod8[k] != b.TxMod8[k]);
        indexed("Tune:TxMod5(", i, a.TxMod5[k] != b.TxMod5[k]);
    }
    line("Tune:RssiThresh", a.RssiThresh != b.RssiThresh);
    line("Tune:SpecialChanFreqWarp", a.SpecialChanFreqWarp != b.SpecialChanFreqWarp);

    for (int c = 0; c <= lastChannel; ++c) {
        const auto channel = static_cast<std::int16_t>(c);
        DidararIVSynthesizer::GetChannelRadioParms(a, tmpParmsA.Tune, tmpParmsA.Freq, channel);
        DidararIVSynthesizer::GetChannelRadioParms(b, tmpParmsB.Tune, tmpParmsB.Freq, channel);
        indexed("Freq:RxFreq(", c, a.RxFreq != b.RxFreq);
        indexed("Freq:FrontSet(", c, a.FrontSet != b.FrontSet);
        indexed("Freq:GainSet(", c, a.GainSet != b.GainSet);
        indexed("Freq:TxFreq(", c, a.TxFreq != b.TxFreq);
        indexed("Freq:ModSet(", c, a.ModSet != b.ModSet);
        indexed("Freq:UserPwrSet(", c, a.UserPwrSet != b.UserPwrSet);
        indexed("Freq:PwrSet(", c, a.PwrSet != b.PwrSet);
        indexed("Freq:PwrMeter(", c, a.PwrMeter != b.PwrMeter);
        indexed("Freq:FreqWarpAdj(", c, a.FreqWarpAdj != b.FreqWarpAdj);
        indexed("Freq:DevSet(", c, a.DevSet != b.DevSet);
        indexed("Freq:DevAdj(", c, a.DevAdj != b.DevAdj);
        indexed("Freq:GainAdj(", c, a.GainAdj != b.GainAdj);
    }
    return dstReport.size() != startLength;
}

} // namespace DidararIVParms
