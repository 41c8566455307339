/*
 * Feeds command frames to a simulated modem and checks the replies, measurement reports and state
 * changes that follow. The responder talks to a fake host that gathers the outgoing bytes in one
 * string, and a decoder turns that string back into frames for the expectations. Later parts of an
 * answer go out when a test calls TxComplete and timed reports when it calls PacketTick, so the
 * tests set the pace by hand. Many replies also pass through the parsers that read modem answers,
 * which ties writer and reader to one format. Replies step the simulated readings, so the order of
 * commands within a test matters.
 */
#include "diagnostics/simresponder.h"

#include "diagnostics/diagdecoders.h"
#include "diagnostics/memoryreply.h"
#include "diagnostics/replyparsers.h"
#include "diagtest.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "link/qsp.h"
#include "modem/globalx.h"
#include "params/deckblocks.h"
#include "params/devicelists.h"
#include "params/factorydefaults.h"
#include "params/radiostartup.h"
#include "radio/imageradio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Diagnostics::DiagSimResponder;
using Diagnostics::SimReportOption;

// The simulator window's side: the link builds real QSP frames and records what is sent.
class FakeSimHost final : public Diagnostics::DiagSimHost {
public:
    bool secondary = false;
    // A value of 1 keeps commands from being answered; with 2 a packet tick sends no report and
    // starts the wait timer instead.
    int pause = 0;
    // Selects the form of a ticked report: OnlineStr gives a comma-separated line ending in CR,
    // OnlineQsp a frame of function 103.
    SimReportOption option = SimReportOption::OnlineStr;
    bool active = true;
    bool ext1 = false, ext2 = false;
    std::string packetsLabel;
    bool activeTimer = false;
    int stops = 0;
    // StopAction changes the responder's mode through this pointer; while it is null a stop is
    // merely counted.
    DiagSimResponder* sim = nullptr;
    // Strings and single characters are appended to the same buffer, so an ACK and the frame after
    // it stay in the order they were sent.
    std::string wire;
    std::vector<std::int32_t> txModes;

    bool SecondaryLinkSelected() const override { return secondary; }
    std::string MessQsp(std::string_view srcStr, std::int64_t srcID, std::int16_t srcFunc,
                        std::int16_t srcPort) override
    {
        return LinkCodec::MessQsp(srcStr, srcID, srcFunc, srcPort, false);
    }
    void SendString(std::string_view s, std::int32_t mode) override
    {
        wire += s;
        txModes.push_back(mode);
    }
    void SendCharacter(std::int16_t c, std::int32_t mode) override
    {
        wire.push_back(static_cast<char>(c));
        txModes.push_back(mode);
    }
    int PauseValue() const override { return pause; }
    SimReportOption ReportOption() const override { return option; }
    bool IsActiveChild() const override { return active; }
    void SetExt1OutputOn(bool on) override { ext1 = on; }
    void SetExt2OutputOn(bool on) override { ext2 = on; }
    void ShowPacketsTxed(const std::string& text) override { packetsLabel = text; }
    void SetActiveTimerEnabled(bool enabled) override { activeTimer = enabled; }
    void StopAction() override
    {
        ++stops;
        // Setting the mode here is what keeps later ticks quiet: the packet limit test ticks five
        // times and expects a single stop.
        if (sim)
            sim->simMode = Diagnostics::SimStopped;
    }
};

// What went out on the wire, decoded: frames and lone control characters.
struct Out {
    std::int64_t id;
    std::int16_t func;
    std::int16_t port;
    std::string text; // a plain frame's closing CR removed
};

std::vector<Out> Decode(const std::string& wire)
{
    // A new decoder for each call carries no half-read frame over from an earlier one, so the wire
    // passed in must hold whole frames.
    LinkCodec::QspDecoder decoder;
    std::vector<Out> out;
    // The result packs a position and a count; the entries themselves are looked up in the receive
    // ring, and an empty wire gives an empty list.
    const std::uint16_t result = decoder.Decode(wire);
    for (int k = 0; k < DecodedCount(result); ++k) {
        const QspRxEntry* e = FindQspRxEntry(DecodedPosition(result, k));
        std::string text = e->data;
        // The CR stays on entries with id -1, on DLE-mode entries and on function 114, so
        // comparisons with those see the data unchanged.
        if (e->id != -1 && !e->dleMode && e->func != 114 && !text.empty() && text.back() == '\r')
            text.pop_back();
        out.push_back({e->id, e->func, e->port, text});
    }
    return out;
}

