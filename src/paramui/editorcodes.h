// The conversions of the parameter editor between the parameter image and what its controls
// show: the external I/O choices of the two lines, the DTE data format list, the network
// speed list, the texts of the value labels beside the scales, the channel-number captions
// of the frequency rows, and the check of texts that go into commands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace RadioParmsCodes {

// ---- External I/O (Device 0 "External IO") -------------------------------------------

enum class ExtLine1 { ChanSelect, Output, FanCtrl, Input };
enum class ExtLine2 { ChanSelect, Output, AntCtrl, RxTpOutput, Input };

inline constexpr std::int16_t ExtIoChanSelect1 = 0x40;
inline constexpr std::int16_t ExtIoOutput1 = 0x10;
inline constexpr std::int16_t ExtIoFan = 0x0A;       // written: both fan bits
inline constexpr std::int16_t ExtIoFanBitA = 0x02;
inline constexpr std::int16_t ExtIoFanBitB = 0x08;
inline constexpr std::int16_t ExtIoChanSelect2 = 0x80;
inline constexpr std::int16_t ExtIoOutput2 = 0x20;
inline constexpr std::int16_t ExtIoAntCtrl = 0x04;
inline constexpr std::int16_t ExtIoRxTpOutput = 0x01;

// What the editor shows for a value: the choice of each line and which options are enabled.
struct ExtIoView {
    ExtLine1 line1 = ExtLine1::Input;
    ExtLine2 line2 = ExtLine2::Input;
    bool outputsEnabled = false;     // both "Digital Output" options
    bool fanAntEnabled = false;      // "Tx Controlled Fan *" and "Ant. SW Control *"
    bool chanSelectEnabled = false;  // both channel-select options
};
// modelCode 1 (Zoruvur-M) offers only the analog inputs and the receive test point;
// featureE adds the digital outputs; channel select needs sixteen channels.
ExtIoView ShowExternalIo(std::int16_t bits, std::int32_t modelCode, bool featureE,
                         bool sixteenChannels);
// The field rebuilt from the two choices (bits of other meanings are not kept).
std::int16_t GatherExternalIo(ExtLine1 line1, ExtLine2 line2);

// ---- DTE data format (Device 1 "Parity Bits", "Stop Bits", "Data Bits") ----------------

inline constexpr int DataFormatCount = 12;
extern const std::array<const char*, DataFormatCount> DataFormatNames;
struct DataFormatCodes {
    std::int16_t parityBits = 0; // 0 none, 1 odd, 3 even
    std::int16_t stopBits = 1;   // 1 one, 3 two
    std::int16_t dataBits = 3;   // 3 eight, 2 seven

    bool operator==(const DataFormatCodes&) const = default;
};
// The list entry of the stored codes; unknown codes count as the first choice.
int DataFormatIndex(const DataFormatCodes& codes);
// The list entry that stands for exactly these codes; std::nullopt when none does.
std::optional<int> DataFormatEntry(const DataFormatCodes& codes);
// The codes named for an entry of their own ("Parity 2, Stop 2, Data 1").
std::string DataFormatCodesText(const DataFormatCodes& codes);
// The codes of a list entry (an index outside the list gives entry 0).
DataFormatCodes DataFormatOf(int index);

// ---- Network speed (Device 0 "Net Baud Rate") -------------------------------------------

struct NetSpeedEntry {
    std::string text;
    std::int32_t code = 0;
};
// The entries for the channel-bandwidth code; restricted when the model is Zoruvur-M or the
// compatibility list does not show "Zoruvur-MX".
std::vector<NetSpeedEntry> NetSpeedEntries(bool restricted, std::int32_t bandwidthCode);
// The entry a bandwidth lands on: the first for a quarter channel (code 2), else the last.
int NetSpeedDefaultIndex(std::int32_t bandwidthCode, int entryCount);

// ---- Value labels of the scales -----------------------------------------------------------

enum class Scale {
    CwidInterval,
    ExtTxTurnOn,
    SuspendPeriod,
    ActivityTimeout,
    DeferredDelivery,
    TxFanCtrlValue,
    TxTimeout,
    RssiThreshold,
    ChanScanTime,
    ChanSelectVoltage,
};
// The label text for the scale's value v. The fan timeout shows v only while its option is
// chosen on a model with fan control (fanShown), else "0".
std::string ScaleLabelText(Scale scale, int v, bool fanShown = true);
// A whole-number label read back (its text as a number, remainder dropped): 0 when it holds
// none.
std::int32_t LabelNumber(std::string_view text);
// The select-voltage label ("0.0" in the locale's form) read back in tenths of a volt.
std::int16_t LabelTenths(std::string_view text);

// ---- Frequency rows ------------------------------------------------------------------------

// The caption of a row for the channel number n (from 1): "&5:", "1&0:".
std::string FreqChanCaption(int channelNumber);

// ---- Stored codes without a list entry ----------------------------------------------------

// The text of the entry a list shows for a stored value that none of its entries stands for:
// the value, marked as not in the list ("4 (not in list)").
std::string OutsideListText(std::string_view value);

// ---- Texts that go into commands -----------------------------------------------------------

// True when the text holds no control character (codes 0..31 and 127): such texts can be
// sent inside a one-line command as they are.
bool IsCommandSafeText(std::string_view text);

} // namespace RadioParmsCodes
