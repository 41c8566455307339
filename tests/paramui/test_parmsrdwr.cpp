// The parameter job dialog against the simulated modem on a pseudo-terminal: the read jobs,
// a copy job that writes only what differs and resets the modem, and the refusals.
#include "parmui_fixture.h"

#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/formradioparms.h"
#include "paramui/ui/parmwindows.h"
#include "params/parmfile.h"
#include "params/setupimport.h"
#include "foundation/general.h"
#include "radio/channelparms.h"
#include "platform/profile.h"

#include <QLabel>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

namespace {

using Job = ParmWindowTest;

const std::vector<std::string> ReadCommands{"",         "GETRev",       "LIST",
                                            "CWID",     "DECK00NOVPARD", "DEV00NOVPARD",
                                            "DEV01NOVPARD", "DEV02NOVPARD"};

// The pairs written to one device ("DEV0<n>NOVSET nnn:vvv"), in order.
std::vector<std::pair<int, int>> PairsSent(const std::vector<std::string>& commands, int device)
{
    const std::string prefix = "DEV0" + std::to_string(device) + "NOVSET ";
    std::vector<std::pair<int, int>> pairs;
    for (const std::string& c : commands)
        if (c.rfind(prefix, 0) == 0)
            pairs.emplace_back(std::stoi(c.substr(12, 3)), std::stoi(c.substr(16)));
    return pairs;
}

// The pairs whose value differs between two states of a device list.
std::set<std::pair<int, int>> Changed(const std::vector<std::pair<int, int>>& before,
                                      const std::vector<std::pair<int, int>>& after)
{
    std::map<int, int> old(before.begin(), before.end());
    std::set<std::pair<int, int>> changed;
    for (const auto& [number, value] : after)
        if (old.find(number) == old.end() || old[number] != value)
            changed.emplace(number, value);
    return changed;
}

// Runs a job from the Edit menu's way of opening it to its end.
void RunJob(ParmWindowTest& test, ParmJobMode job, const std::function<void(formParmsRdWr&)>& before = {})
{
    TransferParms = UserParms;
    ASSERT_TRUE(ParmWindows::OpenParmsRdWr(job, false, true));
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    if (before)
        before(dialog);
    dialog.buttonOK_Click();
    ASSERT_TRUE(PumpEventsUntil([&] { return !dialog.loaded; }, 15000));
    (void)test;
}

TEST_F(Job, EditReadParametersFillsUserParmsFromTheModem)
{
    RunJob(*this, ParmJob::Read);

    EXPECT_EQ(sim.Commands(), ReadCommands);
    EXPECT_EQ(UserParms.Identity.comment, "Lab unit 3");
    EXPECT_EQ(UserParms.Identity.boardRev, 3);
    EXPECT_EQ(UserParms.Dev0.TxTimeout, 33);
    EXPECT_EQ(UserParms.Dev1.DteBaudRate, 13);
    EXPECT_EQ(UserParms.Cwid, (CwidParameters{30, "LAB3"}));
    EXPECT_EQ(UserParms.Freq[0].RxFreq, unit.Freq[0].RxFreq);
    EXPECT_EQ(TransferParms, UserParms);
    EXPECT_EQ(AppState::DataFileName, dir.filePath("upload.dat").toStdString());
    EXPECT_EQ(mainWindow.filenamesShown, 1);
    // The menu's jobs reset without asking and end without a completion message.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Job, ReadTakesABoardRevisionAnsweredWithTextAsMinusOne)
{
    for (const char* reply : {"001:", "001:?", "001:Rev 2"}) {
        SCOPED_TRACE(reply);
        sim.SetReply("GETRev", reply);
        const std::size_t from = sim.Commands().size();
        UserParms.Identity.boardRev = 9;
        RunJob(*this, ParmJob::Read);

        // Every command sent once: the text is the unit's answer, not silence.
        EXPECT_EQ(std::vector<std::string>(sim.Commands().begin() + static_cast<std::ptrdiff_t>(from),
                                           sim.Commands().end()),
                  ReadCommands);
        EXPECT_EQ(UserParms.Identity.boardRev, -1);
        EXPECT_EQ(UserParms.Identity.comment, "Lab unit 3");
        EXPECT_EQ(UserParms.Dev0.TxTimeout, 33);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST_F(Job, SecondJobIsRefusedWhileTheDialogIsOpen)
{
    ASSERT_TRUE(ParmWindows::OpenParmsRdWr(ParmJob::Copy, false, true));
    EXPECT_EQ(GlobalWindow<formParmsRdWr>().Caption(), "Copy Parameters");
    EXPECT_FALSE(ParmWindows::OpenParmsRdWr(ParmJob::Read, false, true));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Must close Copy Parameters before performing this operation.");
    EXPECT_EQ(GlobalWindow<formParmsRdWr>().parmMode, ParmJob::Copy);
}

// A window that asks for the next job from the call-back of the job that ended keeps its
// place on the list and is told how that next job ends too.
TEST_F(Job, AJobAskedFromTheCallBackOfTheLastOneIsAnswered)
{
    class AskingAgain final : public ProgCompleteSubscriber {
    public:
        void ProgrammingComplete(bool& programCompleted) override
        {
            calls.push_back(programCompleted);
            if (calls.size() == 1)
                ParmWindows::StartParmJob(ParmJob::Read, false, 0, this, nullptr);
        }
        std::vector<bool> calls;
    } window;

    RunJob(*this, ParmJob::Read, [&](formParmsRdWr& dialog) { dialog.RegisterForProgComplete(&window); });
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(PumpEventsUntil([&] { return window.calls.size() == 2 && !dialog.loaded; }, 15000));
    EXPECT_FALSE(dialog.IsRegistered(&window));
    EXPECT_EQ(sim.Commands().size(), 2 * ReadCommands.size());
}

TEST_F(Job, JobZeroIsRefusedAtLoadWithoutTouchingTheLink)
{
    ASSERT_TRUE(ParmWindows::OpenParmsRdWr(ParmJob::None, false, true));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Invalid Mode!!!");
    EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
    EXPECT_FALSE(ComGen::PrimaryComm().GetCommPortOpen());
}

TEST_F(Job, CopySendsOnlyWhatDiffersThenSavesResetsAndReadsBack)
{
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    UserParms = unit;
    UserParms.Dev0.TxTimeout = 60;
    UserParms.Dev1.DataForwardTimer = 15;
    UserParms.Identity.comment = "Pump station";
    // Longer than the nine characters the command carries.
    UserParms.Cwid = {45, "ABCDEFGHIJK"};
    const auto before0 = sim.DeviceList(0);
    const auto before1 = sim.DeviceList(1);
    const auto before2 = sim.DeviceList(2);
    RecordingProgSubscriber programmer;

    RunJob(*this, ParmJob::Copy,
           [&](formParmsRdWr& dialog) { dialog.RegisterForProgComplete(&programmer); });

    const std::vector<std::string>& sent = sim.Commands();
    ASSERT_GT(sent.size(), ReadCommands.size());
    const std::vector<std::string> written(sent.begin() + static_cast<std::ptrdiff_t>(ReadCommands.size()),
                                           sent.end());
    ASSERT_GE(written.size(), 4u);
    EXPECT_EQ(written[0], "COMMENT:Pump station");
    EXPECT_EQ(written[1], "DEV00SAVE");
    EXPECT_EQ(written[2], "CWID 45,\"ABCDEFGHI\"");
    EXPECT_EQ(written[written.size() - 2], "NOVSAVE");
    EXPECT_EQ(written.back(), "XSTATIONRESET 00");
    for (int device = 0; device <= 2; ++device) {
        const auto pairs = PairsSent(written, device);
        const auto& before = device == 0 ? before0 : (device == 1 ? before1 : before2);
        const std::set<std::pair<int, int>> changed = Changed(before, sim.DeviceList(device));
        std::set<std::pair<int, int>> sentChanged(pairs.begin(), pairs.end());
        sentChanged.erase({255, 0});
        EXPECT_EQ(sentChanged, changed) << "device " << device;
        if (!pairs.empty()) {
            EXPECT_EQ(pairs.back(), std::make_pair(255, 0)) << "device " << device;
        }
    }
    EXPECT_FALSE(PairsSent(written, 0).empty());
    EXPECT_FALSE(PairsSent(written, 1).empty());
    EXPECT_EQ(sim.ResetsDone(), 1);
    EXPECT_EQ(programmer.calls, std::vector<bool>{true});
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(ComGen::PrimaryComm().qspBaudRate, 9600);

    // What the modem holds now reads back as the user's set.
    const ModemParmImage intended = UserParms;
    UserParms = DefaultImage();
    RunJob(*this, ParmJob::Read);
    EXPECT_EQ(UserParms.Dev0.TxTimeout, 60);
    EXPECT_EQ(UserParms.Dev1.DataForwardTimer, 15);
    EXPECT_EQ(UserParms.Identity.comment, "Pump station");
    EXPECT_EQ(UserParms.Cwid, (CwidParameters{45, "ABCDEFGHI"}));
    EXPECT_EQ(UserParms.Dev0, intended.Dev0);
}

TEST_F(Job, QuotesFromADataFileNeverReachTheCommandsQuoting)
{
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    // A data file whose CWID text and comment hold double quotes.
    ModemParmImage fromFile = unit;
    fromFile.Identity.comment = "Pump \"7\"";
    fromFile.Cwid = {45, "AB\"CD"};
    const std::string file = dir.filePath("quoted.dat").toStdString();
    ASSERT_TRUE(DidararIVSpecial::SaveParmFile(file, fromFile));
    UserParms = DefaultImage();
    ASSERT_TRUE(DidararIVSpecial::LoadParmFile(UserParms, file));
    ASSERT_EQ(UserParms.Cwid.idText, "AB\"CD");

    RunJob(*this, ParmJob::Copy);

    const std::vector<std::string>& sent = sim.Commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "COMMENT:Pump 7"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "CWID 45,\"ABCD\""), sent.end());
    // The unit's echo matches what went out, so the job ends normally.
    EXPECT_EQ(sent.back(), "XSTATIONRESET 00");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// A list of a parameter format and radio tables this program writes.
const char* const WritableList = "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                                 "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200";

// A banner without a quoted comment does not tell the unit's comment: the set read from such
// a unit writes no comment over the next unit's own, whichever job carries the comment.
TEST_F(Job, ACommentNoBannerGaveIsNotWrittenOverTheNextUnits)
{
    sim.SetReply("LIST", WritableList);
    struct Case {
        const char* name;
        ParmJobMode job;
    };
    const Case cases[] = {
        {"Copy", ParmJob::Copy},
        {"Copy All", ParmJob::CopyAll},
        {"Program series", ParmJob::ProgramSeries},
        {"Copy Zova", ParmJob::CopyZova},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetReply("", "001:LUMENWAVE v2.10.05 Zoruvur-MX BCD");
        RunJob(*this, ParmJob::Read);
        ASSERT_TRUE(UserParms.Unread.Comment);
        EXPECT_EQ(UserParms.Identity.comment, "");
        UserParms.Dev0.TxTimeout = static_cast<std::int16_t>(UserParms.Dev0.TxTimeout + 1); // to write
        sim.SetReply("", SimModem::DefaultBanner()); // the next unit, with a comment of its own
        const std::size_t from = sim.Commands().size();
        const int resets = sim.ResetsDone();
        if (c.job == ParmJob::ProgramSeries) {
            TransferParms = UserParms;
            ASSERT_TRUE(ParmWindows::OpenParmsRdWr(c.job, false, true));
            formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
            dialog.buttonOK_Click();
            ASSERT_TRUE(Pump([&] { return sim.ResetsDone() > resets; }, 15000));
            ASSERT_TRUE(Pump([&] { return dialog.state() == formParmsRdWr::StateIdle; }));
            dialog.Unload();
        } else {
            RunJob(*this, c.job);
        }
        EXPECT_EQ(sim.ResetsDone(), resets + 1); // the job wrote the unit
        for (std::size_t i = from; i < sim.Commands().size(); ++i)
            EXPECT_NE(sim.Commands()[i].rfind("COMMENT:", 0), 0u) << sim.Commands()[i];
        EXPECT_EQ(sim.Comment(), "Lab unit 3");
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    }
}

// A data file that holds -1 for Channel Bandwidth and External IO reads them as missing keys:
// the bandwidth comes from "Full Channel", the external I/O from the older flags, and the unit
// takes both: parameter 15 carries the full-channel bit of the deck code written, 219 the flags.
TEST_F(Job, MinusOneInADataFileIsProgrammedAsAMissingKey)
{
    sim.SetReply("LIST", WritableList);
    const std::string file = dir.filePath("minus-one.dat").toStdString();
    ASSERT_TRUE(DidararIVSpecial::SaveParmFile(file, unit));
    for (const auto& [section, key, value] :
         std::vector<std::tuple<const char*, const char*, const char*>>{
             {"Radio Parameters", "Channel Bandwidth", "-1"},
             {"Radio Parameters", "Full Channel", "True"},
             {"Device 0 Parameters", "External IO", "-1"},
             {"Device 0 Parameters", "Rx TP", "True"},
             {"Device 0 Parameters", "Fan Control", "True"},
         })
        ASSERT_TRUE(General::WriteIni(file, section, key, value));
    UserParms = DefaultImage();
    ASSERT_TRUE(DidararIVSpecial::LoadParmFile(UserParms, file));
    ASSERT_EQ(UserParms.Tune.ChanBW, 0);
    ASSERT_EQ(UserParms.Dev0.ExternalIo, 11);
    ASSERT_NE(unit.Tune.ChanBW, 0);

    boxes.Answer(Platform::MsgResult::OK); // the bandwidth changes: go on
    RunJob(*this, ParmJob::CopyAll);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(sim.ResetsDone(), 1);
    const std::map<int, int> dev0(sim.DeviceList(0).begin(), sim.DeviceList(0).end());
    ASSERT_EQ(dev0.count(219), 1u);
    EXPECT_EQ(dev0.at(219), 11);
    ASSERT_EQ(dev0.count(15), 1u);
    EXPECT_EQ(dev0.at(15), (unit.Dev0.NetBaudRate & 0x7F) | 0x80);
    const auto radio = std::find_if(sim.Commands().begin(), sim.Commands().end(), [](const std::string& c) {
        return c.rfind("DECK00NOVSET 00:", 0) == 0;
    });
    ASSERT_NE(radio, sim.Commands().end());
    EXPECT_EQ(std::stoi(radio->substr(16, 2), nullptr, 16),
              DidararIVSynthesizer::TypeBandwidthToDeckCode(unit.Tune.RadioType, 0));
}

// "-1" for the external I/O stands for a missing key, in a data file ("External IO") and in a
// setup file ("Dev 0 Rx Tp Connector"): a set that got it programs the unit with the frames of
// a set whose file lacks the key, and the unit keeps its own value (5).
TEST_F(Job, MinusOneForTheExternalIoGivesTheFramesOfAMissingKey)
{
    sim.SetReply("LIST", WritableList);
    unit.Dev0.ExternalIo = 5;
    // A data file of the unit's set with another TX time-out, without "External IO" (a value
    // that reads as a missing key is left out of the file).
    ModemParmImage stored = unit;
    stored.Dev0.TxTimeout = 60;
    stored.Dev0.ExternalIo = -1;
    const std::string dataFile = dir.filePath("no-external-io.dat").toStdString();
    ASSERT_TRUE(DidararIVSpecial::SaveParmFile(dataFile, stored));
    ASSERT_EQ(General::ReadIni(dataFile, "Device 0 Parameters", "External IO", "missing"), "missing");

    enum class Source { DataFile, SetupFile };
    auto framesOf = [&](Source source, bool minusOne) {
        std::vector<std::string> frames;
        const std::string kind = source == Source::DataFile ? "data file" : "setup file";
        SCOPED_TRACE(kind + (minusOne ? " with -1" : " without the key"));
        const std::string file = dir.filePath(minusOne ? "minus-one" : "missing").toStdString() +
                                 (source == Source::DataFile ? ".dat" : ".cvr");
        std::remove(file.c_str());
        UserParms = DefaultImage();
        if (source == Source::DataFile) {
            std::filesystem::copy_file(dataFile, file, std::filesystem::copy_options::overwrite_existing);
            if (minusOne) {
                EXPECT_TRUE(General::WriteIni(file, "Device 0 Parameters", "External IO", "-1"));
            }
            EXPECT_TRUE(DidararIVSpecial::LoadParmFile(UserParms, file));
        } else {
            // Into the set of the data file without the key: the import brings its TX time-out.
            EXPECT_TRUE(DidararIVSpecial::LoadParmFile(UserParms, dataFile));
            UserParms.Dev0.TxTimeout = unit.Dev0.TxTimeout;
            EXPECT_TRUE(General::WriteIni(file, "Default Section", "Dev 0 Max Tx On Time", "60"));
            if (minusOne) {
                EXPECT_TRUE(General::WriteIni(file, "Default Section", "Dev 0 Rx Tp Connector", "-1"));
            }
            EXPECT_TRUE(DidararIVSpecial::ImportSetupFile(UserParms, file));
        }
        EXPECT_NE(UserParms.Dev0.ExternalIo, -1);
        LoadSim(unit);
        const std::size_t from = sim.Commands().size();
        RunJob(*this, ParmJob::Copy);
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
        frames.assign(sim.Commands().begin() + static_cast<std::ptrdiff_t>(from), sim.Commands().end());
        const std::map<int, int> dev0(sim.DeviceList(0).begin(), sim.DeviceList(0).end());
        EXPECT_EQ(dev0.at(31), 60);
        EXPECT_EQ(dev0.at(219), 5);
        return frames;
    };
    for (const Source source : {Source::DataFile, Source::SetupFile}) {
        const auto withMinusOne = framesOf(source, true);
        const auto withoutKey = framesOf(source, false);
        EXPECT_EQ(withMinusOne, withoutKey);
        EXPECT_NE(std::find(withoutKey.begin(), withoutKey.end(), "DEV00NOVSET 031:060"), withoutKey.end());
    }
}

TEST_F(Job, ChangedChannelOnASixteenChannelUnitWritesTheWholeDeck)
{
    sim.SetReply("", "001:LUMENWAVE v2.21 Zoruvur-MX BCD \"Lab unit 3\"");
    sim.SetReply("LIST", "001: V2.21 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    unit.Identity.minor = 21;
    unit.Identity.revision = 0;
    unit.Identity.revisionFound = false;
    unit.Identity.versionNumber = 221;
    LoadSim(unit);
    sim.SetReply("DECK00NOVPARD", DeckReply(unit, 16));
    sim.SetSplitReplies(4); // a frame carries at most 1025 characters
    UserParms = unit;
    UserParms.Freq[3].RxFreq = unit.Freq[5].RxFreq;
    UserParms.Freq[3].TxFreq = unit.Freq[5].TxFreq;

    RunJob(*this, ParmJob::Copy);

    std::vector<std::string> deck;
    for (const std::string& c : sim.Commands())
        if (c.rfind("DECK00NOVSET ", 0) == 0 || c == "DECK00NOVSAVE")
            deck.push_back(c);
    ASSERT_EQ(deck.size(), 18u);
    EXPECT_EQ(deck[0].substr(0, 16), "DECK00NOVSET 00:");
    for (int k = 1; k <= 16; ++k) {
        const std::string& block = deck[static_cast<std::size_t>(k)];
        EXPECT_EQ(block.substr(0, 16), "DECK00NOVSET " + General::Hex2(k) + ":") << k;
        EXPECT_EQ(block.size(), 16u + 80u) << k;
    }
    EXPECT_EQ(deck.back(), "DECK00NOVSAVE");
    EXPECT_EQ(sim.Commands().back(), "XSTATIONRESET 00");
    EXPECT_EQ(sim.Commands()[sim.Commands().size() - 2], "NOVSAVE");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Job, CopyOfTheUnitsOwnSetSendsNothingAndCompletes)
{
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    UserParms = unit;
    RecordingProgSubscriber programmer;
    RunJob(*this, ParmJob::Copy,
           [&](formParmsRdWr& dialog) { dialog.RegisterForProgComplete(&programmer); });

    EXPECT_EQ(sim.Commands(), ReadCommands);
    EXPECT_EQ(sim.ResetsDone(), 0);
    EXPECT_EQ(programmer.calls, std::vector<bool>{true});
    EXPECT_EQ(GlobalWindow<formParmsRdWr>().panelPercent->FloodPercent(), 100);
}

// "Copy All Parameters" takes the whole set, radio kind included: after its first merge the
// operator may go on past a difference even outside production mode.
TEST_F(Job, CopyAllAsksWhetherToGoOnPastADifferentRadio)
{
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    UserParms = unit;
    UserParms.Tune.ChanBW = unit.Tune.ChanBW == 0 ? 1 : 0;
    for (const Platform::MsgResult answer : {Platform::MsgResult::Cancel, Platform::MsgResult::OK}) {
        SCOPED_TRACE(answer == Platform::MsgResult::OK ? "OK" : "Cancel");
        const auto start = static_cast<std::ptrdiff_t>(sim.Commands().size());
        boxes.Clear();
        boxes.Answer(answer);
        RunJob(*this, ParmJob::CopyAll);
        ASSERT_FALSE(boxes.Boxes().empty());
        const auto& box = boxes.Boxes().front();
        EXPECT_EQ(box.title, "Programming Alert!");
        EXPECT_EQ(box.text, "Channel Bandwidth Settings are NOT Compatible.\r\nDo you want to Proceed?");
        EXPECT_EQ(box.buttons, Platform::MsgButtons::OKCancel);
        const std::vector<std::string> sent(sim.Commands().begin() + start, sim.Commands().end());
        const bool saved = std::any_of(sent.begin(), sent.end(), [](const std::string& c) {
            return c.find("SAVE") != std::string::npos;
        });
        EXPECT_EQ(saved, answer == Platform::MsgResult::OK);
    }
}

TEST_F(Job, NewerParameterFormatIsNotWritten)
{
    UserParms = unit; // the simulated modem's LIST reports PM=06, newer than this program writes
    RecordingProgSubscriber programmer;
    RunJob(*this, ParmJob::Copy,
           [&](formParmsRdWr& dialog) { dialog.RegisterForProgComplete(&programmer); });

    EXPECT_EQ(sim.Commands(), ReadCommands);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "This Version of Programmer is NOT Compatible with the Version "
                                    "of Modem that is attached!");
    EXPECT_EQ(programmer.calls, std::vector<bool>{false});
}

TEST_F(Job, ProgramSeriesRefusesAnInvalidShortIdAndStaysOpen)
{
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    UserParms = unit;
    TransferParms = UserParms;
    ASSERT_TRUE(ParmWindows::OpenParmsRdWr(ParmJob::ProgramSeries, false, true));
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    EXPECT_EQ(dialog.Caption(), "Program Parameters");
    EXPECT_FALSE(dialog.textShortID->isHidden());
    dialog.textShortID->SetValue(255);
    dialog.buttonOK_Click();
    ASSERT_TRUE(Pump([&] { return !boxes.Boxes().empty(); }));

    EXPECT_EQ(boxes.LastBox().text, "An ID of 255 is an Invalid Short ID!");
    EXPECT_EQ(sim.Commands(), ReadCommands);
    EXPECT_TRUE(dialog.loaded);
    EXPECT_FALSE(dialog.timerResponse->isActive());
    EXPECT_NE(dialog.state(), formParmsRdWr::StateIdle);
}

TEST_F(Job, ResetWithoutRestartFrameFailsAfterElevenPeriods)
{
    sim.SetResetAnswers(false, false);
    ASSERT_TRUE(ParmWindows::OpenParmsRdWr(ParmJob::Reset, false, true));
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    dialog.buttonOK_Click();
    ASSERT_TRUE(Pump([&] { return dialog.state() == formParmsRdWr::StateWaitRestart; }));
    EXPECT_EQ(sim.Commands(), std::vector<std::string>{"STATIONRESET"});

    for (int tick = 0; tick < 10; ++tick)
        dialog.timerResponse_Timer();
    EXPECT_TRUE(boxes.Boxes().empty());
    dialog.timerResponse_Timer();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Unit not responding to Zoruvur Reset!");
    EXPECT_FALSE(dialog.loaded);
}

TEST_F(Job, SeriesProgrammingMovesTheShortIdOnOnlyOnceAUnitIsProgrammed)
{
    UserParms = unit;
    TransferParms = UserParms;
    sim.SetReply("LIST", "001:nothing the list parser takes");
    ASSERT_TRUE(ParmWindows::OpenParmsRdWr(ParmJob::ProgramSeries, false, true));
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    QObject::disconnect(dialog.timerResponse, &QTimer::timeout, nullptr, nullptr);
    dialog.textShortID->SetValue(1023);
    dialog.buttonOK_Click();
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == 3; }));
    ASSERT_TRUE(Pump([&] { return dialog.state() == formParmsRdWr::StateFirstRead + 2; }));
    for (int tick = 0; tick < 4; ++tick)
        dialog.timerResponse_Timer();

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Unit not responding with List Info!");
    EXPECT_TRUE(dialog.loaded);
    EXPECT_EQ(dialog.state(), formParmsRdWr::StateIdle);
    EXPECT_EQ(dialog.labelRdWr->text(), formParmsRdWr::IdleCaption);
    EXPECT_EQ(dialog.textShortID->text(), "1023");