QspRxEntry Command(const std::string& text, std::int64_t address = 0, std::int16_t func = 115)
{
    QspRxEntry e;
    e.id = address;
    e.func = func;
    // The closing CR is part of what the responder receives, so the empty command arrives as a
    // lone CR and not as empty data.
    e.data = text + "\r";
    return e;
}

class SimResponderTest : public ::testing::Test {
protected:
    FakeSimHost host;
    DiagSimResponder sim{host};

    void SetUp() override
    {
        DiagTest::TempFolder folder;
        DidararIVSpecial::InitRadioData(folder.Path("radspecs.cfg"));
        // StopAction needs the responder, which is built after the host and from it, so the link
        // back is made here.
        host.sim = &sim;
        ModemParmImage& p = sim.simParms;
        // Radio type and range go in before DefaultParmImage is called on this image; the values
        // the tests compare are written after it, so the defaults cannot overwrite them.
        p.Tune.RadioType = 0;
        p.Tune.RadioRange = 5;
        DidararIVSpecial::DefaultParmImage(p, true);
        p.Freq[0].RxFreq = 451000000;
        p.Freq[0].TxFreq = 456000000;
        p.Identity.major = 2;
        p.Identity.minor = 5;
        p.Identity.revision = 1;
        p.Identity.revisionFound = true;
        p.Identity.modelWord = "Zoruvur-MX";
        p.Identity.modelCode = 2;
        p.Identity.versionNumber = 205.01;
        // The version reply spells this number in letters, 0x1234 as ABCD, and the version parser
        // turns it back.
        p.Identity.serialNumber = 0x1234;
        p.Identity.boardRev = 3;
        p.Identity.comment.clear();
        p.Cwid = {30, "WXY123"};
        p.ListParms.majorVersion = 2;
        p.ListParms.minorVersion = 10;
        p.ListParms.packetsSent = 0x1234;
        p.ListParms.packetsAccepted = 0x1200;
        p.ListParms.retriesSent = 7;
        p.ListParms.noAcks = 1;
        p.ListParms.runningTime = 180;
        p.ListParms.maxTries = 3;
        p.ListParms.stationMode = 1;
        p.ListParms.txTurnOn = 5;
        p.ListParms.txMultiplier = 2;
        p.ListParms.txTurnOff = 10;
        p.ListParms.parmsVer = 2;
        p.ListParms.radioVer = 2;
        p.ListParms.diagsVer = 1;
        p.ListParms.buffersFree = 16;
        p.ListParms.buffersFreeDelta = 2;
        p.ListParms.buffersFreeDeltaFound = true;
        p.ListParms.buffersTotal = 32;

        sim.masterId = 5;
        // Each range holds its first value, its last value and the current one. The current value
        // of 0 is a placeholder that ResetSimState replaces with the first, so RSSI starts at 80.
        // Voltages and powers are in tenths: 138 is 13.8 V and 25 is 2.5 W.
        sim.remoteIdRange = {10, 20, 0};
        sim.rssiRange = {80, 82, 0};
        sim.remRssiRange = {70, 70, 0};
        sim.tempRange = {25, 26, 0};
        sim.battRange = {138, 140, 0};
        sim.peakRange = {15, 15, 0};
        sim.ext1Range = {9, 9, 0};
        sim.ext2Range = {120, 120, 0};
        sim.fwdPwrRange = {25, 30, 0};
        sim.revPwrRange = {3, 4, 0};
        // Must follow the master ID and the ranges, because it copies the ID into Identity.shortId
        // and Dev0.OriginAddress and puts each range at its start.
        sim.ResetSimState();
        // Offline is the mode in which DIAG is answered; tests that need Online or Stopped switch
        // afterwards.
        sim.simMode = Diagnostics::SimOffline;
    }

