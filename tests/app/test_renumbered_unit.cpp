// A unit given a new serial number by Program Serial Number while a calibration window holds
// a set, through the real main window's menus: the window's save still goes into the unit it
// read (also when the cable was reseated before the number was written), and never into
// another serialled unit the cable was moved to without a line event. A set read from a unit
// without a serial number is the operator's call: the question names the number given.
#include "main_window_fixture.h"

#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formprogsn.h"
#include "foundation/general.h"
#include "foundation/ui/textnum.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "platform/serialcontrol.h"
#include "prodtest/ui/formprodtest.h"
#include "radio/calibration.h"

#include <QPushButton>
#include <QTest>

namespace {

// What happens between the calibration window's read and the new number.
enum class Move {
    None,        // the same unit, no line event
    DsrBlip,     // the cable reseated after Program Serial Number read the unit
    SilentMove,  // the cable moved to unit B on the same adapter: no line event
    // After the new number: the cable moved to unit B, serial number BCE - 565 before this
    // program ran, on the same adapter (no line event).
    SilentMoveAfterNumber,
};

struct RenumberCase {
    const char* name;
    Move move;
    bool written; // the calibration's Clear goes into the unit on the cable
    // The calibration window read a unit without a serial number: the number given cannot
    // tell the unit, the save asks, naming it (the expected question, and the answer: Yes
    // for written, the default otherwise).
    bool unserialled = false;
    const char* question = nullptr;
};

class RenumberedUnit : public MainWindowFixture, public ::testing::WithParamInterface<RenumberCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        ProductionMode = true;
        image = DefaultImage();
        SimModemImage::SetLabUnitIdentity(image.Identity, 10, 2.10);
        SimModemImage::SetLabUnitTables(image);
        image.Dev0.OriginAddress = 1;
        LoadSim(image);
        // The parameter format this program writes.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                             "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    }

    void TearDown() override
    {
        StopMainWindow();
        Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
    }

    // Runs the read a window started to its end.
    static bool ReadsToItsEnd()
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        if (!Pump([&] { return service.loaded; }))
            return false;
        return Pump([&] { return !service.loaded; }, 15000);
    }

    ModemParmImage image;
};

