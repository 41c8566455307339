// The read-current-parameters service against the simulated modem on a pseudo-terminal.
#include "parmui_fixture.h"

#include "foundation/ui/panel3d.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/parmwindows.h"

namespace {

using GetCurrent = ParmWindowTest;

// The order counts, because tests compare this list with everything the modem received. The empty
// command comes first and fetches the banner; a model refused there gets none of the rest.
const std::vector<std::string> ReadCommands{"",         "GETRev",       "LIST",
                                            "CWID",     "DECK00NOVPARD", "DEV00NOVPARD",
                                            "DEV01NOVPARD", "DEV02NOVPARD"};

TEST_F(GetCurrent, ReadsTheWholeSetIntoTransferParmsAndCallsTheClientBack)
{
    RecordingParmsSubscriber client;
    // Set beforehand so that the false checked below can only come from the read itself.
    TransferParms.Table.TablesValid = true;
    ParmWindows::ReadCurrentParameters(formParmsGetCurrent::ModeParms, &client, nullptr);
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(service.loaded);
    ASSERT_TRUE(service.IsActiveChild());

    // The test calls the timer handler itself to start the read, then pumps events until the
    // client has been called back.
    service.timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return !client.calls.empty(); }));

    EXPECT_EQ(sim.Commands(), ReadCommands);
    ASSERT_EQ(client.calls.size(), 1u);
    // The pair is parmsWereFound followed by typeMismatch.
    EXPECT_EQ(client.calls[0], std::make_pair(true, false));
    EXPECT_FALSE(service.loaded);
    // The banner's v2.10.05 turns into the number 210.05.
    EXPECT_EQ(TransferParms.Identity.versionNumber, 210.05);
    EXPECT_EQ(TransferParms.Identity.boardRev, 3);
    EXPECT_EQ(TransferParms.Cwid, (CwidParameters{30, "LAB3"}));
    EXPECT_EQ(TransferParms.Dev0.TxTimeout, 33);
    EXPECT_EQ(TransferParms.Dev1.DataForwardTimer, 5);
    EXPECT_EQ(TransferParms.Dev1.DteBaudRate, 13);
    EXPECT_EQ(TransferParms.Freq[0].RxFreq, unit.Freq[0].RxFreq);
    EXPECT_EQ(TransferParms.Freq[0].TxFreq, unit.Freq[0].TxFreq);
    // Without the deck table the tables are not valid, whatever they were.
    EXPECT_FALSE(TransferParms.Table.TablesValid);
    // The window has unloaded by now, but its object is still there and keeps the last progress
    // shown.
    EXPECT_EQ(service.panelPercent->FloodPercent(), 100);
    EXPECT_EQ(mainWindow.cleared, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(GetCurrent, BoardRevisionComesFromTheNumberNotFromAStrayBannerLine)
{
    // The banner arrives again, in a frame of its own, ahead of the revision.
    sim.SetReply("GETRev", SimModem::DefaultBanner() + "\r001:0");
    sim.SetSplitReply("GETRev", 2);
    RecordingParmsSubscriber client;
    // Nine is neither the 0 in the reply nor the lab unit's own 3, so a revision left unread would
    // show up.
    TransferParms.Identity.boardRev = 9;
    ParmWindows::ReadCurrentParameters(formParmsGetCurrent::ModeParms, &client, nullptr);
    GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return !client.calls.empty(); }));

    EXPECT_EQ(client.calls[0], std::make_pair(true, false));
    EXPECT_EQ(sim.Commands(), ReadCommands);
    EXPECT_EQ(TransferParms.Identity.boardRev, 0);
}

TEST_F(GetCurrent, ModeTwoReadsTheTwentyFiveTableBlocks)
{
    RecordingParmsSubscriber client;
    ParmWindows::ReadCurrentParameters(formParmsGetCurrent::ModeParmsAndTable, &client, nullptr);
    GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return !client.calls.empty(); }, 15000));

    // The table blocks follow the eight ordinary commands, so the first is at index 8. Their
    // hexadecimal offsets rise by 20: 24 steps after 0000 reach 0300, which makes 25 blocks.
    ASSERT_EQ(sim.Commands().size(), ReadCommands.size() + 25);
    EXPECT_EQ(sim.Commands()[8], "DECK00NOVTABLEGET 0000");
    EXPECT_EQ(sim.Commands()[9], "DECK00NOVTABLEGET 0020");
    EXPECT_EQ(sim.Commands().back(), "DECK00NOVTABLEGET 0300");
    EXPECT_EQ(client.calls[0], std::make_pair(true, false));
    EXPECT_TRUE(TransferParms.Table.TablesValid);
    EXPECT_EQ(TransferParms.Table.RssiTable, unit.Table.RssiTable);
    EXPECT_EQ(TransferParms.Table.PwrTable, unit.Table.PwrTable);
}

