// The link object's settings: persistence in the settings file, opening and closing, the
// transmit-mode table, overrides and restores, the QSP baud search, statistics and timing.
#include "link_test_util.h"

#include "foundation/modes.h"
#include "platform/profile.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// Drives a classComm link against a fake serial control and checks the bytes written, the line
// states, the working values and the message boxes. This class extends LinkFixture with a
// temporary settings file, so its tests write keys, restore or save a section, and compare fields;
// the remaining tests use LinkFixture directly. Configured fields such as baudRate are set first
// and reach the port when it is opened, while overrides change the working values of an open port.
// An error given to FailOperation stands until it is cleared with nullopt, and Tick plays the part
// of passing time.
class SettingsFileTest : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // path into a directory that was never created.
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("prog.ini").toStdString();
    }
    // EngineerMode is global and the tests set it both ways; without putting it back, the result
    // of a later test would depend on the order of running.
    void TearDown() override { EngineerMode = savedEngineerMode; }

    void Write(const std::string& key, const std::string& value)
    {
        ASSERT_TRUE(Platform::WritePrivateProfileString(kSection, key, value, ini));
    }
    std::string Read(const std::string& key)
    {
        return Platform::GetPrivateProfileString(kSection, key, "<none>", 1024, ini);
    }

    static constexpr const char* kSection = "Primary Port Settings";
    // Initialised when the fixture is constructed, before SetUp and the test body, so it holds the
    // value from before the test changed anything.
    bool savedEngineerMode = EngineerMode;
    QTemporaryDir dir;
    std::string ini;
};

// A key that is absent must leave its field alone. The values here are the starting ones that
// later cases compare with, such as 1500 for the response interval and 9600 for the baud rate.
TEST_F(SettingsFileTest, EmptySectionRestoresNothing)
{
    link.RestoreClassParameters(ini, kSection);
    EXPECT_EQ(link.portNumber, 1);
    EXPECT_EQ(link.baudRate, 9600);
    EXPECT_EQ(link.parityStr, "n");
    EXPECT_EQ(link.txModeValue, 1);
    EXPECT_TRUE(link.ignoreDCD);
    EXPECT_EQ(link.ipResponseInterval, 1500);
    EXPECT_EQ(link.tcpRemoteHost, "127.0.0.1");
    EXPECT_EQ(link.tcpRemotePort, 23);
    EXPECT_EQ(link.LinkKind(), CommLinkKind::Serial);
}