TEST_P(RenumberedUnit, TheCalibrationSaveGoesOnlyIntoTheUnitItRead)
{
    const RenumberCase& row = GetParam();
    if (row.unserialled)
        sim.SetSerialLetters("P");
    // The production console, and its power calibration (F8), read unit BCD - 564.
    ASSERT_NO_FATAL_FAILURE(Trigger("menuTestSelect"));
    formProdTest& console = GlobalWindow<formProdTest>();
    ASSERT_TRUE(console.loaded);
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump([&] { return console.parmsTaken && console.testState == TestConsole::StateIdle; }, 15000));
    console.buttonClose->setFocus();
    QTest::keyClick(console.buttonClose, Qt::Key_F8);
    formProgPwr& power = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(power.loaded);
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump([&] { return power.parmsTaken && power.stepState == PwrStepIdle && !power.pendingTuneDeck; }));
    const std::uint32_t heldSerial = row.unserialled ? 0 : General::LettersToUnitId("BCD");
    EXPECT_EQ(power.modemParms.Identity.serialNumber, heldSerial);

    // Unit B: its own serial number, comment, CWID, channels and power table.
    ModemParmImage unitB = image;
    unitB.Cwid = {45, "UNITB"};
    for (ChannelFreqEntry& channel : unitB.Freq) {
        channel.TxFreq += 25000;
        channel.RxFreq += 25000;
    }
    for (std::size_t i = 0; i < unitB.Table.PwrTable.size(); ++i)
        unitB.Table.PwrTable[i] = static_cast<std::int16_t>(i / 3);
    std::size_t movedAt = 0;
    const auto moveToB = [&] {
        LoadSim(unitB);
        sim.SetSerialLetters("BCE");
        movedAt = sim.Commands().size();
    };
    if (row.move == Move::SilentMove)
        moveToB();
    std::vector<int> deckOfB = sim.DeckTable();
    std::string channelsOfB = sim.ReplyTo("DECK00NOVPARD");

    // Program Serial Number reads the unit on the cable and gives it the number 1000.
    ASSERT_NO_FATAL_FAILURE(Trigger("menuTestProgSN"));
    formProgSN& programmer = GlobalWindow<formProgSN>();
    ASSERT_TRUE(programmer.loaded);
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump([&] { return programmer.stepState == SnStepIdle && programmer.parmsTaken; }));
    if (row.move == Move::DsrBlip) {
        // The cable is reseated; Init is pressed while the window waits to read the unit again.
        DetachTimers(programmer);
        Platform::SetLinelessDsr(pty.SlavePath(), false);
        ASSERT_TRUE(Pump([&] { return programmer.stepState == SnStepDsrLow; }));
        Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
        ASSERT_TRUE(Pump([&] { return programmer.stepState == SnStepDsrHigh; }));
    }
    programmer.textDecimalID->SetText("1000");
    programmer.buttonInitZoruvur->click();
    ASSERT_TRUE(Pump([&] { return sim.ResetsDone() == 1 && programmer.stepState == SnStepIdle; }, 15000));
    ASSERT_EQ(sim.InitSerialNumber(), 1000);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    // The window still holds the set it read under the old number.
    EXPECT_EQ(power.modemParms.Identity.serialNumber, heldSerial);
    if (row.move == Move::SilentMoveAfterNumber) {
        moveToB();
        deckOfB = sim.DeckTable();
        channelsOfB = sim.ReplyTo("DECK00NOVPARD");
    }

    // The operator goes back to the calibration and clears the power table.
    power.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return power.IsActiveChild(); }));
    ASSERT_TRUE(Pump([&] { return power.stepState == PwrStepIdle && !power.pendingTuneDeck; }, 15000));
    boxes.Answer(Platform::MsgResult::Yes);
    if (row.unserialled && row.written)
        boxes.Answer(Platform::MsgResult::Yes); // "Is it the same Modem?"; else its default
    power.buttonClear->click();
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(job.loaded);
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    EXPECT_EQ(boxes.Boxes().front().text, "Do you want to Clear (use default) Power Curve Settings?");
    const std::string given = General::UnitIdToLetters(1000) + " - 1000";
    if (row.unserialled) {
        // The question names the number this program gave, and what the unit on the cable has.
        ASSERT_GE(boxes.Boxes().size(), 2u);
        const auto& question = boxes.Boxes()[1];
        EXPECT_EQ(question.title, "Same Modem?");
        EXPECT_EQ(question.defaultButton, 2);
        const std::string onCable = row.move == Move::SilentMoveAfterNumber ? "BCE - 565" : given;
        EXPECT_EQ(question.text, "The Parameters were read from a Modem without a Serial Number. Since then this "
                                 "program gave Serial Number " + given + " to the Modem that was on the cable, and "
                                 "the Modem on the cable now " + row.question + "\r\nModem on the cable: Serial "
                                 "Number " + onCable + "\r\nParameters read from: Serial Number P - 0\r\nIs it "
                                 "the same Modem?");
    }

    if (!row.written && row.unserialled) {
        // The default answer writes nothing into unit B.
        ASSERT_EQ(boxes.Boxes().size(), 2u) << boxes.LastBox().text;
        EXPECT_EQ(sim.ResetsDone(), 1);
        EXPECT_EQ(sim.DeckTable(), deckOfB);
        EXPECT_EQ(sim.ReplyTo("DECK00NOVPARD"), channelsOfB);
        return;
    }
    if (!row.written) {
        // Refused, naming both units; nothing of unit D reaches unit B.
        ASSERT_EQ(boxes.Boxes().size(), 2u) << boxes.LastBox().text;
        EXPECT_EQ(boxes.LastBox().text,
                  "The Modem on the cable (Serial Number " + General::UnitIdToLetters(1000) +
                      " - 1000) is not the Modem the Parameters were read from (Serial Number BCD - 564)!\r\nNothing was Programmed.");
        EXPECT_EQ(sim.ResetsDone(), 1); // Program Serial Number's own
        EXPECT_EQ(sim.DeckTable(), deckOfB);
        EXPECT_EQ(sim.ReplyTo("DECK00NOVPARD"), channelsOfB);
        for (std::size_t i = movedAt; i < sim.Commands().size(); ++i) {
            const std::string& command = sim.Commands()[i];
            EXPECT_EQ(command.find("NOVSET"), std::string::npos) << command;
            EXPECT_EQ(command.find("SAVE"), std::string::npos) << command;
            EXPECT_EQ(command.find("CWID "), std::string::npos) << command;
        }
        return;
    }
    // Written: the unit holds the cleared power table, and the rest of its own set.
    ASSERT_EQ(boxes.Boxes().size(), row.unserialled ? 2u : 1u) << boxes.LastBox().text;
    EXPECT_EQ(sim.ResetsDone(), 2);
    ModemParmImage cleared = image;
    Tables::ClearTable(cleared.Table, TableKindPower);
    PtyPair scratch;
    SimModem expected(scratch);
    SimModemImage::LoadDeckTable(expected, cleared);
    EXPECT_EQ(sim.DeckTable(), expected.DeckTable());
}

INSTANTIATE_TEST_SUITE_P(
    Moves, RenumberedUnit,
    ::testing::Values(RenumberCase{"SameUnit", Move::None, true},
                      RenumberCase{"CableReseatedBeforeTheNumber", Move::DsrBlip, true},
                      RenumberCase{"CableMovedToAnotherSerialledUnit", Move::SilentMove, false},
                      // Read without a serial number: the save asks, naming the number given.
                      RenumberCase{"UnserialledUnitRenumbered", Move::None, true, true,
                                   "has that number: it is the same Modem if the Parameters were read from "
                                   "that Modem."},
                      RenumberCase{"UnserialledUnitRenumberedThenCableMovedToASerialledUnit",
                                   Move::SilentMoveAfterNumber, false, true,
                                   "has another Serial Number: it is not the Modem given that number."}),
    [](const ::testing::TestParamInfo<RenumberCase>& info) { return std::string(info.param.name); });

} // namespace