// Each of the three rates gets four sends, twelve in all. The auto-start makes the first, and each
// response time-out then either repeats the command or moves to the next rate, until the time-out
// after the twelfth send reports the failure.
TEST_F(GetCurrent, SilentModemIsHuntedAtEveryQspRateThenReported)
{
    sim.SetSilent(true);
    RecordingParmsSubscriber client;
    ParmWindows::ReadCurrentParameters(formParmsGetCurrent::ModeParms, &client, nullptr);
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    service.timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == 1; }));

    std::vector<int> rates;
    for (std::size_t sends = 2; sends <= 12; ++sends) {
        service.timerResponse_Timer();
        // Waits for the frame to arrive before reading its speed; otherwise the speed noted could
        // still be that of the send before.
        ASSERT_TRUE(Pump([&] { return sim.Commands().size() == sends; })) << sends;
        rates.push_back(sim.LastFrameBaud());
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    service.timerResponse_Timer(); // the last rate's fourth send goes unanswered as well

    // Only three entries are at 9600, because the first send went out before the list was started.
    EXPECT_EQ(std::vector<int>(rates.begin(), rates.begin() + 3), (std::vector<int>(3, 9600)));
    EXPECT_EQ(std::vector<int>(rates.begin() + 3, rates.begin() + 7), (std::vector<int>(4, 19200)));
    EXPECT_EQ(std::vector<int>(rates.begin() + 7, rates.end()), (std::vector<int>(4, 38400)));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Unit not responding with Version!");
    EXPECT_EQ(boxes.LastBox().title, "Error");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
    // Three repeats at each of three rates make nine.
    EXPECT_EQ(mainWindow.counted, 9); // the resends, not the rate changes
    EXPECT_FALSE(service.loaded);
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(client.calls[0], std::make_pair(false, false));
    // The hunt ended at 38400, so the link must be put back to the rate it had at the start.
    EXPECT_EQ(ComGen::PrimaryComm().qspBaudRate, 9600);
}

// The banner alone decides: after the first command nothing more is sent, and the client hears
// that no parameters were found and that the type did not match.
TEST_F(GetCurrent, RefusedModelEndsWithTypeMismatch)
{
    sim.SetReply("", "001:LUMENWAVE v3.02 Zoruvur-K BCD \"K unit\"");
    RecordingParmsSubscriber client;
    ParmWindows::ReadCurrentParameters(formParmsGetCurrent::ModeParms, &client, nullptr);
    GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return !client.calls.empty(); }));

    EXPECT_EQ(sim.Commands(), std::vector<std::string>{""});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Invalid Modem Type!!!");
    EXPECT_EQ(client.calls[0], std::make_pair(false, true));
}

TEST_F(GetCurrent, CancelDuringTheHuntPutsTheQspRateBack)
{
    sim.SetSilent(true);
    RecordingParmsSubscriber unloadedClient;
    // A subscriber that reports itself as not loaded must be passed over when the service calls
    // back.
    unloadedClient.loaded = false;
    RecordingParmsSubscriber client;
    ParmWindows::ReadCurrentParameters(formParmsGetCurrent::ModeParms, &client, nullptr);
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    service.RegisterForParms(&unloadedClient);
    service.RegisterForParms(&client); // once only
    service.timerAutoStart_Timer();
    // The first three time-outs repeat the command at 9600 and the fourth moves on to 19200, so
    // the cancel comes while the rate is changed.
    for (int i = 0; i < 4; ++i)
        service.timerResponse_Timer();
    EXPECT_EQ(ComGen::PrimaryComm().qspBaudRate, 19200);

    service.buttonCancel_Click();
    EXPECT_EQ(ComGen::PrimaryComm().qspBaudRate, 9600);
    // One entry despite two registrations of the same client; a cancelled read reports neither
    // parameters nor a type mismatch.
    EXPECT_EQ(client.calls, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_TRUE(unloadedClient.calls.empty());
}

} // namespace