    // OK again with the unit answering: it is programmed with the ID shown before the
    // failure, and only then is the next one offered (wide short IDs wrap after 1023).
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    dialog.buttonOK_Click();
    ASSERT_TRUE(Pump([&] { return sim.ResetsDone() == 1; }, 15000));
    ASSERT_TRUE(Pump([&] { return dialog.state() == formParmsRdWr::StateIdle; }));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    const std::map<int, int> dev0(sim.DeviceList(0).begin(), sim.DeviceList(0).end());
    EXPECT_EQ(dev0.count(159) != 0 ? dev0.at(159) : -1, 3);
    EXPECT_EQ(dev0.count(160) != 0 ? dev0.at(160) : -1, 255);
    EXPECT_EQ(dialog.textShortID->text(), "0");
}

// The commands of the last run of a read: from the last banner request on.
std::vector<std::string> LastRun(const std::vector<std::string>& commands)
{
    const auto banner = std::find(commands.rbegin(), commands.rend(), std::string());
    if (banner == commands.rend())
        return {};
    return {std::prev(banner.base()), commands.end()};
}

// Presses OK again from inside the link's delivery, right after the dialog has sent the
// command of the step named: that command's reply cannot have come back yet. beforePress
// runs first (the operator's edit before the press).
class PressAgainAtStep final : public CommSubscriber {
public:
    PressAgainAtStep(formParmsRdWr& dialog, std::int32_t step, std::function<void()> beforePress = {})
        : dialog_(dialog), step_(step), beforePress_(std::move(beforePress))
    {
    }
    void RxQspData(std::int16_t) override
    {
        if (!pressed && dialog_.state() == step_) {
            pressed = true;
            if (beforePress_)
                beforePress_();
            dialog_.buttonOK_Click();
        }
    }
    bool pressed = false;

private:
    formParmsRdWr& dialog_;
    std::int32_t step_;
    std::function<void()> beforePress_;
};

