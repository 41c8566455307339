// The programming window's safeguard of the modem's parameters: the questions after a failed
// first read, the verification read-back, the Extended Preamble recommendation and the offer
// to save the parameters after a failure.
#include "test_fwjob_fixture.h"

#include "paramui/ui/formparmsgetcurrent.h"

#include <QPushButton>
#include <QTest>

namespace {

using Platform::MsgResult;

// Drives a firmware job step by step and checks which question, report or next state follows a
// given outcome. TransferParms stands for what the modem delivers to a read, while UserParms is
// the program's own set, which ends up holding the values kept for a restore or a save. A test
// prepares these, starts the job, then reports parameter requests as done or failed through
// AnswerRead and AnswerJob. Box answers are consumed in the order queued, so they must be in place
// before the call that opens the box. State checks between the steps keep an answer from landing
// in the wrong phase.
struct FailedReadCase {
    bool typeMismatch;
    std::vector<MsgResult> answers; // continue?, then program the current parameters?
    bool goesOn;
    bool restoreParms;
};

constexpr const char* kIncompatible =
    "Modem Types are incompatible!\r\nMake sure that the File is for the Connected Modem!";

// Three paths are walked: No ends the job at once, Yes then No is stopped by the model check, and
// Yes twice adopts UserParms as the set to restore and starts the factory defaults.
TEST_F(ProgFlashTest, FailedFirstReadAsksWhetherToGoOn)
{
    const std::vector<FailedReadCase> cases = {
        {false, {MsgResult::No}, false, false},
        // Without a parameter set the modem's model is unknown: the model check refuses the
        // job before the factory-defaults command.
        {true, {MsgResult::Yes, MsgResult::No}, false, false},
        {false, {MsgResult::Yes, MsgResult::Yes}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mismatch " << c.typeMismatch << ", answers " << c.answers.size());
        boxes.Clear();
        mainWindow.parmRequests.clear();
        UserParms = ModemParmImage{};
        // The model and address are distinctive so that they can be recognised later: 2 must
        // reappear as modemModel and 33 as the request's zovaShortID.
        UserParms.Identity.modelCode = 2;
        UserParms.Dev0.OriginAddress = 33;
        // Reset so that a set left over from the preceding case cannot satisfy the comparison with
        // UserParms below.
        TransferParms = ModemParmImage{};
        for (const MsgResult answer : c.answers)
            boxes.Answer(answer);

        ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
        Window().buttonOK_Click();
        AnswerRead(false, c.typeMismatch);

        // Two answers without going on marks the Yes, No case. Its refusal is a third box beyond
        // the two questions, so 3 boxes are expected there, against 1 for a plain No and 2 for
        // Yes, Yes.
        const bool modelRefused = c.answers.size() == 2 && !c.goesOn;
        ASSERT_EQ(boxes.Boxes().size(), c.answers.size() + (modelRefused ? 1 : 0));
        if (modelRefused) {
            EXPECT_EQ(boxes.LastBox().text, kIncompatible);
        }
        const std::string firstLine = c.typeMismatch ? "There is a Modem Type Mismatch."
                                                     : "The Current Parameters could NOT be read.";
        EXPECT_EQ(boxes.Boxes()[0].text, firstLine +
                                             "\r\nTherefore, restoring the Parameters may NOT work.\r\n"
                                             "Do you want to continue Flash Programming?");
        EXPECT_EQ(boxes.Boxes()[0].title, "Parameter Error");
        EXPECT_EQ(Window().loaded, c.goesOn);
        // A refused job must not have touched the modem: a second request here would mean that the
        // factory defaults went out although nothing could be restored afterwards.
        if (!c.goesOn) {
            EXPECT_EQ(mainWindow.parmRequests.size(), 1u); // the read only
            continue;
        }
        // Factory defaults follow in both cases; the restore only with the user's set.
        EXPECT_EQ(State(), FlashJobState::DefaultsJob);
        EXPECT_TRUE(Window().Vars().doFactoryDefaults);
        EXPECT_EQ(Window().Vars().restoreParms, c.restoreParms);
        EXPECT_EQ(Window().Vars().modemModel, 2);
        EXPECT_EQ(LastRequest().zovaShortID, 33);
        if (c.restoreParms) {
            EXPECT_EQ(TransferParms, UserParms);
        }
        EXPECT_EQ(mainWindow.filenamesShown, 0);
        // The job is still in its factory defaults here, so the window is unloaded to let the next
        // case start a new job.
        Window().Unload();
    }
}

// The restore itself reports success each time, so only the comparison of the read-back with the
// kept set can find the loss. Four mismatches each start another restore; the fifth ends the job.
TEST_F(ProgFlashTest, ReadBackDifferingFiveTimesEndsWithTheReportAndTheOfferToSave)
{
    // Values no copy merge carries: device 0's 22 and 26, device 2's 4, besides comment and CWID.
    TransferParms.Dev0.CsmaTimerMin = 7;
    TransferParms.Dev0.ErrorAlertDuration = 9;
    TransferParms.Dev2.DataForwardTimer = 4;
    TransferParms.Identity.comment = "Pump 7";
    TransferParms.Cwid = {45, "PUMP7"};
    // Copied before the job starts, because TransferParms is overwritten by every simulated
    // read-back below.
    const ModemParmImage kept = TransferParms;
    ProgramFirmwareToRestore();
    // Starts at 1 because the first restore is already under way here. Attempts 1 to 4 add one
    // each, which gives the 5 expected below.
    int restores = 1;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        AnswerJob(true);
        ASSERT_EQ(State(), FlashJobState::VerifyRead);
        // The modem keeps its factory values of what the restore did not bring back.
        ModemParmImage readBack = Window().Vars().savedParms;
        readBack.Dev0.CsmaTimerMin = 0;
        readBack.Dev0.ErrorAlertDuration = 0;
        readBack.Dev2.DataForwardTimer = 0;
        readBack.Identity.comment = "";
        // The read-back must be in TransferParms before AnswerRead reports the read as done, as
        // the comparison follows within that call.
        TransferParms = readBack;
        AnswerRead(true);
        if (attempt < 5) {
            ASSERT_EQ(State(), FlashJobState::RestoreJob);
            ++restores;
        }
    }
    EXPECT_EQ(restores, 5);
    EXPECT_FALSE(Window().loaded);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    // Each line gives the kept value, then the one read back, with device numbers padded to three
    // digits: CsmaTimerMin 7 against 0 becomes "DEV0:022 = 007 / 000". The CWID is not listed
    // because readBack keeps the one from savedParms.
    EXPECT_EQ(boxes.Boxes()[0].text, "Parameters Failed to Verify:\r\n"
                                     "DEV0:022 = 007 / 000\r\n"
                                     "DEV0:026 = 009 / 000\r\n"
                                     "DEV2:004 = 004 / 000\r\n"
                                     "Comment = \"Pump 7\" / \"\"\r\n");
    EXPECT_EQ(boxes.Boxes()[0].title, "Parameter Error");
    EXPECT_EQ(boxes.Boxes()[1].text, "The Programmable Parameters may be lost in the Modem.\r\n"
                                     "Do you want to save the Parameters for a later attempt?");
    EXPECT_EQ(mainWindow.saveFileAs, 1);
    // The set offered for saving is the one from before the factory defaults, not the last
    // read-back with its zeroed values.
    EXPECT_EQ(UserParms, kept);
}

// A parameter missing from the new firmware is no verify failure: it is listed as "---" and the
// job still ends complete, without another restore.
TEST_F(ProgFlashTest, ParametersTheNewFirmwareNoLongerHoldsAreListedAfterTheVerify)
{
    // Version 2.21 before the job; the new firmware reports 2.10, without the channel-select
    // parameters (221 to 223).
    TransferParms.Identity.major = 2;
    TransferParms.Identity.minor = 21;
    // The version number follows from the other two fields: 2 * 100 + 21 = 221, and 210 for the
    // read-back. The 221 in the expected notice is a parameter number that happens to be equal.
    TransferParms.Identity.versionNumber = 221;
    TransferParms.Dev0.SelectedChannelIndex = 3;
    ProgramFirmwareToRestore();
    AnswerJob(true);
    ASSERT_EQ(State(), FlashJobState::VerifyRead);
    ModemParmImage readBack = Window().Vars().savedParms;
    readBack.Identity.minor = 10;
    readBack.Identity.versionNumber = 210;
    TransferParms = readBack;
    AnswerRead(true);

    EXPECT_FALSE(Window().loaded);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    const std::string& notice = boxes.Boxes()[0].text;
    // A result of 0 from rfind with start 0 means that the notice begins with this text; lines
    // after it are left open.
    EXPECT_EQ(notice.rfind("These Parameters are no longer held by the Modem and could NOT be restored "
                           "(Parameter = Before / Now):\r\nDEV0:221 = 003 / ---\r\n",
                           0),
              0u)
        << notice;
    EXPECT_EQ(boxes.Boxes()[0].title, "Parameters Changed");
    EXPECT_EQ(boxes.Boxes()[1].text, "Flash Programming Complete.");
    // The five requests are the first read, the factory defaults before and after the flashing,
    // the restore and the verify read.
    EXPECT_EQ(mainWindow.parmRequests.size(), 5u); // one restore, verified at the first read-back
}

// Missed read-backs have a limit of their own, MaxMissedVerifyReads. Every round completes a
// restore job before its read fails, and with no values to compare the report carries only the
// read error.
TEST_F(ProgFlashTest, ReadBackThatNeverFindsParametersIsBounded)
{
    ProgramFirmwareToRestore();
    for (int read = 1; read <= formProgFlash::MaxMissedVerifyReads; ++read) {
        AnswerJob(true);
        ASSERT_EQ(State(), FlashJobState::VerifyRead);
        AnswerRead(false);
    }
    EXPECT_FALSE(Window().loaded);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Parameters Failed to Verify:\r\nThe Current Parameters could NOT be read.");
    EXPECT_EQ(mainWindow.saveFileAs, 1);
}

// The value 4 lies just below the recommended 5. Yes must raise it in both UserParms and
// savedParms, so that the set to save and the set the verify expects stay the same.
TEST_F(ProgFlashTest, ShortExtendedPreambleIsOfferedBeforeTheRestore)
{
    TransferParms.Dev0.ExtendedTxTurnOn = 4;
    // Queued ahead of the helper, because the question comes up while it runs the job towards the
    // restore.
    boxes.Answer(MsgResult::Yes);
    ProgramFirmwareToRestore();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().title, "Extended Preamble");
    EXPECT_EQ(boxes.LastBox().text,
              "It is Recommended that the Extended Preamble be set to 5 mS for Best Performance.\r\n"
              "Do you want this to be done automatically?");
    EXPECT_EQ(UserParms.Dev0.ExtendedTxTurnOn, 5);
    EXPECT_EQ(Window().Vars().savedParms.Dev0.ExtendedTxTurnOn, 5);
}

