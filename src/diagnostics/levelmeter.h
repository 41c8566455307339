// The level meter several windows share: a transmit/receive state label, two check boxes
// choosing the reading, a title, the reading as text and a flood bar. UpdateLevelMeter puts
// it in its starting state whenever the radio switches between transmitting and receiving;
// the windows show later readings themselves.
#pragma once

#include <cstdint>
#include <string>

namespace Diagnostics {

// The six controls of a level meter, as a window offers them.
class LevelMeterControls {
public:
    virtual ~LevelMeterControls() = default;

    // Values of the check boxes checkPeakAndRevPwr and checkDbmPwr (0 clear, 1 checked,
    // 2 greyed); a box counts as set when its value is not 0.
    virtual int PeakAndRevPwrValue() const = 0;
    virtual int DbmPwrValue() const = 0;

    virtual void SetXcvrStatusCaption(const std::string& caption) = 0;    // labelXcvrStatus
    virtual void SetPeakAndRevPwrCaption(const std::string& caption) = 0; // checkPeakAndRevPwr
    virtual void SetTitleLevelCaption(const std::string& caption) = 0;    // labelTitleLevel
    virtual void SetCurrentLevelCaption(const std::string& caption) = 0;  // labelCurrentLevel
    virtual void SetFloodPercent(std::int16_t percent) = 0;               // panelCurrentLevel
};

// The transmit/receive state a keying window shows after a line event while the unit it keyed
// has not been read again or switched off: its transmitter may still be on.
inline constexpr const char* TxMayBeOnStatus = "Tx may be on";

// The starting state of the meter while transmitting (power, forward or reverse, in watts or
// dBm) or receiving (RSSI, or peak volts).
void UpdateLevelMeter(LevelMeterControls& meter, bool transmitting);

} // namespace Diagnostics