TEST_F(Job, OkPressedAgainDuringAReadStartsItAfreshAndTheReadCompletes)
{
    // A device list that arrives in several frames.
    sim.SetSplitReply("DEV00NOVPARD", 3);
    // The second press comes while the step named here awaits its reply: the banner (a
    // double click, both presses before anything came back), the board revision, the first
    // device list (well into the read).
    const std::int32_t steps[] = {ParmReadSteps::Banner, ParmReadSteps::BoardRev, ParmReadSteps::Dev0};
    for (const std::int32_t step : steps) {
        SCOPED_TRACE("again at step " + std::to_string(step));
        UserParms = DefaultImage();
        TransferParms = UserParms;
        const std::size_t first = sim.Commands().size();
        ASSERT_TRUE(ParmWindows::OpenParmsRdWr(ParmJob::Read, false, true));
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        PressAgainAtStep presser(dialog, formParmsRdWr::StateFirstRead + step);
        ComGen::PrimaryComm().RegisterForQspData(&presser, false);
        dialog.buttonOK_Click();
        if (step == ParmReadSteps::Banner) {
            presser.pressed = true;
            dialog.buttonOK_Click();
        }
        ASSERT_TRUE(Pump([&] { return !dialog.loaded; }, 15000));
        ComGen::PrimaryComm().DeRegisterForAll(&presser);

        EXPECT_TRUE(presser.pressed);
        EXPECT_TRUE(boxes.Boxes().empty());
        // The second run went through once, without a resend.
        EXPECT_EQ(LastRun(CommandsFrom(first)), ReadCommands);
        EXPECT_EQ(UserParms.Identity.comment, "Lab unit 3");
        EXPECT_EQ(UserParms.Identity.boardRev, 3);
        EXPECT_EQ(UserParms.Dev0.TxTimeout, 33);
        EXPECT_EQ(UserParms.Dev1.DteBaudRate, 13);
        EXPECT_EQ(UserParms.Cwid, (CwidParameters{30, "LAB3"}));
    }
}