    // Sends a command and returns the frames that went out (the ACKs left out).
    std::vector<Out> Ask(const std::string& command, std::int64_t address = 0,
                         std::int16_t func = 115)
    {
        // Without this, frames of the previous command would be counted as part of this answer.
        host.wire.clear();
        sim.Respond(Command(command, address, func));
        std::vector<Out> frames;
        for (const Out& o : Decode(host.wire)) {
            // Dropping the ACKs lets a test count replies alone; tests that check the order of ACK
            // and reply decode the wire themselves.
            if (o.func != QspAck)
                frames.push_back(o);
        }
        return frames;
    }
    std::string Reply(const std::string& command, std::int64_t address = 0)
    {
        const std::vector<Out> frames = Ask(command, address);
        // Any count other than one comes back as text such as "<0 frames>", so a failed comparison
        // shows what happened instead of reading past the list.
        return frames.size() == 1 ? frames[0].text : "<" + std::to_string(frames.size()) + " frames>";
    }
};

TEST_F(SimResponderTest, AnswersAsMasterOrRemoteUnit)
{
    struct Case {
        std::int64_t address;
        const char* start; // "" for no answer
    };
    // Address 0 reaches the master, which answers under its own ID 5. The remote range 10 to 20
    // includes both ends, so 10 and 20 answer while 7 and 21 do not.
    for (const Case c : {Case{0, "005: V2.10"}, Case{12, "012: V2.10"}, Case{5, "005: V"},
                         Case{10, "010: V"}, Case{20, "020: V"}, Case{7, ""}, Case{21, ""}}) {
        const std::vector<Out> frames = Ask("LIST", c.address);
        if (*c.start == '\0') {
            EXPECT_TRUE(frames.empty()) << c.address;
            // Checked on the raw wire because Ask filters out ACKs: a unit that is not addressed
            // must not acknowledge either.
            EXPECT_TRUE(host.wire.empty()) << c.address;
            continue;
        }
        ASSERT_EQ(frames.size(), 1u) << c.address;
        EXPECT_EQ(frames[0].text.rfind(c.start, 0), 0u) << frames[0].text;
        EXPECT_EQ(frames[0].id, 5); // every frame carries the master's address letters
        EXPECT_EQ(frames[0].func, 115);
        EXPECT_EQ(frames[0].port, 0);
        EXPECT_EQ(host.wire.front(), '\x06'); // the simulator's own ACK goes first
    }
}

TEST_F(SimResponderTest, CommandTable)
{
    struct Case {
        const char* command;
        std::string reply;
    };
    // Expected replies at the start values of the ranges. Raw readings go out in hex, so RSSI 80
    // reads 50 and temperature 25 reads 19, while the plain forms are scaled: RSSI 80 gives -080
    // and power 25 gives 2.5 Watts. CWID with arguments still answers with the stored values, and
    // text after a CR, as in the DIAG row, has no effect on the reply.
    const Case cases[] = {
        {"", "005:LUMENWAVE v2.05.01 Zoruvur-MX ABCD \"\""},
        {"GETRev", "005:3"},
        {"CWID", "005:CWID is  030,\"WXY123\",K"},
        {"CWID 45,\"NEWID\"", "005:CWID is  030,\"WXY123\",K"},
        {"DEV00NOVSAVE", "005:Ok"},
        {"FRACTXSET", "005:Ok"},
        {"FACTORYDEFAULTS", "005:Ok"},
        {"TXON 4", "005:Ok"},
        {"COMMENT:hello", "005:Ok"},
        {"DECK00NOVSET 00:AB", "005:Ok"},
        {"ChannelTX 2", "005:Ok"},
        {"INITZORUVUR 1", "005:Ok"},
        {"GETRawRSSI", "005:Raw_RSSI: 50"},
        {"GETRawTEMP", "005:Raw_Temperature: 19"},
        {"GETRawFWPOWER", "005:Raw_Forward Power: 19"},
        {"GETRSSI", "005:RSSI: -080 Dbm"},
        {"GETFWPOWER", "005:Forward Power: 2.5 Watts"},
        {"GETRVPOWER", "005:Reverse Power: 0.3 Watts"},
        {"GETPEAK", "005:Peak: 01.5 Volts"},
        {"GETHEARDSYNC W", "005:0000"},
        {"DECK00NOVTABLEGET 0003", "005:Radio Deck 0 Table\r0003:" + std::string(64, '0')},
        {"DECK00NOVTABLEGET FFFE", "005:Radio Deck 0 Table\rFFFE:" + std::string(64, '0')},
        {"MEM 0010", "005:0010 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"DIAG\rtrailing", "005:Unit ID=005,FPWR=02.5,RPWR=00.3,RSSI=-080,Remote RSSI=-070,"
                          "TEMP=+025,SWB+=13.8,PEAK=01.5,EXT1=00.9,EXT2=12.0,Good=000,Total=000"},
    };
    for (const Case& c : cases) {
        // Readings step after they are sent, so each row needs the start values again. This does
        // not reset the long-lived counters: a second MEM row would answer with 01 bytes.
        SetUp();
        EXPECT_EQ(Reply(c.command), c.reply) << c.command;
    }
}

