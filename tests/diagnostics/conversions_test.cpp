/*
 * Checks the functions that turn device reply text into numbers, those that convert and format
 * readings, and the setting of a level meter's starting captions. The parsers and conversions are
 * called directly with boundary and malformed input. The meter update works through an interface,
 * so a plain class supplies the two option values and records the captions and level it is given.
 */
#include "diagnostics/levelconv.h"
#include "diagnostics/levelmeter.h"
#include "diagnostics/replyparsers.h"

#include "foundation/general.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Failure values differ by parser, so callers can't test for a single one: RSSI gives 0 or -130,
// raw RSSI, power and peak give -1, and raw temperature gives -1000.
TEST(ReplyParsers, Examples)
{
    EXPECT_EQ(Diagnostics::ParseRssiReply("005:RSSI: -080 Dbm\r"), -80);
    EXPECT_EQ(Diagnostics::ParseRssiReply("005:rssi: -80 dbm"), -80);
    EXPECT_EQ(Diagnostics::ParseRssiReply("005:RSSI: -80"), 0);        // no unit word yet
    EXPECT_EQ(Diagnostics::ParseRssiReply("005:RSSI: abc DBM"), -130); // no number
    EXPECT_EQ(Diagnostics::ParseRssiReply("005:Raw_RSSI: 7B"), 0);     // key inside the raw key

    // Raw replies are hexadecimal: 7B is 7 * 16 + 11 = 123.
    EXPECT_EQ(Diagnostics::ParseRawRssiReply("005:Raw_RSSI: 7B\r"), 123);
    // The appended blank counts as the second digit's place (a blank reads as 0).
    EXPECT_EQ(Diagnostics::ParseRawRssiReply("005:Raw_RSSI: 7"), 0x70);
    // A key with no digits after it reads as 0, whereas a reply without the key gives -1.
    EXPECT_EQ(Diagnostics::ParseRawRssiReply("005:Raw_RSSI:"), 0);
    EXPECT_EQ(Diagnostics::ParseRawRssiReply("005:RSSI: -80 Dbm"), -1);
    EXPECT_EQ(Diagnostics::ParseRawTemperatureReply("005:Raw_Temperature: 55"), 0x55);
    EXPECT_EQ(Diagnostics::ParseRawTemperatureReply("005:Ok"), -1000);
    EXPECT_EQ(Diagnostics::ParseRawForwardPowerReply("005:Raw_Forward Power: FF"), 255);
    EXPECT_EQ(Diagnostics::ParseRawForwardPowerReply(""), -1);

    EXPECT_FLOAT_EQ(Diagnostics::ParsePowerReply("005:Reverse Power: 00.4 Watts"), 0.4f);
    EXPECT_FLOAT_EQ(Diagnostics::ParsePowerReply("005:Forward Power: 2.5 Watts\r"), 2.5f);
    EXPECT_FLOAT_EQ(Diagnostics::ParsePowerReply("005:Raw_Forward Power: 19"), -1.0f);
    EXPECT_FLOAT_EQ(Diagnostics::ParsePowerReply("005:Forward Power: x Watts"), -1.0f);
    EXPECT_FLOAT_EQ(Diagnostics::ParsePeakReply("005:Peak: 01.5 Volts"), 1.5f);
    EXPECT_FLOAT_EQ(Diagnostics::ParsePeakReply("005:Peak: 01.5"), -1.0f);
}

TEST(ReplyParsers, DecimalSeparatorOfTheLocale)
{
    General::ScopedLocaleSeparators comma(",", "-");
    EXPECT_FLOAT_EQ(Diagnostics::ParsePowerReply("005:Forward Power: 2,5 Watts"), 2.5f);
}