TEST_F(Job, OkRefusedByTheEditorsCheckLeavesTheRunningJobItsStepAndReply)
{
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    UserParms = unit;
    ParmWindows::OpenRadioParms();
    formRadioParms& editor = GlobalWindow<formRadioParms>();
    ASSERT_TRUE(editor.loaded);
    TransferParms = UserParms;
    ASSERT_TRUE(ParmWindows::OpenParmsRdWr(ParmJob::Copy, false, true));
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    // No time-out runs: a reply lost to the refused restart would leave the job waiting.
    QObject::disconnect(dialog.timerResponse, &QTimer::timeout, nullptr, nullptr);
    RecordingProgSubscriber programmer;
    dialog.RegisterForProgComplete(&programmer);
    // While the first device list is awaited, the operator types a frequency far outside the
    // band, declines to keep it, and presses OK.
    const std::int32_t dev0Step = formParmsRdWr::StateFirstRead + static_cast<std::int32_t>(ParmReadSteps::Dev0);
    PressAgainAtStep presser(dialog, dev0Step, [&] {
        editor.textRxFreq[0]->SetText("100.000000");
        for (int i = 0; i < 8; ++i)
            boxes.Answer(Platform::MsgResult::No);
    });
    ComGen::PrimaryComm().RegisterForQspData(&presser, false);
    dialog.buttonOK_Click();
    const ModemParmImage taken = UserParms; // the editor's values, checked by the first OK
    ASSERT_TRUE(Pump([&] { return !dialog.loaded; }, 15000));
    ComGen::PrimaryComm().DeRegisterForAll(&presser);

    EXPECT_TRUE(presser.pressed);
    EXPECT_FALSE(boxes.Boxes().empty()); // the editor's own account of the frequency
    // The first run went on through its steps once each and completed: the unit already held
    // the user's set, so nothing was written.
    EXPECT_EQ(sim.Commands(), ReadCommands);
    EXPECT_EQ(programmer.calls, std::vector<bool>{true});
    EXPECT_EQ(UserParms, taken);
}