TEST_F(SimResponderTest, UnansweredFrames)
{
    // Matching is exact: lower case and a trailing space both make a command unknown, and an
    // unknown command gets no ACK.
    for (const char* command : {"getrev", "LIST ", "DEV02NOVPARD", "CVR_BANNER", "Hello"}) {
        EXPECT_TRUE(Ask(command).empty()) << command;
        EXPECT_TRUE(host.wire.empty()) << command;
    }
    // The empty command asks for the version in function 115 but is ignored in function 116,
    // unlike LIST below.
    EXPECT_TRUE(Ask("", 0, 116).empty());
    EXPECT_TRUE(Ask("", 0, QspEnq).empty());
    // An ACK frame is not taken as a command even when its data spells one.
    EXPECT_TRUE(Ask("LIST", 0, QspAck).empty());
    // A command in a frame of another function is answered all the same.
    EXPECT_EQ(Ask("LIST", 0, 116).size(), 1u);

    host.pause = 1;
    EXPECT_TRUE(Ask("LIST").empty());
    host.pause = 0;
    sim.simMode = Diagnostics::SimOnline;
    EXPECT_TRUE(Ask("DIAG").empty()); // DIAG only in Offline
    EXPECT_EQ(Ask("LIST").size(), 1u);
    sim.simMode = Diagnostics::SimStopped;
    EXPECT_TRUE(Ask("LIST").empty());

    // Ring indexes outside 0..64 read nothing.
    sim.simMode = Diagnostics::SimOffline;
    // The wire is inspected directly here, so it must be cleared by hand; Ask is not involved.
    host.wire.clear();
    sim.RxQspData(65);
    sim.RxQspData(-1);
    EXPECT_TRUE(host.wire.empty());
}

TEST_F(SimResponderTest, RingEntryIsAnswered)
{
    // Unlike the other tests, the command is placed in the shared receive ring and passed by
    // index, as a ring entry. Unit 12 is inside the remote range and the 3 in the reply is the
    // board revision.
    QspRxRing()[3] = Command("GETRev", 12);
    host.wire.clear();
    sim.RxQspData(3);
    const std::vector<Out> out = Decode(host.wire);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].text, "012:3");
}

TEST_F(SimResponderTest, RepliesReadBackThroughTheParsers)
{
    UnitListParameters list;
    const std::string listReply = Reply("LIST");
    ASSERT_EQ(GlobalX::ParseListParameters(list, listReply + "\r"), "");
    UnitListParameters expected = sim.simParms.ListParms;
    expected.shortId = 5;
    // The running time goes out as the record holds it; the reader takes the field in thirds.
    EXPECT_NE(listReply.find(" RT=000000B4 "), std::string::npos);
    expected.runningTime = 60.0;
    EXPECT_EQ(list, expected);

    ModemIdentity identity;
    ASSERT_EQ(GlobalX::ParseVersionReply(identity, Reply("") + "\r"), "");
    EXPECT_EQ(identity.serialNumber, 0x1234u);
    EXPECT_EQ(identity.modelCode, 2);
    EXPECT_EQ(identity.revision, 1);

    CwidParameters cwid;
    ASSERT_EQ(GlobalX::ParseCwidReply(cwid, Reply("CWID") + "\r"), "");
    EXPECT_EQ(cwid, sim.simParms.Cwid);

    // The expected list is encoded from the same simParms the responder answers from, so the check
    // still holds if the default parameters change.
    for (int device = 0; device <= 1; ++device) {
        const std::string command = device == 0 ? "DEV00NOVPARD" : "DEV01NOVPARD";
        ParmList parsed, encoded;
        ASSERT_EQ(GlobalX::ParseDeviceList(parsed, Reply(command) + "\r",
                                           static_cast<std::int16_t>(device), 0),
                  "");
        if (device == 0)
            DidararIVParms::EncodeDev0Parms(encoded, sim.simParms);
        else
            DidararIVParms::EncodeDev1Parms(encoded, sim.simParms);
        EXPECT_EQ(parsed, encoded) << command;
    }

    // Each reading steps its own range after the reply.
    EXPECT_EQ(Diagnostics::ParseRssiReply(Reply("GETRSSI")), -80);
    EXPECT_FLOAT_EQ(Diagnostics::ParsePowerReply(Reply("GETFWPOWER")), 2.5f);
    EXPECT_FLOAT_EQ(Diagnostics::ParsePeakReply(Reply("GETPEAK")), 1.5f);
    EXPECT_EQ(Diagnostics::ParseRawRssiReply(Reply("GETRawRSSI")), 81);
    std::int32_t address = 0;
    EXPECT_EQ(Diagnostics::ParseMemoryReadReply(address, Reply("MEM 1234")), 0);
    EXPECT_EQ(address, 0x1234);

    RemoteStatus status;
    ASSERT_TRUE(Diagnostics::ParseRemoteStatusLine(status, Reply("DIAG") + "\r"));
    EXPECT_EQ(status.UnitId, 5);
    // The two RSSI readings above moved the value from 80 to 81 and then 82, and DIAG reports it
    // before stepping. Forward power was read once, so it stands at 26; temperature was not read
    // and is still 25.
    EXPECT_EQ(status.Rssi, -82);
    EXPECT_EQ(status.RemoteRssi, -70);
    EXPECT_EQ(status.Temperature, 25);
    EXPECT_EQ(status.SupplyVolts, 138);
    EXPECT_EQ(status.FwdPower, 26);
    EXPECT_EQ(status.Ext2Volts, 120);
}