TEST_F(SettingsFileTest, ValuesAreConvertedAndBadOnesSkipped)
{
    struct Case {
        const char* key;
        const char* text;
        std::function<bool(const classComm&)> check;
    };
    // The cases pair accepted text with text that must leave the field as it was: 200 is refused
    // for the response interval, which stays at 1500, while 3000 is taken; port 70000 leaves port
    // 1. An empty Parity counts as a value and empties the field, unlike a missing key, which
    // keeps "n". A mode of -1 is stored as it stands, not treated as bad.
    const std::vector<Case> cases{
        {"Parity", "Even", [](const classComm& l) { return l.parityStr == "e"; }},
        {"Parity", "N", [](const classComm& l) { return l.parityStr == "n"; }},
        {"Parity", "", [](const classComm& l) { return l.parityStr.empty(); }},
        {"IP Response Interval", "200", [](const classComm& l) { return l.ipResponseInterval == 1500; }},
        {"IP Response Interval", "3000", [](const classComm& l) { return l.ipResponseInterval == 3000; }},
        {"Baud Rate", "abc", [](const classComm& l) { return l.baudRate == 9600; }},
        {"Baud Rate", "19200", [](const classComm& l) { return l.baudRate == 19200; }},
        {"Comm Port", "70000", [](const classComm& l) { return l.portNumber == 1; }},
        {"DTR Enabled", "True", [](const classComm& l) { return l.dtrEnabled; }},
        {"DTR Enabled", "maybe", [](const classComm& l) { return !l.dtrEnabled; }},
        {"Mode Value", "-1", [](const classComm& l) { return l.txModeValue == -1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        // Each case starts from a newly initialised link. The order of the table makes this
        // matter: "maybe" comes straight after "True" for the same key and has to end with DTR
        // off.
        link.InitCommCtrl(std::make_unique<FakeSerialControl>(), 0, 1, nullptr);
        Write(c.key, c.text);
        link.RestoreClassParameters(ini, kSection);
        EXPECT_TRUE(c.check(link));
        // Removes the key so that the next case restores from a section holding nothing but its
        // own entry.
        ASSERT_TRUE(Platform::DeletePrivateProfileKey(kSection, c.key, ini));
    }
}

// One host key feeds three fields. A change that set tcpRemoteHost alone would leave the UDP host
// and the working TCP host pointing at the old address.
TEST_F(SettingsFileTest, RemoteHostAlsoSetsTheWorkingAndUdpHosts)
{
    Write("Remote Host", "10.0.0.7");
    Write("Remote Port", "4001");
    link.RestoreClassParameters(ini, kSection);
    EXPECT_EQ(link.tcpRemoteHost, "10.0.0.7");
    EXPECT_EQ(link.udpRemoteHost, "10.0.0.7");
    EXPECT_EQ(ClassCommTestAccess::WorkingTcpRemoteHost(link), "10.0.0.7");
    EXPECT_EQ(ClassCommTestAccess::WorkingTcpRemotePort(link), 4001);
}

// The mode gates both directions: outside it, stored engineering keys are ignored on restore and
// left out on save. The same file is then restored with the mode on, which shows that the keys
// were readable all along and only the flag held them back.
TEST_F(SettingsFileTest, EngineeringKeysNeedEngineerMode)
{
    Write("Ignore DCD", "False");
    Write("Sync Char", "100");
    EngineerMode = false;
    link.RestoreClassParameters(ini, kSection);
    EXPECT_TRUE(link.ignoreDCD);
    EXPECT_EQ(link.syncChar, 186);
    link.escChar = 77;
    // Saves to a second file, so the keys written above for the restore cannot be confused with
    // what the save puts out.
    link.SaveClassParameters(dir.filePath("out.ini").toStdString(), kSection);
    EXPECT_EQ(Platform::GetPrivateProfileString(kSection, "Esc Char", "<none>", 1024,
                                                dir.filePath("out.ini").toStdString()),
              "<none>");

    EngineerMode = true;
    link.RestoreClassParameters(ini, kSection);
    EXPECT_FALSE(link.ignoreDCD);
    EXPECT_EQ(link.syncChar, 100);
}

TEST_F(SettingsFileTest, SaveThenRestoreReproducesTheStoredValues)
{
    // Needed for the round trip: with the mode off, fields such as syncChar and escChar would not
    // pass through the file.
    EngineerMode = true;
    link.portNumber = 4;
    link.baudRate = 38400;
    link.dataBits = 7;
    link.stopBits = 2;
    link.parityStr = "o";
    link.dtrEnabled = true;
    link.txModeValue = 5;
    link.ignoreDCD = false;
    link.dcdTimeoutTime = 2.5;
    link.syncChar = 100;
    link.escChar = 101;
    link.ctsTimeoutTime = 0.5;
    link.ipResponseInterval = 2500;
    link.qspBaudRate = 19200;
    link.tcpRemoteHost = "modem.local";
    link.tcpRemotePort = 6000;
    link.tcpUseZovaPort = true;
    link.tcpLocalPort = 99;
    link.SaveClassParameters(ini, kSection);
    // The raw text is checked as well, because a save and a restore that agreed on some other
    // spelling would still pass the comparison below.
    EXPECT_EQ(Read("Use Zova Port"), "True");
    EXPECT_EQ(Read("Parity"), "o");

    // A second object receives the values, so a restore that did nothing would show up as defaults
    // rather than as the values already set on the first link.
    classComm other;
    other.InitCommCtrl(std::make_unique<FakeSerialControl>(), 1, 2, nullptr);
    other.RestoreClassParameters(ini, kSection);
    EXPECT_EQ(other.portNumber, 4);
    EXPECT_EQ(other.baudRate, 38400);
    EXPECT_EQ(other.dataBits, 7);
    EXPECT_EQ(other.stopBits, 2);
    EXPECT_EQ(other.parityStr, "o");
    EXPECT_TRUE(other.dtrEnabled);
    EXPECT_EQ(other.txModeValue, 5);
    EXPECT_FALSE(other.ignoreDCD);
    EXPECT_DOUBLE_EQ(other.dcdTimeoutTime, 2.5);
    EXPECT_EQ(other.syncChar, 100);
    EXPECT_EQ(other.escChar, 101);
    EXPECT_DOUBLE_EQ(other.ctsTimeoutTime, 0.5);
    EXPECT_EQ(other.ipResponseInterval, 2500);
    EXPECT_EQ(other.qspBaudRate, 19200);
    EXPECT_EQ(other.tcpRemoteHost, "modem.local");
    EXPECT_EQ(other.tcpRemotePort, 6000);
    EXPECT_TRUE(other.tcpUseZovaPort);
    // The local port does not survive the round trip: the first link had 99 and this one reads 23.
    EXPECT_EQ(other.tcpLocalPort, 23);
    EXPECT_EQ(other.RingBase(), 32);
}

// On a socket route the line queries answer true without a serial device behind them, while
// sending and the baud search both give 0.
TEST_F(SettingsFileTest, SocketRoutingLeavesTheSerialSideAlone)
{
    Write("Use TCP/IP Port", "True");
    link.RestoreClassParameters(ini, kSection);
    ASSERT_EQ(link.LinkKind(), CommLinkKind::Tcp);
    EXPECT_TRUE(link.GetDCD());
    EXPECT_TRUE(link.GetCTS());
    EXPECT_TRUE(link.GetDSR());
    EXPECT_TRUE(link.GetRTS());
    EXPECT_TRUE(link.GetDTR());
    EXPECT_TRUE(link.OpenCommPort(true)); // True on a socket route; comPortOpen has the outcome
    EXPECT_FALSE(link.comPortOpen);
    EXPECT_EQ(link.SendString("LIST", TxModeQsp), 0);
    EXPECT_EQ(link.FindNextQspBaud(), 0);
    // Taken after the queries above, so the comparison covers just the ticks and the RTS request
    // that follow.
    const int reads = port->LineReads();
    Tick(3);
    link.SetRtsSignal(true);
    EXPECT_EQ(port->LineReads(), reads);
    EXPECT_FALSE(port->Rts());
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(port->Written(), "");
    EXPECT_TRUE(boxes.Boxes().empty());
}

// ---- Opening and closing --------------------------------------------------------------

TEST_F(LinkFixture, OpeningUsesTheForcedSettingsWhenForced)
{
    link.baudRate = 19200;
    link.txModeValue = 1;
    // The arguments run baud, data bits, stop bits, parity, whereas the settings string runs baud,
    // parity, data bits, stop bits. Both forced values differ from the configured 19200 and mode
    // 1, so a fallback to the configuration would be noticed.
    link.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");
    ASSERT_TRUE(link.comPortOpen);
    EXPECT_EQ(port->Settings(), "9600,n,8,1");
    EXPECT_EQ(link.GetWorkingTxMode(), TxModeQsp);
    EXPECT_TRUE(port->Rts());
    EXPECT_EQ(link.GetWorkingBaudRate(), 9600);
}

TEST_F(LinkFixture, OpenFailureIsReportedAndLeavesThePortClosed)
{
    link.portNumber = 3;
    port->FailOperation(FakeSerialControl::Op::Open, "Device is held by another program");
    EXPECT_FALSE(link.OpenCommPort(true));
    EXPECT_FALSE(link.comPortOpen);
    EXPECT_FALSE(port->IsOpen());
    // ASSERT ends the test here if no box was raised, before the next lines look into the last
    // one.
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Could Not Open Com Port 3\r\nDevice is held by another program");
    EXPECT_EQ(boxes.LastBox().title, "Com Port Error");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Exclamation);
}

TEST_F(LinkFixture, OpeningAnOpenPortReappliesWithoutReopening)
{
    ASSERT_TRUE(Open());
    // Gives the receive counter something to lose: opening again must clear it and apply the new
    // rate, yet the open count stays at 1.
    ClassCommTestAccess::AddRxBytes(link, 5);
    link.baudRate = 19200;
    EXPECT_TRUE(link.OpenCommPort(true));
    EXPECT_EQ(port->OpenCount(), 1);
    EXPECT_EQ(link.GetRxBytes(), 0U);
    EXPECT_EQ(port->Settings(), "19200,n,8,1");
}

TEST_F(LinkFixture, LostDeviceIsReportedOnceAndReopenedAfresh)
{
    RecordingWindow job;
    ASSERT_TRUE(link.RegisterForQspData(&job, false));
    ASSERT_TRUE(link.comPortOpen);
    link.SendString("GETRev\r", TxModeQsp);
    // 8750 is the whole transmit window at 9600 baud, so no room is left and the next text is held
    // as pending instead of being written.
    port->SetOutBufferCount(8750);
    link.SendString("LIST\r", TxModeQsp); // parked by a full window, then lost with the port
    ASSERT_FALSE(link.PendingTxText().empty());
    port->Unplug("Serial device /dev/ttyUSB0 (Com1) was disconnected");
    // This query is where the loss is noticed: it gives up the pending text but raises no box,
    // since the report is left to the first send.
    EXPECT_FALSE(link.GetCommPortOpen());
    EXPECT_TRUE(link.PendingTxText().empty());
    EXPECT_TRUE(boxes.Boxes().empty());

    // The job goes on resending while the device is still away: the first send says why, the
    // others are dropped quietly, and each only asks quietly whether the device is back.
    port->FailOperation(FakeSerialControl::Op::Open, "Serial device /dev/ttyUSB0 (Com1) does not exist");
    Tick(3);
    for (int resend = 0; resend < 3; ++resend)
        EXPECT_EQ(link.SendString("NOVSAVE\r", TxModeQsp), 0);
    link.OverrideSettings(19200, false, 8, 1, "n");
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Could Not Send Data For Com Port 1\r\n"
                                    "Serial device /dev/ttyUSB0 (Com1) was disconnected");
    // The override to 19200 had no device to act on, so the settings string still shows the old
    // rate.
    EXPECT_EQ(port->Settings(), "9600,n,8,1");

    // The job ends: leaving closes nothing more and says nothing.
    link.DeRegisterForAll(&job);
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    // The device went away by itself, so the link has nothing to close when the last window
    // leaves.
    EXPECT_EQ(port->CloseCount(), 0);

    // The next job opens the device afresh; a device still missing says so once per open.
    EXPECT_FALSE(link.RegisterForQspData(&job, false));
    ASSERT_EQ(boxes.Boxes().size(), 2U);
    EXPECT_EQ(boxes.LastBox().text,
              "Could Not Open Com Port 1\r\nSerial device /dev/ttyUSB0 (Com1) does not exist");
    EXPECT_EQ(link.SendString("GETRev\r", TxModeQsp), 0);
    EXPECT_EQ(boxes.LastBox().text, "Com Port 1 Not Open!!");
    port->FailOperation(FakeSerialControl::Op::Open, std::nullopt);
    // The fake still reports the full buffer set earlier; unless it is emptied, the next send
    // would be parked rather than written.
    port->SetOutBufferCount(0);
    ASSERT_TRUE(link.RegisterForQspData(&job, false));
    // Failed attempts are not counted, so the first opening and this one make 2.
    EXPECT_EQ(port->OpenCount(), 2);
    // Discards what was written before, so the last check sees this send alone. Its result of 7 is
    // the six letters of GETRev plus the carriage return.
    port->TakeWritten();
    EXPECT_EQ(link.SendString("GETRev\r", TxModeQsp), 7);
    EXPECT_EQ(port->Written(), "GETRev\r");
}