TEST(LevelConversions, Examples)
{
    // Readings up to 170 are taken as they are; from 171 on 256 is subtracted, so 171 becomes -85.
    EXPECT_FLOAT_EQ(Diagnostics::SignedTemperature(170), 170.0f);
    EXPECT_FLOAT_EQ(Diagnostics::SignedTemperature(171), -85.0f);
    // The argument is in tenths of a watt: 63 is 6.3 W or 6300 mW, and 10 * log10(6300) is about
    // 38. Zero and negative power have no logarithm and give 0.
    EXPECT_NEAR(Diagnostics::WattsToDbm(63), 38.0f, 0.01f);
    EXPECT_FLOAT_EQ(Diagnostics::WattsToDbm(10), 30.0f);
    EXPECT_FLOAT_EQ(Diagnostics::WattsToDbm(0), 0.0f);
    EXPECT_FLOAT_EQ(Diagnostics::WattsToDbm(-5), 0.0f);
    EXPECT_TRUE(Diagnostics::IsLineGrounded(10));
    EXPECT_FALSE(Diagnostics::IsLineGrounded(11));
    EXPECT_EQ(Diagnostics::LineStateText(0), "ON (Grounded)");
    EXPECT_EQ(Diagnostics::LineStateText(50), "OFF (Open)");

    EXPECT_EQ(Diagnostics::PercentOfInteger(-140), 0);
    // The scale runs from -140 to -40, so -90 lies 50 of 100 steps up.
    EXPECT_EQ(Diagnostics::PercentOfInteger(-90), 50);
    EXPECT_EQ(Diagnostics::PercentOfInteger(-40), 100);
    EXPECT_EQ(Diagnostics::PercentOfSingle(6.3f), 100);
    EXPECT_EQ(Diagnostics::PercentOfSingle(3.15f), 50);
    EXPECT_EQ(Diagnostics::PercentOfSingleB(5.0f), 100);
    EXPECT_EQ(Diagnostics::PercentOfSingleB(1e30f), 0); // the unlimited percent leaves 16 bits

    EXPECT_EQ(Diagnostics::FormatVolts(138), "13.8 V");
    EXPECT_EQ(Diagnostics::FormatVoltsB(5), "0.5 V");
    EXPECT_EQ(Diagnostics::FormatWatts(25), "2.5 W");
    EXPECT_EQ(Diagnostics::FormatDbm(0), "0.0 dBm");
    // The shown level is the raw value less 130, so 50 gives -80. For -32700 the result would be
    // -32830, below the 16-bit minimum of -32768, and the text is empty.
    EXPECT_EQ(Diagnostics::FormatRssi(50), "-80");
    EXPECT_EQ(Diagnostics::FormatRssiDbm(50), "-80 dBm");
    EXPECT_EQ(Diagnostics::FormatRssiDbm(130), "0 dBm");
    EXPECT_EQ(Diagnostics::FormatRssi(-32700), "");
    EXPECT_EQ(Diagnostics::FormatTemperature(85), "25 C");
    // The raw value is held to 0..255 before 60 is subtracted: 300 counts as 255 and shows 195,
    // and -5 counts as 0 and shows -60.
    EXPECT_EQ(Diagnostics::FormatTemperature(300), "195 C");
    EXPECT_EQ(Diagnostics::FormatTemperature(-5), "-60 C");
}

// A level meter of plain values.
class Meter final : public Diagnostics::LevelMeterControls {
public:
    int peak = 0, dbm = 0;
    std::string status, peakCaption, title, reading;
    // Starts at -1 so that the 0 expected by the test proves SetFloodPercent was called.
    std::int16_t flood = -1;

    int PeakAndRevPwrValue() const override { return peak; }
    int DbmPwrValue() const override { return dbm; }
    void SetXcvrStatusCaption(const std::string& c) override { status = c; }
    void SetPeakAndRevPwrCaption(const std::string& c) override { peakCaption = c; }
    void SetTitleLevelCaption(const std::string& c) override { title = c; }
    void SetCurrentLevelCaption(const std::string& c) override { reading = c; }
    void SetFloodPercent(std::int16_t p) override { flood = p; }
};

TEST(UpdateLevelMeter, StartingStates)
{
    struct Case {
        bool transmitting;
        int peak, dbm;
        const char *status, *peakCaption, *title, *reading;
    };
    // The transmit flag picks the status and the caption of the peak box. A nonzero peak selects
    // reverse power or Vpp, and a nonzero dbm switches the power reading from watts to dBm. A
    // receiving meter starts at -130 dBm because that is raw level 0 less 130.
    const Case cases[] = {
        {true, 0, 0, "Tx'ing", "Re&v Pwr", "Fwd Pwr", "0.0 W"},
        {true, 1, 1, "Tx'ing", "Re&v Pwr", "Rev Pwr", "0.0 dBm"},
        {true, 2, 0, "Tx'ing", "Re&v Pwr", "Rev Pwr", "0.0 W"}, // a greyed box counts as set
        {false, 0, 1, "Rx'ing", "&Vpp", "RSSI", "-130 dBm"},
        {false, 1, 0, "Rx'ing", "&Vpp", "Rx Vpp", "0.0 V"},
    };
    for (const Case& c : cases) {
        // A new meter for each case keeps captions set by the previous one from hiding a call that
        // was not made.
        Meter m;
        m.peak = c.peak;
        m.dbm = c.dbm;
        Diagnostics::UpdateLevelMeter(m, c.transmitting);
        EXPECT_EQ(m.status, c.status);
        EXPECT_EQ(m.peakCaption, c.peakCaption);
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.reading, c.reading);
        EXPECT_EQ(m.flood, 0);
    }
}

} // namespace