TEST_F(SimResponderTest, DiagIsFollowedByASpaceFrame)
{
    sim.simParms.Dev0.ExternalIo = 0x10; // line 1 is an output, line 2 is not
    // Both flags start opposite to the expected result, so the checks below prove that DIAG wrote
    // them: the output line is set by its low voltage and the other line is cleared.
    host.ext1 = false;
    host.ext2 = true;
    host.wire.clear();
    sim.Respond(Command("DIAG"));
    // DIAG owes one more frame holding a single space, which waits until the reply has been
    // transmitted.
    EXPECT_EQ(sim.pendingSpaceReplies, 1);
    EXPECT_TRUE(host.ext1); // 0.9 V reads grounded
    EXPECT_FALSE(host.ext2);
    EXPECT_EQ(sim.rssiRange.value, 81); // DIAG steps every value
    EXPECT_EQ(sim.goodCount, 1);
    sim.TxComplete(0);
    sim.TxComplete(0); // nothing more owed
    const std::vector<Out> out = Decode(host.wire);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].func, QspAck);
    EXPECT_EQ(out[1].text.rfind("005:Unit ID=005,", 0), 0u);
    EXPECT_EQ(out[2].func, QspAck);
    EXPECT_EQ(out[3].text, " ");
    EXPECT_EQ(host.packetsLabel, "2");

    // Bit &H40 makes line 1 an input again.
    sim.simParms.Dev0.ExternalIo = 0x50;
    sim.Respond(Command("EXT1S"));
    EXPECT_TRUE(host.ext1);
    sim.Respond(Command("DIAG"));
    EXPECT_FALSE(host.ext1);
    sim.Respond(Command("EXT2S"));
    EXPECT_TRUE(host.ext2);
    sim.Respond(Command("EXT2C"));
    EXPECT_FALSE(host.ext2);
}

TEST_F(SimResponderTest, RadioDeckInTwoPartsReadsBack)
{
    host.wire.clear();
    sim.Respond(Command("DECK00NOVPARD", 12));
    // The listing is too long for the first frame's part alone: one part stays owed, together with
    // the unit it answers for, until TxComplete sends it.
    EXPECT_EQ(sim.pendingDeckParts, 1);
    EXPECT_EQ(sim.deckReplyUnit, 12.0);
    sim.TxComplete(0);
    EXPECT_EQ(sim.pendingDeckParts, 0);
    const std::vector<Out> out = Decode(host.wire);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].func, QspAck);
    EXPECT_EQ(out[1].text.rfind("012:Radio Deck  0\r000:", 0), 0u);
    EXPECT_EQ(out[2].func, QspAck);
    EXPECT_EQ(out[3].text.rfind("001:", 0), 0u);

    // Starts out empty, so the radio type, range and frequencies compared below come from the
    // parsed text. Decode removed the closing CR of each part, and both are put back for the
    // parser.
    ModemParmImage image;
    std::int16_t linesDone = 0;
    ASSERT_EQ(DidararIVParms::ParseRadioDeckText(linesDone, image,
                                                 out[1].text + "\r" + out[3].text + "\r", 0, 40, false),
              "");
    EXPECT_EQ(image.Tune.RadioType, sim.simParms.Tune.RadioType);
    EXPECT_EQ(image.Tune.RadioRange, sim.simParms.Tune.RadioRange);
    EXPECT_EQ(image.Freq[0].RxFreq, 451000000);
    EXPECT_EQ(image.Freq[0].TxFreq, 456000000);
}

