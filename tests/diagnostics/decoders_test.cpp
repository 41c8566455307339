#include "diagnostics/diagdecoders.h"

#include "foundation/general.h"
#include "link/qsp.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using F = OnlineDiagAlarmFlags;

const std::string kDiag =
    "005:Unit ID=005,FPWR=05.0,RPWR=00.3,RSSI=-080,Remote RSSI=-070,TEMP=+025,SWB+=13.8,"
    "PEAK=01.5,EXT1=00.9,EXT2=12.0,Good=014,Total=015\r";

AlarmLimitSet Limits()
{
    return Diagnostics::DefaultAlarmLimits();
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// ---------------------------------------------------------------------------------------
// "DIAG" reply
// ---------------------------------------------------------------------------------------

TEST(ParseRemoteStatusLine, CompleteReply)
{
    RemoteStatus s;
    s.ParmsRead = true;
    s.IoFlags = 0x30;
    ASSERT_TRUE(Diagnostics::ParseRemoteStatusLine(s, "garbage\r" + kDiag));
    EXPECT_EQ(s.UnitId, 5);
    EXPECT_EQ(s.FwdPower, 50);
    EXPECT_EQ(s.RevPower, 3);
    EXPECT_EQ(s.Rssi, -80);
    EXPECT_EQ(s.RemoteRssi, -70);
    EXPECT_EQ(s.Temperature, 25);
    EXPECT_EQ(s.SupplyVolts, 138);
    EXPECT_EQ(s.PeakVolts, 15);
    EXPECT_EQ(s.Ext1Volts, 9);
    EXPECT_EQ(s.Ext2Volts, 120);
    EXPECT_EQ(s.Good, 14);
    EXPECT_EQ(s.Total, 15);
    // The words the windows keep themselves stay.
    EXPECT_TRUE(s.ParmsRead);
    EXPECT_EQ(s.IoFlags, 0x30);
}

TEST(ParseRemoteStatusLine, PiecesLeaveRecordUntilTotalLineEnds)
{
    RemoteStatus s;
    s.Temperature = 99;
    // Every cut before the line end, inside the total value too ("Total=01"), is incomplete.
    for (std::size_t cut = 0; cut < kDiag.size(); ++cut) {
        EXPECT_FALSE(Diagnostics::ParseRemoteStatusLine(s, kDiag.substr(0, cut))) << cut;
        EXPECT_EQ(s.Temperature, 99);
    }
    EXPECT_TRUE(Diagnostics::ParseRemoteStatusLine(s, kDiag));
    EXPECT_EQ(s.Total, 15);
    // A line feed, or the blank frame that follows a reply sent without a line end, ends the
    // value as well.
    for (const char end : {'\n', ' '}) {
        std::string reply = kDiag;
        reply.back() = end;
        EXPECT_TRUE(Diagnostics::ParseRemoteStatusLine(s, reply)) << int(end);
    }
}

TEST(ParseRemoteStatusLine, OddValues)
{
    struct Case {
        std::string from, to;
        std::int16_t RemoteStatus::*field;
        std::int16_t expected;
    };
    const Case cases[] = {
        // Without REMOTE RSSI the reply is complete and the field stays 0.
        {",Remote RSSI=-070", "", &RemoteStatus::RemoteRssi, 0},
        // A forward power that is no number leaves 0.
        {"FPWR=05.0", "FPWR=abc", &RemoteStatus::FwdPower, 0},
        {"TEMP=+025", "TEMP=-080", &RemoteStatus::Temperature, -80},
        {"TEMP=+025", "tEmP= 2.5xyz", &RemoteStatus::Temperature, 2},
        {"Good=014", "Good=99999", &RemoteStatus::Good, 0},
    };
    for (const Case& c : cases) {
        std::string reply = kDiag;
        reply.replace(reply.find(c.from), c.from.size(), c.to);
        RemoteStatus s;
        ASSERT_TRUE(Diagnostics::ParseRemoteStatusLine(s, reply)) << reply;
        EXPECT_EQ(s.*c.field, c.expected) << reply;
    }

    // REMOTE RSSI in front of RSSI: "RSSI=" is found inside it first.
    RemoteStatus s;
    std::string reply = kDiag;
    reply.replace(reply.find(",RSSI=-080,Remote RSSI=-070"), 27, ",Remote RSSI=-070,RSSI=-080");
    ASSERT_TRUE(Diagnostics::ParseRemoteStatusLine(s, reply));
    EXPECT_EQ(s.Rssi, -70);
    EXPECT_EQ(s.RemoteRssi, -70);

    reply = kDiag;
    reply.replace(reply.find("Unit ID=005"), 11, "Unit ID=1100");
    ASSERT_TRUE(Diagnostics::ParseRemoteStatusLine(s, reply));
    EXPECT_EQ(s.UnitId, 76);
}

// ---------------------------------------------------------------------------------------
// Binary report
// ---------------------------------------------------------------------------------------

TEST(DecodeBinaryDiagnostics, Fields)
{
    OnlineDiagRecord r;
    ASSERT_TRUE(Diagnostics::DecodeBinaryDiagnostics(
        r, Bytes({0x12, 0x34, 171, 65, 0, 80, 0xFF, 0x5A}), 1000.5, Limits()));
    EXPECT_EQ(r.UnitId, 564);
    EXPECT_EQ(r.Temperature, -85);
    EXPECT_EQ(r.Battery, 65);
    EXPECT_EQ(r.RemoteRssi, -1);
    EXPECT_EQ(r.Rssi, -80);
    EXPECT_EQ(r.FwdPower, 63);
    EXPECT_EQ(r.Good, 5);
    EXPECT_EQ(r.Total, 10);
    EXPECT_DOUBLE_EQ(r.TimeStamp, 1000.5);
    // -85 C below -70 C, 6.3 W above 6 W, the reverse-power bit; 6.5 V equals the low
    // limit: no alarm.
    EXPECT_EQ(r.AlarmFlags, F::TempLow | F::FwdPowerHigh | F::RevPowerAlarm);

    struct Case {
        int byte2;
        std::int16_t temperature;
    };
    for (const Case c : {Case{170, 170}, Case{171, -85}, Case{255, -1}, Case{0, 0}}) {
        ASSERT_TRUE(Diagnostics::DecodeBinaryDiagnostics(
            r, Bytes({0xFF, 0xFF, c.byte2, 64, 0, 0, 20, 0}), 1.0, Limits()));
        EXPECT_EQ(r.Temperature, c.temperature);
        EXPECT_EQ(r.UnitId, 1023);
        // RSSI bytes 0: absent and never compared; 6.4 V below 6.5 V.
        EXPECT_EQ(r.Rssi, -1);
        EXPECT_EQ(r.AlarmFlags & (F::RssiLow | F::RssiHigh | F::RemoteRssiLow | F::RemoteRssiHigh), 0);
        EXPECT_NE(r.AlarmFlags & F::BattLow, 0);
    }
}

TEST(DecodeBinaryDiagnostics, LengthRules)
{
    const std::string eight = Bytes({0, 5, 25, 120, 70, 80, 30, 0x11});
    OnlineDiagRecord r;
    EXPECT_TRUE(Diagnostics::DecodeBinaryDiagnostics(r, eight + "\r" + "more", 7.0, Limits()));
    EXPECT_EQ(r.UnitId, 5);
    // A byte 13 among the eight is data: unit 13, a temperature of 13 (alone or CR-ended).
    const std::string thirteen = Bytes({0, 13, 13, 120, 70, 80, 30, 0x11});
    for (const std::string& payload : {thirteen, thirteen + "\r", thirteen + "\r\n"}) {
        ASSERT_TRUE(Diagnostics::DecodeBinaryDiagnostics(r, payload, 7.0, Limits()));
        EXPECT_EQ(r.UnitId, 13);
        EXPECT_EQ(r.Temperature, 13);
    }

    const std::string rejected[] = {eight.substr(0, 7), eight + "x", thirteen + "x",
                                    Bytes({0, 5, 13, 1}) + "\r" + "xyzw", ""};
    for (const std::string& payload : rejected) {
        OnlineDiagRecord before;
        ASSERT_TRUE(Diagnostics::DecodeBinaryDiagnostics(before, eight, 7.0, Limits()));
        EXPECT_FALSE(Diagnostics::DecodeBinaryDiagnostics(before, payload, 9.0, Limits()));
        OnlineDiagRecord cleared;
        cleared.TimeStamp = 7.0; // only an accepted report moves the time stamp
        EXPECT_EQ(before, cleared);
    }
}

TEST(EvaluateAlarms, LimitsAndEquality)
{
    AlarmLimitSet limits = Limits();
    limits.LowFwdPower = 0.1f; // a single-precision limit equal to one tenth raises nothing
    OnlineDiagRecord r;
    r.Temperature = -70;
    r.Battery = 200;
    r.Rssi = -130;
    r.RemoteRssi = -40;
    r.FwdPower = 1;
    EXPECT_EQ(Diagnostics::EvaluateAlarms(r, false, limits), 0);

    r.Temperature = 171;
    r.Battery = 201;
    r.Rssi = -131;
    r.RemoteRssi = -39;
    r.FwdPower = 0;
    EXPECT_EQ(Diagnostics::EvaluateAlarms(r, true, limits),
              F::TempHigh | F::BattHigh | F::RssiLow | F::RemoteRssiHigh | F::FwdPowerLow |
                  F::RevPowerAlarm);
}

// ---------------------------------------------------------------------------------------
// Text report
// ---------------------------------------------------------------------------------------

TEST(ParseOnlineDiagnostics, Fields)
{
    OnlineDiagRecord r;
    ASSERT_TRUE(Diagnostics::ParseOnlineDiagnostics(r, "0012,-005,13.8,-070,-080,05.5,64,014,015\r",
                                                    2.0, Limits()));
    EXPECT_EQ(r.UnitId, 12);
    EXPECT_EQ(r.Temperature, -5);
    EXPECT_EQ(r.Battery, 138);
    EXPECT_EQ(r.RemoteRssi, -70);
    EXPECT_EQ(r.Rssi, -80);
    EXPECT_EQ(r.FwdPower, 55);
    EXPECT_EQ(r.Good, 14);
    EXPECT_EQ(r.Total, 15);
    EXPECT_EQ(r.AlarmFlags, F::RevPowerAlarm);
    EXPECT_DOUBLE_EQ(r.TimeStamp, 2.0);

    struct Case {
        std::string line;
        std::int32_t unit;
        std::int16_t rssi, remote;
        std::uint16_t flags;
    };
    const Case cases[] = {
        // No RSSI (empty, blank or 0): absent, no RSSI alarm although the remote one is
        // compared.
        {"0012,+025,13.8,-020,,05.5,0,1,2", 12, -1, -20, F::RemoteRssiHigh},
        {"0012,+025,13.8,-020, ,05.5,0,1,2", 12, -1, -20, F::RemoteRssiHigh},
        {"0012,+025,13.8,,,05.5,0,1,2", 12, -1, -1, 0},
        {"0012,+025,13.8,-020,000,05.5,0,1,2", 12, -1, -20, F::RemoteRssiHigh},
        // RSSI present, remote absent: RSSI still compared.
        {"0012,+025,13.8,0,-135,05.5,0,1,2", 12, -135, -1, F::RssiLow},
        // The unit ID: the four characters in front of the temperature's comma.
        {"UNIT0123,+025,13.8,0,0,05.5,0,1,2", 123, -1, -1, 0},
        {"90123,+025,13.8,0,0,05.5,0,1,2", 123, -1, -1, 0},
        {"ab,+025,13.8,0,0,05.5,0,1,2", 0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Diagnostics::ParseOnlineDiagnostics(r, c.line, 2.0, Limits())) << c.line;
        EXPECT_EQ(r.UnitId, c.unit) << c.line;
        EXPECT_EQ(r.Rssi, c.rssi) << c.line;
        EXPECT_EQ(r.RemoteRssi, c.remote) << c.line;
        EXPECT_EQ(r.AlarmFlags, c.flags) << c.line;
    }
}

// Lines the report format does not describe: too few fields, or fields that hold no number
// (a DIAG reply's text, which has commas enough, is no report of unit 944 with every value 0).
TEST(ParseOnlineDiagnostics, LinesThatAreNoReportAreRejected)
{
    for (const std::string line :
         {"+025,13.8,-070,-080,05.5,64,014,015", "no commas", "",
          "001:Unit ID=944,FPWR=05.0,RPWR=00.3,RSSI=-080,Remote RSSI=-070,TEMP=+025,SWB+=13.8,PEAK=01.5,"
          "EXT1=00.9,EXT2=12.0,Good=014,Total=015\r",
          "0012,+025,13.8,-070,-080,05.5,64,014,15 OK", "0012,+025,13.8,-070,-080,W,64,014,015",
          // Blank fields are no numbers either: bare commas are no report of unit 0 with
          // every value 0, and a blank among numbers is none where a value must stand.
          ",,,,,,,,", ",,,,,,,,\r", " , , , , , , , , ", "0012,,,,,,,,", "0012,+025,,-070,-080,05.5,64,014,015",
          "0012,+025,13.8,-070,-080,  ,64,014,015", "0012,+025,13.8,-070,-080,05.5,64,014,",
          "0012,+025,13.8,-070,-080,05.5,64,014, \r", "0012,,13.8,-070,-080,05.5,64,014,015"}) {
        OnlineDiagRecord r;
        ASSERT_TRUE(Diagnostics::ParseOnlineDiagnostics(r, "1,2,3,-70,-80,5,0,1,2", 3.0, Limits()));
        EXPECT_FALSE(Diagnostics::ParseOnlineDiagnostics(r, line, 4.0, Limits())) << line;
        OnlineDiagRecord cleared;
        cleared.TimeStamp = 3.0;
        EXPECT_EQ(r, cleared) << line;
    }
}

// ---------------------------------------------------------------------------------------
// Binary reports through the QSP stream: the same stream cut anywhere decodes alike.
// ---------------------------------------------------------------------------------------

TEST(DecodeBinaryDiagnostics, RoundTripThroughRandomChunks)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::string> payloads;
    std::string stream;
    for (int n = 0; n < 300; ++n) {
        std::string payload;
        while (payload.size() < 8) {
            const int b = byte(random);
            if (b != 13)
                payload.push_back(static_cast<char>(b));
        }
        payloads.push_back(payload);
        stream += LinkCodec::MessQsp(payload, n % 1024, 103, 0, false);
    }

    for (int round = 0; round < 20; ++round) {
        LinkCodec::QspDecoder decoder;
        std::vector<std::string> received;
        std::uniform_int_distribution<std::size_t> chunk(1, 40);
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = std::min(chunk(random), stream.size() - at);
            const std::uint16_t result = decoder.Decode(std::string_view(stream).substr(at, n));
            for (int k = 0; k < DecodedCount(result); ++k) {
                const QspRxEntry* entry = FindQspRxEntry(DecodedPosition(result, k));
                ASSERT_NE(entry, nullptr);
                EXPECT_EQ(entry->func, 103);
                received.push_back(entry->data);
            }
            at += n;
        }
        ASSERT_EQ(received.size(), payloads.size());
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            OnlineDiagRecord fromStream, direct;
            ASSERT_TRUE(Diagnostics::DecodeBinaryDiagnostics(fromStream, received[i], 5.0, Limits()));
            ASSERT_TRUE(Diagnostics::DecodeBinaryDiagnostics(direct, payloads[i], 5.0, Limits()));
            EXPECT_EQ(fromStream, direct) << i;
        }
    }
}

} // namespace
