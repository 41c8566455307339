// SA7025 and SA7026 synthesizer words: the 13 bytes per frequency and direction exchanged
// with the deck, the CN and FC interpolation, the byte mirror and the default channel plan.
#pragma once

#include "foundation/general.h"
#include "radio/radiotune.h"

#include <cstdint>

// The 13 synthesizer bytes of one frequency and direction, in the mirrored form exchanged
// with the deck.
inline constexpr int SynthByteCount = 13;

namespace DidararIVSynthesizer {

// dst(a) := the low 8 bits of src(n-1-a) with their bit order reversed, for a = 0..n-1.
// Elements missing from either buffer are skipped; n <= 0 does nothing.
void MirrorBytes(General::ByteBuffer& dst, const General::ByteBuffer& src, std::int16_t n);

// Encodes with the SA7026 or the SA7025 builder by the flag.
void EncodeSynthWords(General::ByteBuffer& dstBuf, std::int32_t freq, std::int32_t radioType,
                      std::int32_t radioRange, bool txSelect, bool sa7026,
                      const FcAdjustSet& fcAdjust, std::int16_t fcSetting);
// Decodes with the SA7026 or the SA7025 decoder by the flag; 0 when it fails.
std::int32_t DecodeSynthWords(const General::ByteBuffer& srcBuf, std::int32_t radioType,
                              std::int32_t radioRange, bool sa7026);

} // namespace DidararIVSynthesizer

namespace DidararIVSA7025 {

// Fills dstBuf elements 0..12 (those it has) with the SA7025 words of freq.
void EncodeSynthWords(General::ByteBuffer& dstBuf, std::int32_t tmpFreq, std::int32_t tmpRadioType,
                      std::int32_t tmpRadioRange, bool tmpTxSelect);
// The channel frequency of SA7025 words; 0 when it cannot be formed.
std::int32_t DecodeSynthWords(const General::ByteBuffer& srcBuf, std::int32_t tmpRadioType,
                              std::int32_t tmpRadioRange);
// The default plan of the 16 channels for the radio section's deck type and range.
void DefaultChannelFreqs(const RadioTuneParms& tune, ChannelFreqTable& freq);

} // namespace DidararIVSA7025

namespace DidararIVSA7026 {

// Fills dstBuf elements 0..12 with the SA7026 words of freq. fcSetting -1 interpolates the
// FC setting from fcAdjust.
void EncodeSynthWords(General::ByteBuffer& dstBuf, std::int32_t tmpFreq, std::int32_t tmpRadioType,
                      std::int32_t tmpRadioRange, bool tmpTxSelect,
                      const FcAdjustSet& tmpFcAdjust, std::int16_t tmpFcSetting);
std::int32_t DecodeSynthWords(const General::ByteBuffer& srcBuf, std::int32_t tmpRadioType,
                              std::int32_t tmpRadioRange);
// CN setting 0..255 interpolated between the tune points of WorkingRadSpecs.
std::int16_t InterpolateCn(std::int32_t tmpFreq, std::int32_t tmpRadioType,
                           std::int32_t tmpRadioRange, bool tmpTxSelect);

} // namespace DidararIVSA7026

namespace DidararIVParms {

// FC setting 0..255 for the frequency's modulus, interpolated between the adjust values
// (or the tune points' FC values where an adjust value is not set).
std::int16_t InterpolateFcSetting(std::int32_t tmpFreq, std::int32_t tmpRadioType,
                                  std::int32_t tmpRadioRange, bool tmpTxSelect,
                                  const FcAdjustSet& tmpFcAdjust);

} // namespace DidararIVParms
