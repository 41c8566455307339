// The radio section and the channel entries of a modem parameter image, and one channel's
// radio parameters unpacked for the synthesizer.
//
// RadioTuneParms and ChannelFreqEntry are the records of ModemParmImage's Tune and Freq
// members; they live here so that the radio routines can work on them without the
// parameter image (which embeds them).
#pragma once

#include <array>
#include <cstdint>

// The four FC adjust arrays as one group: element 0, 1, 2 belongs to the Low, Mid, High
// tune point. A value below 1 counts as not set.
struct FcAdjustSet {
    std::array<std::int16_t, 3> RxMod8{};
    std::array<std::int16_t, 3> RxMod5{};
    std::array<std::int16_t, 3> TxMod8{};
    std::array<std::int16_t, 3> TxMod5{};

    bool operator==(const FcAdjustSet&) const = default;
};

// The radio section of a parameter image.
struct RadioTuneParms {
    std::int32_t ChanBW = 0; // 0 Full (25 kHz), 1 Half (12.5 kHz), 2 Quarter (6.25 kHz)
    bool HiBand = false;
    bool Sa7026Synth = false;
    std::int32_t RadioType = 0; // DeckType
    std::int32_t BandLowFreq = 0;
    std::int32_t BandHighFreq = 0;
    std::int32_t RadioRange = 0;
    std::int16_t RssiCalAdj = 0;
    std::int16_t PwrCalAdj = 0;
    std::array<std::int16_t, 3> FrontAdj{};
    std::array<std::int16_t, 3> ModAdj{};
    std::array<std::int16_t, 3> PwrAdj{};
    std::int16_t RssiThresh = 0;
    std::int16_t SpecialChanFreqWarp = 0;
    std::array<std::int16_t, 3> RxMod8{};
    std::array<std::int16_t, 3> RxMod5{};
    std::array<std::int16_t, 3> TxMod8{};
    std::array<std::int16_t, 3> TxMod5{};

    FcAdjustSet FcAdjust() const { return {RxMod8, RxMod5, TxMod8, TxMod5}; }
    void SetFcAdjust(const FcAdjustSet& fc)
    {
        RxMod8 = fc.RxMod8;
        RxMod5 = fc.RxMod5;
        TxMod8 = fc.TxMod8;
        TxMod5 = fc.TxMod5;
    }

    bool operator==(const RadioTuneParms&) const = default;
};

// One channel entry of a parameter image.
struct ChannelFreqEntry {
    std::int32_t RxFreq = 0; // Hz
    std::int32_t TxFreq = 0; // Hz
    std::int16_t FrontSet = 0;
    std::int16_t GainSet = 0;
    std::int16_t ModSet = 0;
    std::int16_t UserPwrSet = 0; // 255 = full power
    std::int16_t PwrSet = 0;
    std::int16_t PwrMeter = 0;
    std::int16_t FreqWarpAdj = 0; // -128..127
    std::int16_t DevSet = 0;
    std::int16_t DevAdj = 0;
    std::int16_t GainAdj = 0;

    bool operator==(const ChannelFreqEntry&) const = default;
};

inline constexpr int ChannelCount = 16;
using ChannelFreqTable = std::array<ChannelFreqEntry, ChannelCount>;

// One channel's radio parameters: the radio section with one channel's frequencies and the
// settings derived for them.
struct ChannelRadioParms {
    std::int32_t RadioType = 0;
    std::int32_t RadioRange = 0;
    bool TxSelect = false;
    std::int32_t ChanBW = 0;
    bool HiBand = false;
    bool Sa7026Synth = false;
    std::int16_t TxModulus = 0;
    std::int16_t RxModulus = 0;
    std::int16_t RssiCalAdj = 0;
    std::int16_t PwrCalAdj = 0;
    std::array<std::int16_t, 3> FrontAdj{};
    std::array<std::int16_t, 3> ModAdj{};
    std::array<std::int16_t, 3> PwrAdj{};
    std::int16_t RssiThresh = 0;
    std::int16_t SpecialChanFreqWarp = 0;
    std::array<std::int16_t, 3> RxMod8{};
    std::array<std::int16_t, 3> RxMod5{};
    std::array<std::int16_t, 3> TxMod8{};
    std::array<std::int16_t, 3> TxMod5{};
    std::int32_t RxFreq = 0;
    std::int16_t FrontSet = 0;
    std::int16_t GainSet = 0;
    std::int32_t TxFreq = 0;
    std::int16_t ModSet = 0;
    std::int16_t UserPwrSet = 0;
    std::int16_t PwrSet = 0;
    std::int16_t PwrMeter = 0;
    std::int16_t FreqWarpAdj = 0;
    std::int16_t DevSet = 0;
    std::int16_t DevAdj = 0;
    std::int16_t GainAdj = 0;
    std::int16_t RxFcSet = 0; // 0..255, or -1 on an SA7025 deck after UpdateFcAdjust
    std::int16_t TxFcSet = 0;

    FcAdjustSet FcAdjust() const { return {RxMod8, RxMod5, TxMod8, TxMod5}; }
    void SetFcAdjust(const FcAdjustSet& fc)
    {
        RxMod8 = fc.RxMod8;
        RxMod5 = fc.RxMod5;
        TxMod8 = fc.TxMod8;
        TxMod5 = fc.TxMod5;
    }

    bool operator==(const ChannelRadioParms&) const = default;
};