TEST_F(SimResponderTest, LongLivedValues)
{
    // The lock state alternates between 255 and 000 with each request, and the sequence carries on
    // after ResetSimState below.
    EXPECT_EQ(Reply("LOCKSTATE"), "005:Lock state: 255");
    EXPECT_EQ(Reply("LOCKSTATE"), "005:Lock state: 000");
    EXPECT_EQ(Reply("LOCKSTATE"), "005:Lock state: 255");

    // Sixteen points of a sine around 1000 (03E8) with a swing of 750, in steps of ten degrees:
    // index 1 gives 1130 (046A) and index 9 the peak of 1750 (06D6).
    EXPECT_EQ(Reply("GETHEARDSYNC W2"), "005:03E8 046A 04E9 055F 05CA 0627 0672 06A9 06CB 06D6 "
                                        "06CB 06A9 0672 0627 05CA 055F ");
    EXPECT_EQ(sim.heardSyncPhase, 16.0);
    // The next block continues at phase 16, or 160 degrees, whose sine equals that of 20 degrees,
    // so it begins with the 04E9 seen at index 2.
    EXPECT_EQ(Reply("GETHEARDSYNC W2").substr(0, 8), "005:04E9"); // 03E8 again at phase 36
    const std::string spectrum = Reply("GETSPECTRUM 1");
    EXPECT_EQ(spectrum.substr(0, 19), "005:5A 57 54 51 4E ");
    // Skips the four characters of "005:" and fifteen values of three characters each, so the
    // comparison starts at the sixteenth of the 32 values.
    EXPECT_EQ(spectrum.substr(4 + 15 * 3, 15), "38 38 37 37 37 ");
    EXPECT_EQ(sim.spectrumPhase, 32.0);

    EXPECT_EQ(Reply("MEM 0010"), "005:0010 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // The fill byte goes up by one per MEM request; the request after the reset therefore finds
    // 02, at offset 8 behind "005:0000".
    EXPECT_EQ(Reply("MEM 0010"), "005:0010 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01");

    // Neither Clear nor a new Start resets them.
    sim.ResetSimState();
    EXPECT_EQ(Reply("LOCKSTATE"), "005:Lock state: 000");
    EXPECT_EQ(Reply("MEM 0000").substr(8, 3), " 02");

    // The heard-sync counter only moves in debug mode.
    EXPECT_EQ(Reply("GETHEARDSYNC W"), "005:0000");
    // The counter is sent before it is raised, so the first debug request still shows 0000.
    DebugMode = true;
    EXPECT_EQ(Reply("GETHEARDSYNC W"), "005:0000");
    EXPECT_EQ(Reply("GETHEARDSYNC W"), "005:0001");
    // The flag is global, so leaving it on would let the counter move in later tests.
    DebugMode = false;
}

TEST_F(SimResponderTest, FunctionsAndPortsOfSpecialReplies)
{
    std::vector<Out> frames = Ask("SPECTRUM", 0);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].func, 115);
    // Addressed to a remote unit, the same command is answered in function 97 instead of 115.
    frames = Ask("SPECTRUM", 15);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].func, 97);
    EXPECT_EQ(frames[0].text, "015:Ok");

    for (bool secondary : {false, true}) {
        host.secondary = secondary;
        host.wire.clear();
        sim.Respond(Command("XSTATIONRESET 00"));
        const std::vector<Out> out = Decode(host.wire);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0].func, QspAck);
        EXPECT_EQ(out[1].func, 114);
        EXPECT_EQ(out[1].id, 5);
        // The port of the function 114 frame follows the selected link: -1 on the secondary, 0 on
        // the primary.
        EXPECT_EQ(out[1].port, secondary ? -1 : 0);
        EXPECT_EQ(out[2].func, QspEnq);
    }
}