// A window on the QSP list that keeps what the link told it about the device behind it.
class AwayWatcher : public RecordingWindow {
public:
    std::vector<std::string> heard;
    // Keeps the notices in order of arrival, so a repeated or swapped one makes the comparison
    // fail.
    void LinkDeviceChanged(bool present) override { heard.push_back(present ? "back" : "away"); }
};

// The ports swapped onto one where no device is, while a window holds the link and polls:
// the cause is said once, not again at each send, join, line query or tick while it stands
// (a new cause is said once); the window hears once that the device is away, and nothing
// leaves. The polling tick looks for the port twice a second, opens it once it is there, and
// the window hears that it is back and is sent for again.
TEST_F(LinkFixture, APortThatCannotBeOpenedIsSaidOnceAndWatchedForWhileWindowsHoldTheLink)
{
    const std::string absent = "Serial device /dev/ttyS1 (Com2) does not exist";
    AwayWatcher job;
    ASSERT_TRUE(link.RegisterForQspData(&job, false));
    const std::uint32_t changesBefore = link.DeviceChangeCount();
    port->FailOperation(FakeSerialControl::Op::Open, absent);
    // The port is closed before its number changes, so the opening below really tries the new
    // device; an open port would just have its settings applied again.
    link.CloseCommPort();
    const int opensBefore = port->OpenCount();
    link.portNumber = 2;
    EXPECT_FALSE(link.OpenCommPort(true));
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Could Not Open Com Port 2\r\n" + absent);
    EXPECT_EQ(boxes.LastBox().title, "Com Port Error");
    EXPECT_EQ(link.DeviceChangeCount(), changesBefore + 1);
    EXPECT_TRUE(job.heard.empty()); // heard from the event loop, not inside the opening
    // The notice is queued, so the list stays empty until the event loop runs. Each later check of
    // the list has to pump events first for the same reason.
    QCoreApplication::processEvents();
    EXPECT_EQ(job.heard, std::vector<std::string>{"away"});

    // The window's poll, another window joining, line queries and ticks: all quiet.
    RecordingWindow other;
    // Six rounds of 19 ticks make 114, enough for several looks at the missing port. None of them
    // may raise a box, and as they fail they leave the open count unchanged.
    for (int poll = 0; poll < 6; ++poll) {
        EXPECT_EQ(link.SendString("GETRawFWPOWER\r", TxModeQsp), 0);
        EXPECT_FALSE(link.GetDSR());
        EXPECT_TRUE(link.RegisterForQspData(&other, false)); // the job's list holds the job
        Tick(19);
    }
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(port->Written(), "");
    EXPECT_EQ(port->OpenCount(), opensBefore);

    // Another cause is said, once.
    const std::string held = "/dev/ttyS1 (Com2) is in use by another program";
    port->FailOperation(FakeSerialControl::Op::Open, held);
    EXPECT_FALSE(link.OpenCommPort(true));
    EXPECT_FALSE(link.OpenCommPort(true));
    EXPECT_EQ(link.SendString("GETRawFWPOWER\r", TxModeQsp), 0);
    ASSERT_EQ(boxes.Boxes().size(), 2U);
    EXPECT_EQ(boxes.LastBox().text, "Could Not Open Com Port 2\r\n" + held);
    QCoreApplication::processEvents();
    // A different cause is worth a box but is no change of presence: the window hears nothing new
    // and the change count stays one above its start.
    EXPECT_EQ(job.heard, std::vector<std::string>{"away"});
    EXPECT_EQ(link.DeviceChangeCount(), changesBefore + 1);

    // The port can be opened: the tick finds it within a second of ticks.
    port->FailOperation(FakeSerialControl::Op::Open, std::nullopt);
    Tick(20);
    ASSERT_TRUE(link.GetCommPortOpen());
    EXPECT_EQ(port->OpenCount(), opensBefore + 2); // a look, then the opening
    QCoreApplication::processEvents();
    EXPECT_EQ(job.heard, (std::vector<std::string>{"away", "back"}));
    // The count moves on both transitions, once for away and once for back, giving two in all.
    EXPECT_EQ(link.DeviceChangeCount(), changesBefore + 2);
    EXPECT_EQ(link.SendString("GETRev\r", TxModeQsp), 7);
    EXPECT_EQ(port->Written(), "GETRev\r");
    EXPECT_EQ(boxes.Boxes().size(), 2U);

    // The same cause after the port opened again is news: said once more.
    port->Unplug("Serial device /dev/ttyS1 (Com2) was disconnected");
    port->FailOperation(FakeSerialControl::Op::Open, absent);
    link.CloseCommPort();
    EXPECT_FALSE(link.OpenCommPort(true));
    EXPECT_FALSE(link.OpenCommPort(true));
    // The text was already shown in the first box, but the successful opening in between wiped
    // that memory. The two failures here add one box, and the unplugging adds none.
    EXPECT_EQ(boxes.Boxes().size(), 3U);
    link.DeRegisterForAll(&job);
}