// After a failed restore, declining the retry leads straight to the save question; the restore
// that has just failed is not offered again.
TEST_F(ProgFlashTest, FailedRestoreOffersToSaveTheParameters)
{
    ProgramFirmwareToRestore();
    boxes.Answer(MsgResult::OK);     // the error
    boxes.Answer(MsgResult::Cancel); // no retry
    boxes.Answer(MsgResult::Yes);    // save them
    AnswerJob(false);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Modem not responding to Programming of Parameters!");
    EXPECT_EQ(boxes.Boxes()[2].text,
              "The Programmable Parameters may be lost in the Modem.\r\n"
              "Do you want to save the Parameters for a later attempt?");
    EXPECT_EQ(mainWindow.saveFileAs, 1);
    EXPECT_FALSE(Window().loaded);
}

// A retry is a new attempt: once it ends short, the restore that failed before is offered again.
TEST_F(ProgFlashTest, RetryAfterFailedRestoreOffersTheRestoreAgain)
{
    ProgramFirmwareToRestore();
    boxes.Answer(MsgResult::OK); // the error
    boxes.Answer(MsgResult::OK); // try again
    AnswerJob(false);
    // The retry starts over at the power prompt, so the flash is programmed again before the next
    // restore.
    ASSERT_EQ(State(), FlashJobState::WaitPowerOff);

    boxes.Answer(MsgResult::Cancel); // no further retry
    boxes.Answer(MsgResult::Yes);    // the kept parameters back into the modem
    QTest::mouseClick(Window().buttonCancel, Qt::LeftButton);
    // The boxes are the error, the first retry question, the second retry question after Cancel,
    // and the restore offer.
    ASSERT_EQ(boxes.Boxes().size(), 4u);
    EXPECT_EQ(boxes.Boxes()[3].buttons, Platform::MsgButtons::YesNo);
    EXPECT_EQ(State(), FlashJobState::RestoreJob);
    EXPECT_EQ(LastRequest().mode, formProgFlash::JobRestoreParms);
}