TEST_F(SimResponderTest, ListxSendsAReportAndTheList)
{
    host.wire.clear();
    sim.Respond(Command("LISTX 01", 12));
    const std::vector<Out> out = Decode(host.wire);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].func, QspAck);
    // The report carries the addressed unit's ID, 12, in the frame itself. Two data frames go out
    // here, yet packetsTxed rises by just one.
    EXPECT_EQ(out[1].func, 103);
    EXPECT_EQ(out[1].id, 12);
    EXPECT_EQ(out[2].func, QspAck);
    EXPECT_EQ(out[3].text.rfind("012: V", 0), 0u);
    EXPECT_EQ(sim.packetsTxed, 1.0);
}

TEST_F(SimResponderTest, Stepping)
{
    // Three edge cases: a range whose last value lies below its first stays at 5, a normal one
    // runs 3, 4, 5 and starts over, and one standing at 32767 stays there rather than returning to
    // 32760.
    sim.rssiRange = {5, 3, 5};
    sim.tempRange = {3, 5, 3};
    sim.battRange = {32760, 32767, 32767};
    std::vector<int> rssi, temp;
    for (int i = 0; i < 20; ++i) {
        rssi.push_back(sim.rssiRange.value);
        temp.push_back(sim.tempRange.value);
        // The counters run from 0 to 15 and wrap, so twenty steps go through one wrap, with good
        // and total equal throughout.
        EXPECT_EQ(sim.goodCount, i % 16);
        EXPECT_EQ(sim.totalCount, sim.goodCount);
        sim.StepSimValues();
        EXPECT_EQ(sim.battRange.value, 32767);
    }
    EXPECT_EQ(rssi, std::vector<int>(20, 5));
    EXPECT_EQ(std::vector<int>(temp.begin(), temp.begin() + 5), (std::vector<int>{3, 4, 5, 3, 4}));

    sim.ResetSimState();
    EXPECT_EQ(sim.rssiRange.value, 5);
    EXPECT_EQ(sim.goodCount, 0);
    EXPECT_EQ(sim.simParms.Identity.shortId, 5);
    EXPECT_EQ(sim.simParms.Dev0.OriginAddress, 5);
}

TEST_F(SimResponderTest, PacketLimitStopsTheRun)
{
    sim.simMode = Diagnostics::SimOnline;
    sim.packetsToSend = 3;
    // Two ticks more than the limit: the third packet stops the run, and the last two must neither
    // send nor stop again.
    for (int i = 0; i < 5; ++i)
        sim.PacketTick(0);
    EXPECT_EQ(host.stops, 1);
    EXPECT_EQ(sim.simMode, Diagnostics::SimStopped);
    EXPECT_EQ(host.packetsLabel, "3");
    // Each text report ends in one CR, so counting them counts the reports.
    EXPECT_EQ(std::count(host.wire.begin(), host.wire.end(), '\r'), 3);

    // Without a limit the run goes on up to the counter's end.
    sim.simMode = Diagnostics::SimOnline;
    sim.packetsToSend = 0;
    // Two below the largest 32-bit value: the first tick reaches 4294967294 and runs on, the
    // second reaches 4294967295 and stops.
    sim.packetsTxed = 4294967293.0;
    sim.PacketTick(0);
    EXPECT_EQ(sim.simMode, Diagnostics::SimOnline);
    sim.PacketTick(0);
    EXPECT_EQ(host.packetsLabel, "4294967295");
    EXPECT_EQ(sim.simMode, Diagnostics::SimStopped);
}

