// Unpacking and packing one channel's radio parameters, DAC interpolation between the tune
// points, the preset from a tune point, and the deck-code and range-code conversions of the
// radio deck reply.
//
// The routines work on a parameter image's radio section (RadioTuneParms) and channel
// entries (ChannelFreqTable); radio/imageradio.h offers the same on a whole ModemParmImage.
#pragma once

#include "radio/radiotune.h"

#include <cstdint>

namespace DidararIVSynthesizer {

// Fills every field of r but TxModulus and RxModulus from the radio section and channel
// `channel` (0..15; any other channel leaves r unchanged).
void GetChannelRadioParms(ChannelRadioParms& r, const RadioTuneParms& tune,
                          const ChannelFreqTable& freq, std::int16_t channel);
// Stores r's radio section fields and the derived and radio-wide settings of all sixteen
// channel entries; the channels' frequencies and user power levels stay.
void PutChannelRadioParms(RadioTuneParms& tune, ChannelFreqTable& freq,
                          const ChannelRadioParms& r);
// Presets r for a measurement at tune point `point` (0..2).
void SetChannelFromTable(ChannelRadioParms& r, std::int32_t rxFreq, std::int32_t txFreq,
                         std::int16_t point);
// The DAC setting 0..255 for freq, interpolated between adjust values at the Low, Mid and
// High tune points of WorkingRadSpecs.
std::int16_t InterpolateDac(std::int32_t freq, std::int32_t radioType, std::int32_t radioRange,
                            bool txSelect, const std::array<std::int16_t, 3>& adjust);

// Deck code byte <-> deck type and bandwidth code.
void DeckCodeToTypeBandwidth(RadioTuneParms& tune, std::int16_t deckCode);
std::int16_t TypeBandwidthToDeckCode(std::int32_t radioType, std::int32_t chanBW);
// Range code byte <-> range and high-band flag (the table depends on tune.RadioType).
void RangeCodeToIndex(RadioTuneParms& tune, std::int16_t rangeCode);
std::int16_t RangeIndexToCode(std::int32_t radioType, std::int32_t radioRange, bool hiBand);

} // namespace DidararIVSynthesizer
