/*
 * Turns the image read from a unit into the set a job will use, by copying chosen parts of a
 * stored set over it. The merge functions all end in MergeInto, which first collects the
 * compatibility text and then copies field by field according to a Merge kind. The destination is
 * therefore already changed when ConfirmMerge shows that text, and a refusal does not undo
 * anything. The global ProductionMode picks the wording, lets the radio kind travel and lets
 * prompt A continue, so it must hold the same value from merge to prompt.
 */
#include "params/merges.h"

#include "foundation/modes.h"
#include "modem/globalx.h"
#include "params/factorydefaults.h"
#include "platform/dialogs.h"
#include "radio/calibration.h"
#include "radio/synthesizer.h"

namespace DidararIVSpecial {
namespace {

// Selects which groups of fields MergeInto copies. CopyAll serves both MergeParmsFromFile3 and the
// restore, so a change to it affects both.
enum class Merge { Copy, Program, CopyAll, Zova };

constexpr const char* kAlertTitle = "Programming Alert!";
constexpr const char* kProceed = "Do you want to Proceed?";

// Compares the sets without changing either. It has to see dst before the merge, because
// afterwards copied radio fields would be equal and their findings would vanish.
std::string CompatibilityText(const ModemParmImage& dst, const ModemParmImage& src)
{
    std::string text;
    // In production mode every merge kind overwrites these three radio fields, hence "is to be
    // changed"; the other wording reports a mismatch.
    auto finding = [&](bool differs, const char* production, const char* field) {
        if (differs) {
            text += ProductionMode ? production : field;
            text += "\r\n";
        }
    };
    finding(dst.Tune.ChanBW != src.Tune.ChanBW, "Channel Bandwidth Setting is to be changed.",
            "Channel Bandwidth Settings are NOT Compatible.");
    finding(dst.Tune.RadioType != src.Tune.RadioType, "Radio Type Setting is to be changed.",
            "Radio Type Settings are NOT Compatible.");
    finding(dst.Tune.RadioRange != src.Tune.RadioRange, "Radio Range Setting is to be changed.",
            "Radio Range Settings are NOT Compatible.");
    // The unit being written sets the limit, not the source. A source address of 300 is reported
    // for a unit limited to 254 and accepted by one limited to 1023; 254 itself passes in both.
    const std::int16_t limit = GlobalX::SupportsWideShortId(dst.Identity) ? 1023 : 254;
    if (src.Dev0.OriginAddress > limit)
        text += "Short ID Setting is too large.  It will be truncated\r\n";
    return text;
}

std::string MergeInto(ModemParmImage& dst, const ModemParmImage& src, Merge kind,
                      bool freqWarpEnabled, bool programming)
{
    // Must stay ahead of the first assignment to dst, since it compares the unit's original radio
    // settings with the source's.
    const std::string text = CompatibilityText(dst, src);
    const bool all = kind == Merge::CopyAll;
    // Outside production only CopyAll may replace the radio type, range and bandwidth; the other
    // kinds leave those of the unit.
    const bool radioKind = all || ProductionMode;

    // Identity: never the firmware version or serial number.
    if (kind != Merge::Program)
        dst.Identity.shortId = src.Identity.shortId;
    if (all)
        dst.Identity.modelWord = src.Identity.modelWord;
    if (all || (kind == Merge::Copy && ProductionMode))
        dst.Identity.modelCode = src.Identity.modelCode;
    // A value the source's read did not include stays as the unit has it (UnreadValues).
    if ((kind == Merge::Copy || all || (kind == Merge::Zova && !programming)) && !src.Unread.Comment)
        dst.Identity.comment = src.Identity.comment;
    if (!src.Unread.Cwid) {
        dst.Cwid.interval = src.Cwid.interval;
        dst.Cwid.idText = src.Cwid.idText.empty() ? std::string(" ") : src.Cwid.idText;
    }

    RadioTuneParms& t = dst.Tune;
    const RadioTuneParms& s = src.Tune;
    if (radioKind) {
        t.RadioType = s.RadioType;
        t.RadioRange = s.RadioRange;
        t.ChanBW = s.ChanBW;
        t.HiBand = s.HiBand;
        t.Sa7026Synth = s.Sa7026Synth;
    }
    // Adjustments belong to one particular radio, so only CopyAll carries them; the other kinds
    // keep the unit's own even in production mode.
    if (all) {
        t.RssiCalAdj = s.RssiCalAdj;
        t.PwrCalAdj = s.PwrCalAdj;
        t.FrontAdj = s.FrontAdj;
        t.ModAdj = s.ModAdj;
        t.PwrAdj = s.PwrAdj;
        t.RxMod8 = s.RxMod8;
        t.RxMod5 = s.RxMod5;
        t.TxMod8 = s.TxMod8;
        t.TxMod5 = s.TxMod5;
    }
    t.RssiThresh = s.RssiThresh;
    if (kind != Merge::Zova)
        t.SpecialChanFreqWarp = s.SpecialChanFreqWarp;

    // Channels: all sixteen from a set that has them; otherwise the unit's channels get the
    // default plan and only channel 0 travels.
    int lastChannel = ChannelCount - 1;
    // The source's identity decides here, not the unit's. The default plan is built from t after
    // the radio fields above are settled, and the loop below then overwrites channel 0, so neither
    // step can move.
    if (!GlobalX::SupportsSixteenChannels(src.Identity)) {
        DidararIVSA7025::DefaultChannelFreqs(t, dst.Freq);
        lastChannel = 0;
    }
    // A master's set programmed into a remote (or the reverse) swaps receive and transmit.
    const bool crossed = (kind == Merge::Program || kind == Merge::Zova)
        && dst.Dev0.MasterMode != src.Dev0.MasterMode;
    // The crossed flag is already fixed at this point, before MasterMode is copied further down.
    // For Zova a later comparison would find both sides equal and would never cross.
    for (int n = 0; n <= lastChannel; ++n) {
        ChannelFreqEntry& d = dst.Freq[static_cast<std::size_t>(n)];
        const ChannelFreqEntry& c = src.Freq[static_cast<std::size_t>(n)];
        // With crossed set, a source entry receiving on 450 and transmitting on 455 becomes one
        // receiving on 455 and transmitting on 450, so the two ends match.
        d.RxFreq = crossed ? c.TxFreq : c.RxFreq;
        d.TxFreq = crossed ? c.RxFreq : c.TxFreq;
        d.UserPwrSet = c.UserPwrSet;
        if (all || (kind == Merge::Program && freqWarpEnabled))
            d.FreqWarpAdj = c.FreqWarpAdj;
        if (all) {
            d.FrontSet = c.FrontSet;
            d.GainSet = c.GainSet;
            d.ModSet = c.ModSet;
            d.PwrSet = c.PwrSet;
            d.PwrMeter = c.PwrMeter;
            d.DevSet = c.DevSet;
            d.DevAdj = c.DevAdj;
            d.GainAdj = c.GainAdj;
        }
    }

    Device0Parms& d0 = dst.Dev0;
    const Device0Parms& s0 = src.Dev0;
    // Device 0 fields absent from this list, such as MaxTxRetries and CsmaTimerMin, keep the
    // unit's values. A field added to Device0Parms travels only if it is also added here, except
    // in a restore, which copies the whole block.
    d0.TxTurnOn = s0.TxTurnOn;
    d0.ExtendedTxTurnOn = s0.ExtendedTxTurnOn;
    d0.TxTurnOff = s0.TxTurnOff;
    d0.NetBaudRate = s0.NetBaudRate;
    d0.TxTimeout = s0.TxTimeout;
    d0.CsmaMode = s0.CsmaMode;
    d0.CsmaDiscardMode = s0.CsmaDiscardMode;
    d0.TxDiagnostics = s0.TxDiagnostics;
    d0.SelectiveDataDelivery = s0.SelectiveDataDelivery;
    d0.SuspendPeriod = s0.SuspendPeriod;
    d0.ActivityTimeout = s0.ActivityTimeout;
    d0.ZoruvurMCompatibility = s0.ZoruvurMCompatibility;
    d0.TxOnly = s0.TxOnly;
    d0.RxOnly = s0.RxOnly;
    d0.InvertData = s0.InvertData;
    d0.ExternalIo = s0.ExternalIo;
    d0.TxControlledFanValue = s0.TxControlledFanValue;
    d0.SelectedChannelIndex = s0.SelectedChannelIndex;
    d0.ChannelSelectVoltageValue = s0.ChannelSelectVoltageValue;
    d0.ChannelScanTimeValue = s0.ChannelScanTimeValue;
    // Program leaves the unit its role and address, in step with the short ID kept in the identity
    // above.
    if (kind != Merge::Program) {
        d0.MasterMode = s0.MasterMode;
        d0.OriginAddress = s0.OriginAddress;  // too large a value is cut by the list encoding
    }
    // None of these five fields is copied above, so for the other kinds they stay as the unit has
    // them.
    if (kind == Merge::Zova) {
        d0.AckWaitTimerMin = 3;
        d0.AckWaitTimerRange = 7;
        d0.BroadcastRxAddress = 255;
        d0.PacketLength = 192;
        d0.DiagnosticsPort = 2;
    }

    Device1Parms& d1 = dst.Dev1;
    const Device1Parms& s1 = src.Dev1;
    d1.DataForwardTimer = s1.DataForwardTimer;
    d1.TxBreakCharacter = s1.TxBreakCharacter;
    d1.DteBaudRate = s1.DteBaudRate;
    d1.ParityBits = s1.ParityBits;
    d1.StopBits = s1.StopBits;
    d1.DataBits = s1.DataBits;
    d1.DeferredDataDelivery = s1.DeferredDataDelivery;
    d1.DoxMode = s1.DoxMode;
    d1.DcdSwitched = kind == Merge::Zova ? false : s1.DcdSwitched;
    // The only device 2 field this function touches.
    if (kind == Merge::Zova)
        dst.Dev2.DteBaudRate = 15;

    if (all && !src.Unread.Table)
        dst.Table = src.Table;
    // Device parameters the source did not read keep their marks, so that the changed lists
    // leave them out.
    for (std::size_t device = 0; device < dst.Unread.Devices.size(); ++device)
        dst.Unread.Devices[device] |= src.Unread.Devices[device];
    return text;
}

} // namespace

std::string MergeParmsFromFile(ModemParmImage& dst, const ModemParmImage& src)
{
    // The two flags have no effect here: freqWarpEnabled is read only for Program and programming
    // only for Zova.
    return MergeInto(dst, src, Merge::Copy, false, false);
}

std::string MergeParmsFromFile2(ModemParmImage& dst, const ModemParmImage& src, bool freqWarpEnabled)
{
    return MergeInto(dst, src, Merge::Program, freqWarpEnabled, false);
}

std::string MergeParmsFromFile3(ModemParmImage& dst, const ModemParmImage& src)
{
    return MergeInto(dst, src, Merge::CopyAll, false, false);
}

std::string MergeParmsFromFile4(ModemParmImage& dst, const ModemParmImage& src, bool programming)
{
    return MergeInto(dst, src, Merge::Zova, false, programming);
}

// MergeInto carries only a subset of the device fields; the three block assignments bring the
// rest. The unread marks are still the union of both sets, as the merge left them.
std::string MergeParmsForRestore(ModemParmImage& dst, const ModemParmImage& src)
{
    const std::string text = MergeInto(dst, src, Merge::CopyAll, false, false);
    dst.Dev0 = src.Dev0;
    dst.Dev1 = src.Dev1;
    dst.Dev2 = src.Dev2;
    return text;
}

// Works on a copy, so unit stays as read. The compatibility text is dropped and nothing is asked.
// The preparation comes last so that it acts on the final merged values.
ModemParmImage RestoreWriteImage(const ModemParmImage& unit, const ModemParmImage& kept)
{
    ModemParmImage written = unit;
    MergeParmsForRestore(written, kept);
    PrepareParmImageForWrite(written);
    return written;
}

void CopyRadioToTransceiver(RadSpecs& dst, const ModemParmImage& src)
{
    const RadioTuneParms& t = src.Tune;
    dst.RadioType = t.RadioType;
    dst.RadioRange = t.RadioRange;
    dst.Sa7026Synthesizer = t.Sa7026Synth;
    dst.FrontEndDacAdj = t.FrontAdj;
    dst.ModDacAdj = t.ModAdj;
    dst.PowerDacAdj = t.PwrAdj;
    dst.RxFc8Adj = t.RxMod8;
    dst.RxFc5Adj = t.RxMod5;
    dst.TxFc8Adj = t.TxMod8;
    dst.TxFc5Adj = t.TxMod5;
    // Gain, deviation and frequency warp are held per channel in the image but once in the test
    // record, so channel 0 supplies them.
    dst.RxGain = src.Freq[0].GainAdj;
    dst.TxDev = src.Freq[0].DevAdj;
    dst.RssiCal = t.RssiCalAdj;
    dst.PowerCal = t.PwrCalAdj;
    dst.FrequencyWarp = src.Freq[0].FreqWarpAdj;
    dst.RssiThreshold = t.RssiThresh;
    Tables::LocatePowerPoints(dst, src.Table);
    Tables::LocateRssiPoints(dst, src.Table);
    Tables::CopyTableBlock(dst, src.Table);
}

bool ConfirmMerge(const std::string& text, MergePrompt kind)
{
    if (text.empty())
        return true;
    // Here OK merely closes the message; the result is false whatever the operator does.
    if (kind == MergePrompt::A && !ProductionMode) {
        Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::None, kAlertTitle);
        return false;
    }
    // Each finding ends with a line break, so the question starts on its own line. Any answer but
    // OK stops the job.
    return Platform::MsgBox(text + kProceed, Platform::MsgButtons::OKCancel, Platform::MsgIcon::None,
                            kAlertTitle)
        == Platform::MsgResult::OK;
}

// The asRead image must be a copy taken before the merge. Passing the merged image twice would
// compare MasterMode with itself and never ask.
bool ConfirmUnitTypeChange(const ModemParmImage& merged, const ModemParmImage& asRead)
{
    if (merged.Dev0.MasterMode == asRead.Dev0.MasterMode)
        return true;
    return Platform::MsgBox(std::string("You are changing the Unit Type (Master/Remote Status)!\r\n") + kProceed,
                            Platform::MsgButtons::OKCancel, Platform::MsgIcon::None, kAlertTitle)
        == Platform::MsgResult::OK;
}

} // namespace DidararIVSpecial