// The failure comes before any flashing. The retry goes on to the power prompt without waiting for
// another factory-defaults job, and the bootloader stage then writes the image.
TEST_F(ProgFlashTest, RetryAfterFailedFirstFactoryDefaultsProgramsTheFlash)
{
    ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
    Window().buttonOK_Click();
    AnswerRead(true);
    boxes.Answer(MsgResult::OK); // the error
    boxes.Answer(MsgResult::OK); // try again
    AnswerJob(false);
    ASSERT_EQ(State(), FlashJobState::WaitPowerOff);
    RunBootloaderStage();
    EXPECT_TRUE(BankHolds(1, firmware));
}

TEST_F(ProgFlashTest, ParameterWindowsServeTheReadAndAnswerWhenCancelled)
{
    // With this off, the request opens the real reader window instead of waiting for AnswerRead.
    mainWindow.parmServices = false; // the program's parameter windows
    ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
    Window().buttonOK_Click();
    formParmsGetCurrent& reader = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Until([&] { return reader.loaded; }));
    EXPECT_EQ(reader.parmMode, formProgFlash::ReadModeParmsAndTable);
    EXPECT_EQ(reader.dstID, 0);

    boxes.Answer(MsgResult::No);
    // Cancelling the reader must still report back to the job as a failed read, otherwise the
    // programming window would wait on for an answer.
    reader.buttonCancel_Click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text.rfind("The Current Parameters could NOT be read.", 0), 0u);
    EXPECT_FALSE(Window().loaded);
}

} // namespace
