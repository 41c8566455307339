/*
 * Converts between stored parameter codes and the choices, list entries and label texts an editor
 * shows for them. The functions share no changing state and can be called in any order. Several
 * work in pairs that must change together: ShowExternalIo with GatherExternalIo, DataFormatIndex
 * with DataFormatOf, and ScaleLabelText with LabelNumber and LabelTenths.
 */
#include "paramui/editorcodes.h"

#include "diagnostics/levelconv.h"
#include "foundation/convert.h"

namespace RadioParmsCodes {

ExtIoView ShowExternalIo(std::int16_t bits, std::int32_t modelCode, bool featureE,
                         bool sixteenChannels)
{
    ExtIoView view;
    auto has = [bits](std::int16_t mask) { return (bits & mask) != 0; };
    // This model returns early, so all three enable flags stay false and only the test-point bit
    // affects the result.
    if (modelCode == 1) {
        view.line1 = ExtLine1::Input;
        view.line2 = has(ExtIoRxTpOutput) ? ExtLine2::RxTpOutput : ExtLine2::Input;
        return view;
    }
    view.fanAntEnabled = true;
    view.chanSelectEnabled = sixteenChannels;
    view.outputsEnabled = featureE;
    // Either bit shows as fan control, but GatherExternalIo writes both: a stored 0x02 comes back
    // as 0x0A.
    const bool fan = has(ExtIoFanBitA) || has(ExtIoFanBitB);
    // Several bits may be set for one line; the first available option wins. For 0x50, sixteen
    // channels give ChanSelect, otherwise featureE gives Output, and with neither the line shows
    // Input.
    if (sixteenChannels && has(ExtIoChanSelect1))
        view.line1 = ExtLine1::ChanSelect;
    else if (featureE && has(ExtIoOutput1))
        view.line1 = ExtLine1::Output;
    else if (fan)
        view.line1 = ExtLine1::FanCtrl;
    else
        view.line1 = ExtLine1::Input;

    // Same rule for the second line: 0x05 shows AntCtrl, because it is tested before the receive
    // test point.
    if (sixteenChannels && has(ExtIoChanSelect2))
        view.line2 = ExtLine2::ChanSelect;
    else if (featureE && has(ExtIoOutput2))
        view.line2 = ExtLine2::Output;
    else if (has(ExtIoAntCtrl))
        view.line2 = ExtLine2::AntCtrl;
    else if (has(ExtIoRxTpOutput))
        view.line2 = ExtLine2::RxTpOutput;
    else
        view.line2 = ExtLine2::Input;
    return view;
}

std::int16_t GatherExternalIo(ExtLine1 line1, ExtLine2 line2)
{
    // The two lines use separate bits, so their parts combine freely: FanCtrl with RxTpOutput
    // gives 0x0A | 0x01 = 0x0B.
    std::int16_t bits = 0;
    switch (line1) {
    case ExtLine1::ChanSelect: bits |= ExtIoChanSelect1; break;
    case ExtLine1::Output: bits |= ExtIoOutput1; break;
    case ExtLine1::FanCtrl: bits |= ExtIoFan; break;
    case ExtLine1::Input: break;
    }
    switch (line2) {
    case ExtLine2::ChanSelect: bits |= ExtIoChanSelect2; break;
    case ExtLine2::Output: bits |= ExtIoOutput2; break;
    case ExtLine2::AntCtrl: bits |= ExtIoAntCtrl; break;
    case ExtLine2::RxTpOutput: bits |= ExtIoRxTpOutput; break;
    case ExtLine2::Input: break;
    }
    return bits;
}

// The position is the index computed below: eight data bits first, then seven, with parity none,
// odd, even in each half and one stop bit before two.
const std::array<const char*, DataFormatCount> DataFormatNames{
    "8 Bits, No Parity, 1 Stop",   "8 Bits, No Parity, 2 Stop",   "8 Bits, Odd Parity, 1 Stop",
    "8 Bits, Odd Parity, 2 Stop",  "8 Bits, Even Parity, 1 Stop", "8 Bits, Even Parity, 2 Stop",
    "7 Bits, No Parity, 1 Stop",   "7 Bits, No Parity, 2 Stop",   "7 Bits, Odd Parity, 1 Stop",
    "7 Bits, Odd Parity, 2 Stop",  "7 Bits, Even Parity, 1 Stop", "7 Bits, Even Parity, 2 Stop",
};

int DataFormatIndex(const DataFormatCodes& codes)
{
    const int parity = codes.parityBits == 3 ? 2 : (codes.parityBits == 1 ? 1 : 0);
    const int seven = codes.dataBits == 2 ? 1 : 0;
    const int twoStops = codes.stopBits == 3 ? 1 : 0;
    // Seven data bits, even parity and one stop bit give 1 * 6 + 2 * 2 + 0 = 10.
    return seven * 6 + parity * 2 + twoStops;
}

std::optional<int> DataFormatEntry(const DataFormatCodes& codes)
{
    const int index = DataFormatIndex(codes);
    // Converting back exposes codes that were only defaulted: parity 2 is indexed as no parity,
    // comes back as 0, and so has no entry.
    if (DataFormatOf(index) == codes)
        return index;
    return std::nullopt;
}

std::string DataFormatCodesText(const DataFormatCodes& codes)
{
    return "Parity " + std::to_string(codes.parityBits) + ", Stop " + std::to_string(codes.stopBits) +
           ", Data " + std::to_string(codes.dataBits);
}

std::string OutsideListText(std::string_view value)
{
    return std::string(value) + " (not in list)";
}

DataFormatCodes DataFormatOf(int index)
{
    if (index < 0 || index >= DataFormatCount)
        index = 0;
    static constexpr std::array<std::int16_t, 3> parityCodes{0, 1, 3};
    DataFormatCodes codes;
    // Undoes the index sum: 9 gives seven data bits, 9 % 6 / 2 = 1 for odd parity, and an odd
    // index for two stop bits.
    codes.dataBits = index >= 6 ? 2 : 3;
    codes.parityBits = parityCodes[static_cast<std::size_t>((index % 6) / 2)];
    codes.stopBits = (index % 2) == 1 ? 3 : 1;
    return codes;
}

std::vector<NetSpeedEntry> NetSpeedEntries(bool restricted, std::int32_t bandwidthCode)
{
    // Entries run from slowest to fastest, which NetSpeedDefaultIndex relies on. Bandwidth codes
    // other than 1 and 2 count as a full channel.
    if (!restricted) {
        if (bandwidthCode == 1)
            return {{"4800 Half Chan", 3}, {"9600 Half Chan", 7}};
        if (bandwidthCode == 2)
            return {{"2400 Quarter Chan", 1}, {"4800 Quarter Chan", 3}};
        return {{"4800 Full Chan", 3}, {"9600 Full Chan", 7}, {"19200 Full Chan", 8}};
    }
    if (bandwidthCode == 1 || bandwidthCode == 2)
        return {{"4800 Half Chan", 3}};
    return {{"4800 Full Chan", 3}, {"9600 Full Chan", 7}};
}

int NetSpeedDefaultIndex(std::int32_t bandwidthCode, int entryCount)
{
    if (entryCount <= 0)
        return -1;
    // Three full-channel entries give index 2, the 19200 entry; a quarter channel gives 0, the
    // 2400 entry.
    return bandwidthCode == 2 ? 0 : entryCount - 1;
}

std::string ScaleLabelText(Scale scale, int v, bool fanShown)
{
    switch (scale) {
    case Scale::ExtTxTurnOn: return std::to_string(v * 5);
    case Scale::SuspendPeriod: return std::to_string(v * 50);
    case Scale::TxFanCtrlValue: return fanShown ? std::to_string(v) : "0";
    case Scale::RssiThreshold:
        return Diagnostics::FormatRssiDbm(static_cast<std::int16_t>(v));
    // Values below 3 read as "0"; from 3 on each step adds 20, so 3 shows "60".
    case Scale::ChanScanTime: return v < 3 ? "0" : std::to_string(v * 20);
    case Scale::ChanSelectVoltage: return Convert::FormatNumber(v / 10.0, "0.0");
    case Scale::CwidInterval:
    case Scale::ActivityTimeout:
    case Scale::DeferredDelivery:
    case Scale::TxTimeout:
        break;
    }
    return std::to_string(v);
}

std::int32_t LabelNumber(std::string_view text)
{
    const double value = Convert::Val(text);
    // Fix drops the fraction before the conversion, so CLng has nothing to round; when it gives no
    // result, the label counts as 0.
    const auto whole = Convert::CLng(Convert::Fix(value));
    return whole.value_or(0);
}

std::int16_t LabelTenths(std::string_view text)
{
    const auto value = Convert::ParseNumber(text);
    if (!value)
        return 0;
    // Reverses the select-voltage label: "2.5" becomes 25. A product that does not convert gives
    // 0, as does text that is not a number.
    return Convert::CInt(*value * 10.0).value_or(0);
}

std::string FreqChanCaption(int channelNumber)
{
    if (channelNumber < 10)
        return "&" + std::to_string(channelNumber) + ":";
    // The mark goes before the last digit because a shortcut takes a single character: channel 16
    // becomes "1&6:", sharing its key with channel 6.
    const std::string digits = std::to_string(channelNumber);
    return digits.substr(0, digits.size() - 1) + "&" + digits.substr(digits.size() - 1) + ":";
}

bool IsCommandSafeText(std::string_view text)
{
    for (const char c : text) {
        // Where char is signed, bytes from 128 up would be negative and count as control
        // characters; as unsigned, 0xE9 is 233 and passes. Empty text also passes.
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127)
            return false;
    }
    return true;
}

} // namespace RadioParmsCodes