TEST_F(SimResponderTest, TicksWaitWhilePausedOrInactive)
{
    sim.simMode = Diagnostics::SimOnline;
    host.wire.clear();
    host.pause = 2;
    sim.PacketTick(0);
    EXPECT_TRUE(host.activeTimer);
    host.pause = 0;
    host.active = false;
    sim.PacketTick(0);
    EXPECT_TRUE(host.wire.empty());
    EXPECT_EQ(sim.packetsTxed, 0.0);

    host.active = true;
    host.option = SimReportOption::OnlineQsp;
    sim.PacketTick(0);
    EXPECT_FALSE(host.activeTimer); // the writer stops the wait timer
    const std::vector<Out> out = Decode(host.wire);
    // A ticked report goes out without an ACK before it, and its frame is addressed 0, unlike the
    // report sent for LISTX.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].func, 103);
    EXPECT_EQ(out[0].id, 0);
    EXPECT_EQ(sim.packetsTxed, 1.0);

    // Back to back with no delay: each transmit-complete call sends the next report.
    sim.TxComplete(0);
    EXPECT_EQ(sim.packetsTxed, 2.0);
    // With a delay of 125, finishing a transmission does not send the next report at once, so the
    // count stays.
    sim.TxComplete(125);
    EXPECT_EQ(sim.packetsTxed, 2.0);
}

TEST_F(SimResponderTest, ReportsReadBackThroughTheDecoders)
{
    struct Case {
        std::int16_t id, temp, batt, remRssi, rssi, fwd, rev, good;
        const char* line;
        std::int16_t decodedTemp, decodedRssi, decodedRemote, decodedFwdText, decodedFwdBinary;
    };
    // Temperature is a signed byte, so 200 reads 200 - 256 = -56. RSSI is sent as the value less
    // 130: 50 gives -80 and 130 gives 000, which the reader returns as -1. The field after forward
    // power is 64 when reverse power is odd, otherwise 0.
    const Case cases[] = {
        {12, 200, 138, 70, 50, 100, 3, 14, "0012,-056,13.8,-060,-080,10.0,64,014,014\r", -56, -80,
         -60, 100, 36},
        {1023, 25, 65, 130, 130, 25, 2, 0, "1023,+025,06.5,000,000,02.5,0,000,000\r", 25, -1, -1, 25,
         25},
        {7, 0, 0, 0, 129, 63, 0, 15, "0007,+000,00.0,-130,-001,06.3,0,015,015\r", 0, -1, -130, 63,
         63},
    };
    for (const Case& c : cases) {
        sim.remoteIdRange.value = c.id;
        sim.tempRange.value = c.temp;
        sim.battRange.value = c.batt;
        sim.remRssiRange.value = c.remRssi;
        sim.rssiRange.value = c.rssi;
        sim.fwdPwrRange.value = c.fwd;
        sim.revPwrRange.value = c.rev;
        sim.goodCount = sim.totalCount = c.good;

        const std::string line = sim.BuildTextReport();
        EXPECT_EQ(line, c.line);
        OnlineDiagRecord fromText, fromBinary;
        ASSERT_TRUE(Diagnostics::ParseOnlineDiagnostics(fromText, line, 1.0,
                                                        Diagnostics::DefaultAlarmLimits()));
        ASSERT_TRUE(Diagnostics::DecodeBinaryDiagnostics(fromBinary, sim.BuildBinaryReport(), 1.0,
                                                         Diagnostics::DefaultAlarmLimits()));
        for (const OnlineDiagRecord* r : {&fromText, &fromBinary}) {
            EXPECT_EQ(r->UnitId, c.id) << c.line;
            EXPECT_EQ(r->Temperature, c.decodedTemp) << c.line;
            EXPECT_EQ(r->Battery, c.batt) << c.line;
            EXPECT_EQ(r->Good, c.good) << c.line;
            EXPECT_EQ(r->Total, c.good) << c.line;
            EXPECT_EQ((r->AlarmFlags & OnlineDiagAlarmFlags::RevPowerAlarm) != 0, (c.rev & 1) != 0);
        }
        EXPECT_EQ(fromText.FwdPower, c.decodedFwdText);
        // The binary report keeps six bits of forward power, so 100 comes back as 100 - 64 = 36
        // while 63 still fits; the text form carries the full value.
        EXPECT_EQ(fromBinary.FwdPower, c.decodedFwdBinary);
        EXPECT_EQ(fromText.Rssi, c.decodedRssi);
        EXPECT_EQ(fromText.RemoteRssi, c.decodedRemote);
    }

    // An RSSI above 130 cannot be carried: its byte is held at 0, which reads as absent.
    sim.rssiRange.value = 140;
    const std::string report = sim.BuildBinaryReport();
    ASSERT_EQ(report.size(), 8u);
    // Byte 5 of the eight-byte report is the RSSI.
    EXPECT_EQ(report[5], '\0');
}

} // namespace