// With no window holding the link, an opening that fails is the operator's own attempt: each
// is said, and a send on the closed link says the port is not open.
TEST_F(LinkFixture, AnOpeningNoWindowHoldsIsSaidEachTime)
{
    port->FailOperation(FakeSerialControl::Op::Open, "No such device");
    EXPECT_FALSE(link.OpenCommPort(true));
    EXPECT_FALSE(link.OpenCommPort(true));
    EXPECT_EQ(link.SendString("GETRev\r", TxModeQsp), 0);
    ASSERT_EQ(boxes.Boxes().size(), 3U);
    // Index 1 is the box of the second attempt, showing that the same cause is repeated when no
    // window holds the link.
    EXPECT_EQ(boxes.Boxes()[1].text, "Could Not Open Com Port 1\r\nNo such device");
    EXPECT_EQ(boxes.LastBox().text, "Com Port 1 Not Open!!");
    Tick(40);
    EXPECT_EQ(port->OpenCount(), 0);
}

TEST_F(LinkFixture, TransmitModeTableDrivesTheLines)
{
    // The first three fields are the configuration, the rest what the open port must show.
    // Handshaking is 0 or 2 throughout the table.
    struct Case {
        std::int32_t mode;
        bool dtrEnabled;
        bool ignoreDcd;
        bool rts, dtr;
        int handshaking;
        bool workingIgnoreDcd;
    };
    // Modes 0, 1, 4 and 5 take DTR and the DCD choice from the configuration. Modes 6, 7, 9 and 11
    // raise DTR although it is configured off, and 6 to 12 ignore DCD although told not to. Mode 8
    // appears twice to show its DTR following the setting. Modes 13 and -1 turn everything off,
    // even with both settings on.
    const std::vector<Case> cases{
        {0, true, false, false, true, 0, false},  {1, false, true, false, false, 0, true},
        {4, false, true, true, false, 2, true},   {5, true, false, true, true, 2, false},
        {6, false, false, true, true, 0, true},   {7, false, false, false, true, 0, true},
        {8, false, false, true, false, 0, true},  {8, true, false, true, true, 0, true},
        {9, false, false, false, true, 0, true},  {11, false, false, true, true, 2, true},
        {12, false, false, true, false, 2, true}, {13, true, true, false, false, 0, false},
        {-1, true, true, false, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // Each case needs a closed port, so that the lines are set by a full opening and nothing
        // is carried over from the previous mode.
        link.CloseCommPort();
        link.dtrEnabled = c.dtrEnabled;
        link.ignoreDCD = c.ignoreDcd;
        ASSERT_TRUE(Open(c.mode));
        EXPECT_EQ(port->Rts(), c.rts);
        EXPECT_EQ(port->Dtr(), c.dtr);
        EXPECT_EQ(port->Handshaking(), c.handshaking);
        EXPECT_EQ(link.GetRTS(), c.rts);
        EXPECT_EQ(link.GetDTR(), c.dtr);
        EXPECT_EQ(ClassCommTestAccess::WorkingIgnoreDcd(link), c.workingIgnoreDcd);
    }
}

TEST_F(LinkFixture, OverrideSettingsAppliesOnlyWhatChanged)
{
    link.OverrideSettings(19200, true, 8, 1, "n");
    EXPECT_FALSE(link.ExtendedLengthMode()); // closed: nothing at all
    ASSERT_TRUE(Open());
    // The rate matches the current one, so only the extended length flag changes.
    link.OverrideSettings(9600, true, 8, 1, "n");
    EXPECT_TRUE(link.ExtendedLengthMode());
    EXPECT_EQ(port->Settings(), "9600,n,8,1");
    EXPECT_EQ(link.TxWindowSize(), 8750);
    // The window follows the rate, dropping from 8750 to 1100, and the flag follows its argument
    // back to off.
    link.OverrideSettings(1200, false, 8, 1, "n");
    EXPECT_EQ(port->Settings(), "1200,n,8,1");
    EXPECT_EQ(link.TxWindowSize(), 1100);
    EXPECT_FALSE(link.ExtendedLengthMode());
    link.RestoreSettings(false);
    EXPECT_EQ(port->Settings(), "9600,n,8,1");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(LinkFixture, FailedOverrideLeavesTheWorkingValuesAsTheyWere)
{
    ASSERT_TRUE(Open());
    port->FailOperation(FakeSerialControl::Op::Settings, "Unsupported rate");
    link.OverrideSettings(19200, false, 8, 1, "n");
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Could Not Set Baud Rate For Com Port 1\r\nUnsupported rate");
    // The working rate has to stay at 9600 after the failure. Were 19200 recorded, the identical
    // request below would look like no change and be skipped.
    EXPECT_EQ(link.GetWorkingBaudRate(), 9600);
    // A later identical request tries again instead of doing nothing.
    port->FailOperation(FakeSerialControl::Op::Settings, std::nullopt);
    link.OverrideSettings(19200, false, 8, 1, "n");
    EXPECT_EQ(port->Settings(), "19200,n,8,1");
    EXPECT_EQ(link.GetWorkingBaudRate(), 19200);

    port->FailOperation(FakeSerialControl::Op::Handshaking, "No flow control");
    link.OverrideHandshaking(5, true, 115);
    EXPECT_EQ(boxes.LastBox().text,
              "Could Not Override Handshaking For Com Port 1\r\nNo flow control");
    // The mode is kept as it was because the port refused the change, yet the simulation flag from
    // the same call has been stored.
    EXPECT_EQ(link.GetWorkingTxMode(), 1);
    EXPECT_TRUE(link.SimulatedQspProtocol());
}

TEST_F(LinkFixture, OverrideHandshakingAlwaysWritesTheSimulationValues)
{
    ASSERT_TRUE(Open(1));
    link.OverrideHandshaking(TxModeQsp, false, 0);
    EXPECT_EQ(link.GetWorkingTxMode(), TxModeQsp);
    EXPECT_TRUE(port->Rts());
    // Counts RTS changes before a second call with the same mode: the line must not be touched
    // again, although the simulation values are still updated.
    const auto rtsChanges = port->RtsHistory().size();
    link.OverrideHandshaking(TxModeQsp, true, 115);
    EXPECT_EQ(port->RtsHistory().size(), rtsChanges);
    EXPECT_TRUE(link.SimulatedQspProtocol());
    link.RestoreHandshaking();
    EXPECT_EQ(link.GetWorkingTxMode(), 1);
    EXPECT_FALSE(port->Rts());
    // Restoring brings back the mode and the line but not the simulation flag, which keeps its
    // last written value.
    EXPECT_TRUE(link.SimulatedQspProtocol());
}

// ---- QSP baud search --------------------------------------------------------------------

TEST_F(LinkFixture, BaudSearchStepsThroughTheListAndWraps)
{
    struct Case {
        std::int32_t configured;
        std::vector<std::int32_t> results;
    };
    // From 19200 the search skips the configured rate, tries 9600 and 38400, then gives 0 to say
    // it is back at the start, after which the round repeats. A configured 4800, which never comes
    // up as a candidate, still gets two tries, 9600 and 19200, before the 0.
    const std::vector<Case> cases{
        {19200, {9600, 38400, 0, 9600, 38400, 0}},
        {4800, {9600, 19200, 0}},
        {9600, {19200, 38400, 0}},
    };
    RecordingWindow window;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        link.qspBaudRate = c.configured;
        ASSERT_TRUE(link.RegisterForQspData(&window, false));
        link.OverrideQspSettings();
        std::vector<std::int32_t> results;
        for (std::size_t i = 0; i < c.results.size(); ++i)
            results.push_back(link.FindNextQspBaud());
        EXPECT_EQ(results, c.results);
        // Every sequence above ends on a 0, so the configured rate must be in place again at this
        // point; in the middle of a round it would be the candidate rate.
        EXPECT_EQ(link.qspBaudRate, c.configured);
        EXPECT_EQ(link.GetWorkingBaudRate(), c.configured);
        link.DeRegisterForAll(&window);
    }
}

TEST_F(LinkFixture, BaudSearchCarriesTheForcedRateOnlyInQspMode)
{
    link.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");
    RecordingWindow window;
    link.RegisterForQspData(&window, false);
    EXPECT_EQ(link.FindNextQspBaud(), 19200);
    // With the port forced open in QSP mode, the forced rate moves along with the search from 9600
    // to 19200.
    EXPECT_EQ(ClassCommTestAccess::ForcedBaudRate(link), 19200);

    link.ForceCommPortOpen(1, 9600, 8, 1, "n");
    link.SetQspBaudRate(38400);
    // In mode 1 the new QSP rate reaches the working value but leaves the forced rate at 9600.
    EXPECT_EQ(ClassCommTestAccess::ForcedBaudRate(link), 9600);
    EXPECT_EQ(link.GetWorkingBaudRate(), 38400);

    // Under the simulated protocol the search gives 0 at once and leaves the QSP rate at 38400.
    link.OverrideHandshaking(1, true, 115);
    EXPECT_EQ(link.FindNextQspBaud(), 0);
    EXPECT_EQ(link.qspBaudRate, 38400);
}

// ---- Statistics and timing --------------------------------------------------------------

TEST_F(LinkFixture, CountersSaturateAndShowOnlyWhileOpen)
{
    ASSERT_TRUE(Open());
    ClassCommTestAccess::AddRxBytes(link, 4294967290U);
    // 4294967290 plus 10 is 5 more than a 32-bit counter can hold. Wrapping would give 4; the
    // counter must stop at 4294967295 and stay there on the next addition.
    ClassCommTestAccess::AddRxBytes(link, 10);
    EXPECT_EQ(link.GetRxBytes(), 4294967295U);
    ClassCommTestAccess::AddRxBytes(link, 1);
    EXPECT_EQ(link.GetRxBytes(), 4294967295U);
    ClassCommTestAccess::AddTxBytes(link, 7);
    link.CloseCommPort();
    EXPECT_EQ(link.GetTxBytes(), 0U);
    EXPECT_FALSE(link.ClearCommStats());
    // Added while closed, so the zero read after opening can only come from the opening clearing
    // the counter, not from there having been nothing to count.
    ClassCommTestAccess::AddTxBytes(link, 7);
    ASSERT_TRUE(Open());
    EXPECT_EQ(link.GetTxBytes(), 0U); // opening the serial port clears them
    ClassCommTestAccess::AddTxBytes(link, 7);
    EXPECT_TRUE(link.ClearCommStats());
    EXPECT_EQ(link.GetTxBytes(), 0U);
}

TEST_F(LinkFixture, TimingFollowsTheLineSettings)
{
    // A byte takes one start bit, 8 data bits and one stop bit, so 9600 / 10 = 960.
    EXPECT_DOUBLE_EQ(link.GetBytesPerSecond(), 960.0); // closed: configured values
    link.dataBits = 7;
    link.stopBits = 2;
    link.parityStr = "e";
    // One start, 7 data, one parity and 2 stop bits make 11 bits per byte, about 872.7 bytes a
    // second.
    EXPECT_DOUBLE_EQ(link.GetBytesPerSecond(), 9600.0 / 11);
    link.dataBits = 8;
    link.stopBits = 1;
    link.parityStr = "n";
    ASSERT_TRUE(Open());
    EXPECT_EQ(link.GetTxTimeInTicks(100), 4);
    EXPECT_EQ(link.GetTxTimeInTicks(200), 5);
    // A large count gives 0 rather than a longer time, so a caller cannot read 0 as meaning that
    // there is nothing to send.
    EXPECT_EQ(link.GetTxTimeInTicks(1639), 0);
    // The window grows with the rate up to 16250, which 19200 and 38400 share.
    for (const auto& [baud, window] : std::vector<std::pair<int, int>>{
             {1200, 1100}, {9600, 8750}, {19200, 16250}, {38400, 16250}}) {
        link.OverrideSettings(baud, false, 8, 1, "n");
        EXPECT_EQ(link.TxWindowSize(), window) << baud;
    }
}

} // namespace
