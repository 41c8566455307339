/*
 * Steps a working channel's adjust values with wrap-around, averages calibration readings and
 * copies finished results into the modem parameter set. ApplyAdjust picks the field by adjust kind
 * and leaves the arithmetic to WrapUnsigned or WrapSigned, so a stepped value always lands in its
 * 256-value range. WriteTunedValues then takes over the working values of the tests flagged as
 * done. Nothing is remembered between calls; all data comes in through the parameters. The path
 * helpers at the end build search folders and pick the first file that exists.
 */
#include "tuning/tunecalc.h"

#include "foundation/convert.h"
#include "foundation/general.h"

#include <filesystem>
#include <system_error>

namespace {

// Returns a pointer into the caller's array, or null for a point outside 0..2, so callers can
// refuse before changing anything.
std::int16_t* PointEntry(std::array<std::int16_t, 3>& values, std::int16_t tunePoint)
{
    if (tunePoint < 0 || tunePoint > 2)
        return nullptr;
    return &values[static_cast<std::size_t>(tunePoint)];
}

// The constant true lets ApplyAdjust return this directly, next to the tune point variant that can
// fail.
bool StepUnsigned(std::int16_t& value, std::int32_t increment)
{
    value = TuneCalc::WrapUnsigned(value, increment);
    return true;
}

bool StepUnsignedAt(std::array<std::int16_t, 3>& values, std::int16_t tunePoint,
                    std::int32_t increment)
{
    std::int16_t* entry = PointEntry(values, tunePoint);
    return entry != nullptr && StepUnsigned(*entry, increment);
}

std::string WithSlash(std::string folder)
{
    // Either separator counts as an ending, so a folder ending in a backslash gets no second one.
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder += '/';
    return folder;
}

} // namespace