// The serial device behind a path of its own, so that it can go away and come back there.
class JobOnReplugDevice : public ParmWindowTest {
protected:
    void SetUp() override
    {
        ParmWindowTest::SetUp();
        devicePath = Path("modem-device");
        ASSERT_NO_FATAL_FAILURE(Plug());
        ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com1", devicePath, ini));
    }

    void TearDown() override
    {
        ParmWindowTest::TearDown();
        Unplug();
    }

    void Plug()
    {
        device = std::make_unique<PtyPair>();
        ASSERT_TRUE(device->Ok());
        std::remove(devicePath.c_str());
        ASSERT_EQ(::symlink(device->SlavePath().c_str(), devicePath.c_str()), 0);
        modem = std::make_unique<SimModem>(*device);
        SimModemImage::Load(*modem, unit);
        // The parameter format this program writes.
        modem->SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                                "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    }

    // The path goes with the device: pseudo-terminal numbers are shared by every process, and
    // a path left leading to a closed one could lead to another process's terminal.
    void Unplug()
    {
        std::remove(devicePath.c_str());
        modem.reset();
        device.reset();
    }

    std::string devicePath;
    std::unique_ptr<PtyPair> device;
    std::unique_ptr<SimModem> modem;
};

TEST_F(JobOnReplugDevice, OkInTheSameDialogProgramsTheModemOnceTheDeviceIsBack)
{
    UserParms = unit;
    UserParms.Dev0.TxTimeout = 60;
    TransferParms = UserParms;
    ASSERT_TRUE(ParmWindows::OpenParmsRdWr(ParmJob::ProgramSeries, false, true));
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    QObject::disconnect(dialog.timerResponse, &QTimer::timeout, nullptr, nullptr);
    modem->SetReply("LIST", "001:nothing the list parser takes"); // the step stays open
    dialog.buttonOK_Click();
    ASSERT_TRUE(Pump([&] { return modem->Commands().size() >= 3; }));
    ASSERT_TRUE(Pump([&] { return dialog.state() == formParmsRdWr::StateFirstRead + 2; }));

    // The device goes away in the middle of the read: the job stops there and sends nothing
    // more, whatever its time-outs do.
    Unplug();
    ASSERT_TRUE(Pump([] { return !ComGen::PrimaryComm().GetCommPortOpen(); }));
    for (int tick = 0; tick < 4; ++tick)
        dialog.timerResponse_Timer();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Unit disconnected: the Parameters were not all Programmed!");
    ASSERT_TRUE(dialog.loaded);
    ASSERT_EQ(dialog.state(), formParmsRdWr::StateIdle);

    // Back at the same path: OK in the same dialog opens it afresh and programs the modem.
    ASSERT_NO_FATAL_FAILURE(Plug());
    dialog.buttonOK_Click();
    ASSERT_TRUE(Pump([&] { return modem->ResetsDone() == 1; }, 15000));
    ASSERT_TRUE(Pump([&] { return dialog.state() == formParmsRdWr::StateIdle; }));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(LastRun(modem->Commands()).front(), "");
    const auto& dev0 = modem->DeviceList(0);
    const auto txTimeout = std::find_if(dev0.begin(), dev0.end(), [](const auto& p) { return p.first == 31; });
    ASSERT_NE(txTimeout, dev0.end());
    EXPECT_EQ(txTimeout->second, 60);
}

} // namespace