namespace TuneCalc {

std::int16_t WrapUnsigned(std::int32_t value, std::int32_t increment)
{
    // The sum is taken in 64 bits because two 32-bit values could overflow.
    const std::int64_t sum = static_cast<std::int64_t>(value) + increment;
    // In C++ the remainder keeps the sign of the dividend, hence the second step: 0 - 1 gives -1,
    // then 255. 255 + 1 gives 0.
    return static_cast<std::int16_t>(((sum % 256) + 256) % 256);
}

std::int16_t WrapSigned(std::int32_t value, std::int32_t increment)
{
    const std::int64_t sum = static_cast<std::int64_t>(value) + increment;
    // Shifting by 128 turns the signed range into 0..255 for the wrap and back again: 127 + 1
    // becomes 256, wraps to 0 and ends as -128.
    const std::int64_t wrapped = ((sum + 128) % 256 + 256) % 256 - 128;
    return static_cast<std::int16_t>(wrapped);
}

bool ApplyAdjust(ChannelRadioParms& ch, std::int16_t adjustKind, std::int16_t tunePoint,
                 std::int32_t increment)
{
    switch (adjustKind) {
    case AdjustPower:
        return StepUnsignedAt(ch.PwrAdj, tunePoint, increment);
    case AdjustPowerCal:
        return StepUnsigned(ch.PwrCalAdj, increment);
    case AdjustModBalance:
        return StepUnsignedAt(ch.ModAdj, tunePoint, increment);
    case AdjustDeviation:
        return StepUnsigned(ch.DevAdj, increment);
    case AdjustRxGain:
        return StepUnsigned(ch.GainAdj, increment);
    case AdjustRssiCal:
        ch.RssiCalAdj = WrapSigned(ch.RssiCalAdj, increment);
        return true;
    case AdjustFrontEnd:
        return StepUnsignedAt(ch.FrontAdj, tunePoint, increment);
    case AdjustFreqWarp:
        ch.FreqWarpAdj = WrapSigned(ch.FreqWarpAdj, increment);
        return true;
    case AdjustFc: {
        // The new setting goes into the FC setting and the point's entry of its modulus.
        std::int16_t& setting = ch.TxSelect ? ch.TxFcSet : ch.RxFcSet;
        // Any modulus other than 8 selects the 5 arrays. Both choices are references, so the
        // writes below reach the channel itself.
        std::array<std::int16_t, 3>& entries =
            ch.TxSelect ? (ch.TxModulus == 8 ? ch.TxMod8 : ch.TxMod5)
                        : (ch.RxModulus == 8 ? ch.RxMod8 : ch.RxMod5);
        // Looked up before the setting is stepped, so a bad tune point leaves the setting and the
        // arrays untouched.
        std::int16_t* entry = PointEntry(entries, tunePoint);
        if (entry == nullptr)
            return false;
        // The entry takes the stepped setting, not its own old value plus the increment: setting
        // 100 and entry 90 both become 101 after a step of 1.
        setting = WrapUnsigned(setting, increment);
        *entry = setting;
        return true;
    }
    default:
        return false;
    }
}

// Power, mod balance and front end are read from their Set members, while ApplyAdjust steps the
// per-point Adj arrays. A step of those kinds therefore does not show here by itself.
std::optional<std::int16_t> AdjustValue(const ChannelRadioParms& ch, std::int16_t adjustKind)
{
    switch (adjustKind) {
    case AdjustPower: return ch.PwrSet;
    case AdjustPowerCal: return ch.PwrCalAdj;
    case AdjustModBalance: return ch.ModSet;
    case AdjustDeviation: return ch.DevAdj;
    case AdjustRxGain: return ch.GainAdj;
    case AdjustRssiCal: return ch.RssiCalAdj;
    case AdjustFrontEnd: return ch.FrontSet;
    case AdjustFreqWarp: return ch.FreqWarpAdj;
    case AdjustFc: return ch.TxSelect ? ch.TxFcSet : ch.RxFcSet;
    default: return std::nullopt;
    }
}

// Readings 10, 11, 10 and 11 sum to 42, and 10.5 rounds to the even 10. If the previous point was
// already 10, the result is 11.
std::int16_t CalibrationPointValue(const std::array<std::int16_t, 4>& readings,
                                   std::optional<std::int16_t> previous)
{
    std::int32_t sum = 0;
    for (const std::int16_t reading : readings)
        sum += reading;
    // The sum is kept in 16 bits; readings are 0..255, so it always fits.
    const std::int16_t value =
        Convert::CInt(static_cast<double>(static_cast<std::int16_t>(sum)) / 4.0).value_or(0);
    if (previous && *previous >= value)
        return Convert::ToInt16(static_cast<std::int32_t>(*previous) + 1).value_or(*previous);
    return value;
}

void WriteTunedValues(ModemParmImage& parms, const ChannelRadioParms& ch,
                      const TuneTestFlags& done)
{
    RadioTuneParms& tune = parms.Tune;
    // Type and range are copied whatever the flags say, even when no test was completed.
    tune.RadioType = ch.RadioType;
    tune.RadioRange = ch.RadioRange;
    if (done[TestFrontEnd])
        tune.FrontAdj = ch.FrontAdj;
    if (done[TestModBalance])
        tune.ModAdj = ch.ModAdj;
    if (done[TestPowerOut])
        tune.PwrAdj = ch.PwrAdj;
    if (done[TestTxFc8])
        tune.TxMod8 = ch.TxMod8;
    if (done[TestTxFc5])
        tune.TxMod5 = ch.TxMod5;
    if (done[TestRxFc8])
        tune.RxMod8 = ch.RxMod8;
    if (done[TestRxFc5])
        tune.RxMod5 = ch.RxMod5;
    // The channel has one gain, warp and deviation value, so every frequency entry receives the
    // same one. Gain and deviation go into both Set and Adj, which keeps the pair equal.
    for (ChannelFreqEntry& entry : parms.Freq) {
        if (done[TestRxGain]) {
            entry.GainSet = ch.GainAdj;
            entry.GainAdj = ch.GainAdj;
        }
        if (done[TestFreqWarp])
            entry.FreqWarpAdj = ch.FreqWarpAdj;
        if (done[TestDeviation]) {
            entry.DevSet = ch.DevAdj;
            entry.DevAdj = ch.DevAdj;
        }
        // These two lines depend on no flag, so each call overwrites the entry's earlier values.
        entry.UserPwrSet = 255;
        entry.PwrMeter = 0;
    }
}

std::string FirstExistingFile(const std::vector<std::string>& candidates,
                              const std::string& fallback)
{
    for (const std::string& name : candidates) {
        // With an error code the check does not throw for a path that cannot be examined; that
        // name counts as no match and the search goes on.
        std::error_code error;
        if (!name.empty() && std::filesystem::is_regular_file(name, error))
            return name;
    }
    // The fallback is returned without a check that it exists.
    return fallback;
}

std::vector<std::string> DefaultFileFolders(const std::string& currentFile,
                                            const std::string& programFolder,
                                            const std::string& subFolder)
{
    // With program folder "/opt/app" and subfolder "tune", the last two entries are
    // "/opt/app/tune/" and "/opt/app/".
    return {WithSlash(General::GetPathPart(currentFile)),
            WithSlash(programFolder) + subFolder + "/", WithSlash(programFolder)};
}

} // namespace TuneCalc
