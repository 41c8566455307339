/*
 * Programs a unit's short ID and comment, one job at a time: write the value, save it, restart the
 * station. Opening the window or a modem restart first reads the parameters into windowParms,
 * which fills the fields except where the operator has typed. One step variable tells replies,
 * time-outs and buttons what is under way. A button pressed during a job sets a pending flag that
 * ReturnToIdle picks up afterwards. Losing the modem drops the unit's data and pending jobs but
 * keeps unprogrammed typing, recognised by comparing each field with the text last shown.
 */
#include "modem/ui/formprogcommentid.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/mainwindowseam.h"
#include "modem/globalx.h"
#include "modem/ui/unitwriter.h"
#include "modem/zoruvurtx.h"
#include "platform/dialogs.h"
#include "link/linkhold.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Begins with a line break, so it stands on its own line under the progress text it is added to.
constexpr const char* PleaseWait = "\r\n...Please Wait...";
constexpr std::int16_t ShortIdParameter = 160;

// Gives one byte per character, the inverse of the fromLatin1 used in DisplayParms, so field text
// and the unit's comment can be compared byte for byte. Characters outside Latin-1 do not survive
// the conversion.
std::string LineEditText(const QLineEdit& edit)
{
    const QByteArray bytes = edit.text().toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

formProgCommentID::formProgCommentID()
{
    setObjectName("formProgCommentID");
    setWindowTitle("Program Comment / ID");
    SetKeyPreview(true);

    labelProgress = new QLabel(this);
    labelProgress->setObjectName("labelProgress");
    labelProgress->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    labelProgress->setMinimumHeight(40);

    const char* captions[3] = {"Serial No:", "Commen&t:", "Short I&D:"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromLatin1(captions[i]), this);
        label->setObjectName("labelGeneral");
        label->setProperty("index", i);
        labelGeneral[static_cast<std::size_t>(i)] = label;
    }
    textSerNum = new QLineEdit(this);
    textSerNum->setObjectName("textSerNum");
    textSerNum->setReadOnly(true);
    textComment = new QLineEdit(this);
    textComment->setObjectName("textComment");
    textShortID = new TextNum(this);
    textShortID->setObjectName("textShortID");
    textShortID->setNumtype(TextNum::TypeWhole);
    textShortID->setNummin(0);
    // A starting limit only; DisplayParms replaces it and the length with those that fit the
    // unit's identity.
    textShortID->setNummax(254);
    textShortID->setMaxlength(3);
    labelGeneral[1]->setBuddy(textComment);
    labelGeneral[2]->setBuddy(textShortID);

    buttonProgShortId = ModemWindowKit::MakeButton(*this, "buttonProgShortId", "Program Short &ID");
    buttonProgCommentStr =
        ModemWindowKit::MakeButton(*this, "buttonProgCommentStr", "Program Co&mment");
    buttonClose = ModemWindowKit::MakeButton(*this, "buttonClose", "&Close");

    auto* fields = new QGridLayout;
    fields->addWidget(labelGeneral[0], 0, 0);
    fields->addWidget(textSerNum, 0, 1);
    fields->addWidget(labelGeneral[1], 1, 0);
    fields->addWidget(textComment, 1, 1);
    fields->addWidget(labelGeneral[2], 2, 0);
    fields->addWidget(textShortID, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonProgShortId);
    buttons->addWidget(buttonProgCommentStr);
    buttons->addWidget(buttonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelProgress);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // The window keeps to the size its layout asks for and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttonProgShortId, &QPushButton::clicked, this, [this] { buttonProgShortId_Click(); });
    connect(buttonProgCommentStr, &QPushButton::clicked, this,
            [this] { buttonProgCommentStr_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
    connect(textShortID, &TextNum::BeginDrag, textShortID, [this] { textShortID->Drag(); });
    connect(textShortID, &TextNum::DragDrop, this,
            [this](QWidget* source, QPoint) { textShortID_DragDrop(source); });
    // Both plain edits pass their events through eventFilter, which selects the whole text on
    // focus.
    textSerNum->installEventFilter(this);
    textComment->installEventFilter(this);

    ModemWindowKit::SetCaption(*labelProgress, DesignCaption());
    textSerNum->setText("4294967295 - OOOOOOOO");
}

formProgCommentID::~formProgCommentID() = default;

std::string formProgCommentID::DesignCaption()
{
    return "Change Short ID and/or Comment\r\nPress Program Button When Ready";
}

void formProgCommentID::SetProgress(const std::string& text)
{
    ModemWindowKit::SetCaption(*labelProgress, text);
}

// Adds the selection and takes nothing away: each event still goes on to the base class, whose
// answer is returned.
bool formProgCommentID::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == textSerNum || watched == textComment)) {
        // Select the whole text once the focus change (and any click) has been handled.
        auto* edit = static_cast<QLineEdit*>(watched);
        // A zero delay runs the selection from the event loop. With edit as context object, Qt
        // drops the call if the field is destroyed first.
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    }
    return ToolWindow::eventFilter(watched, event);
}

// ---- Load, activation, unload ----------------------------------------------------------

void formProgCommentID::Form_Load()
{
    SetProgress(DesignCaption());
    textSerNum->setText("4294967295 - OOOOOOOO");
    textComment->clear();
    textShortID->SetText("");
    idleCaption = DesignCaption();
    // Makes the first activation with a modem present read the parameters.
    parmsAreCurrent = false;
    shortIdPending = false;
    commentPending = false;
    // Fields and remembered texts are both empty now, so the first read finds nothing typed and
    // fills every field.
    shownComment_.clear();
    shownShortId_.clear();
    classComm& link = CommandRetryRule::Link();
    rule.Load(*this, false);
    link.RegisterForDsrChange(this, false);
    rule.StopTimer();
    // The window counts as reading from the start, though the read is asked for on activation.
    // Until then RefusedBeforeRead turns the program buttons away, so an empty ID field is not
    // taken as an entry.
    rule.cmdStep = StepReading;
}

void formProgCommentID::Form_Activate()
{
    if (!loaded)
        return;
    // Refused while another window holds the link: the window stays as it is, the comment
    // and ID typed kept, until an activation after the hold.
    if (!ComGen::JobMayStart(*this))
        return;
    rule.Activate();
    classComm& link = CommandRetryRule::Link();
    // Another port may mean another unit, so what was read through the former port is no longer
    // current.
    if (link.portNumber != lastPortNumber) {
        lastPortNumber = link.portNumber;
        parmsAreCurrent = false;
    }
    if (link.GetDSR()) {
        // Activation reads only when the parameters are out of date. If a read finished while the
        // window was behind, the step is still StepParmsShown, and this activation completes it by
        // going idle. A job under way is left alone.
        if (!parmsAreCurrent)
            ReadCurrentParms();
        else if (rule.cmdStep == StepParmsShown)
            ReturnToIdle();
        return;
    }
    Platform::MsgBox(CommandRetryRule::NoModemMessage, Platform::MsgButtons::OK);
    rule.cmdStep = StepIdle;
    Unload();
}

bool formProgCommentID::Form_Unload()
{
    CommandRetryRule::Link().DeRegisterForAll(this);
    TellJobEnded();
    return true;
}

void formProgCommentID::TellJobEnded() const
{
    // ReturnToIdle calls this after it may have started a pending job. The test keeps the main
    // window from being told of an end while UnitWriteJob() still names a job.
    if (UnitWriteJob().empty())
        MainWindowSeam::Current().UnitWriteJobEnded();
}

void formProgCommentID::buttonClose_Click()
{
    Unload();
}

// ---- Reading and showing the parameters ------------------------------------------------

void formProgCommentID::ReadCurrentParms()
{
    // The parameter set without the channel table. A read under way is abandoned first and
    // tells this window so (back to idle); the new read is then registered and shown, and
    // only then is this window reading.
    const bool asked = MainWindowSeam::Current().ReadCurrentParms(
        *this, 1, MainWindowSeam::Start::Now,
        [this](bool& parmsWereFound, bool& typeMismatch) { UpdateParms(parmsWereFound, typeMismatch); });
    // Set after the call above, because abandoning an earlier read calls back into this window and
    // puts the step to idle. Set before the call, StepReading would be lost and the new result
    // refused by UpdateParms.
    rule.cmdStep = StepReading;
    // Marks the read as asked for, not as successful: a failed read is not repeated by each
    // activation. F9, a modem restart, a lost modem or a change of port leads to a new one.
    parmsAreCurrent = true;
    TellJobEnded();
    // No callback is awaited for a read that was not accepted, so the failure path is run here to
    // leave StepReading.
    if (!asked)
        UpdateParms(false, false);
}

void formProgCommentID::UpdateParms(bool parmsWereFound, bool /*typeMismatch*/)
{
    // The result may arrive after the window has been closed.
    if (!loaded)
        return;
    // A result counts only while this window waits for it. A failed read, or one that arrives in
    // another step, ends in ReturnToIdle with the fields as they were.
    if (parmsWereFound &&
        (rule.cmdStep == StepReading || rule.cmdStep == StepModemBack)) {
        windowParms = TransferParms;
        DisplayParms();
        rule.cmdStep = StepParmsShown;
        // In front, the activation code finishes the read at once by going from StepParmsShown to
        // idle. Behind, the step stays until the window is activated, and program requests are
        // dropped meanwhile.
        if (IsActiveChild())
            Form_Activate();
        return;
    }
    ReturnToIdle();
}

// Takes the values from UserParms where a read takes them from TransferParms. The step does not
// change, and typed entries are kept by DisplayParms in the same way.
void formProgCommentID::UpdateChanges()
{
    if (!loaded)
        return;
    windowParms = UserParms;
    DisplayParms();
}

// With 5 last shown and 12 typed, a new read leaves 12 in the field while windowParms holds the
// unit's value. An untouched field takes the new value, and that text becomes the one to compare
// with next time.
void formProgCommentID::DisplayParms()
{
    const GlobalX::ShortIdEntryLimits limits = GlobalX::ShortIdLimits(windowParms.Identity);
    // What the operator typed and has not programmed stays in its field; the unit's value is
    // held in windowParms beneath it, and shown once the field holds no typing of his.
    const bool shortIdTyped = textShortID->Text() != shownShortId_;
    const bool commentTyped = textComment->text() != shownComment_;
    textShortID->setNummax(limits.maximum);
    textShortID->setMaxlength(limits.maxLength);
    if (!shortIdTyped) {
        textShortID->SetValue(windowParms.Dev0.OriginAddress);
        // Read back from the field, since the comparison is between texts and the field may format
        // the number.
        shownShortId_ = textShortID->Text();
    }
    const std::uint32_t serial = windowParms.Identity.serialNumber;
    textSerNum->setText(QString::fromLatin1(
        (std::to_string(serial) + " - " + General::UnitIdToLetters(serial)).c_str()));
    const std::string& comment = windowParms.Identity.comment;
    const QString unitComment = QString::fromLatin1(comment.data(), static_cast<qsizetype>(comment.size()));
    if (!commentTyped)
        textComment->setText(unitComment);
    // Typing that matches what the unit holds now is the unit's value.
    if (textComment->text() == unitComment)
        shownComment_ = unitComment;
}

// Makes the present text of both fields the reference, so neither counts as typed until it changes
// again.
void formProgCommentID::NoteFieldsShown()
{
    shownComment_ = textComment->text();
    shownShortId_ = textShortID->Text();
}

// Settles only the field of the job just finished, and only if it still holds what was sent. If 12
// was programmed and 13 typed meanwhile, 13 still counts as typed. It must run before
// ReturnToIdle, where a pending job can change commentJob_.
void formProgCommentID::NoteProgrammed()
{
    if (commentJob_) {
        const std::string& comment = windowParms.Identity.comment;
        if (LineEditText(*textComment) == comment)
            shownComment_ = textComment->text();
    } else if (Convert::CInt(textShortID->Value()) == windowParms.Dev0.OriginAddress) {
        shownShortId_ = textShortID->Text();
    }
}

// The common end of reads, finished jobs and failures. The step goes idle first, because the
// program methods send only from idle.
void formProgCommentID::ReturnToIdle()
{
    SetProgress(idleCaption);
    rule.cmdStep = StepIdle;
    if (shortIdPending) {
        shortIdPending = false;
        ProgramShortId();
    }
    // With both requests pending, the short ID is sent first and the step leaves idle.
    // ProgramComment then finds a job under way and sets commentPending again, so the comment
    // follows when that job ends.
    if (commentPending) {
        commentPending = false;
        ProgramComment();
    }
    TellJobEnded();
}

// ---- Programming -----------------------------------------------------------------------

bool formProgCommentID::ReadEntries()
{
    const auto id = Convert::CInt(textShortID->Value());
    const std::int16_t maximum = GlobalX::ShortIdLimits(windowParms.Identity).maximum;
    const bool valid = id.has_value() && GlobalX::ValidateShortId(*id, maximum, true);
    if (valid) {
        // The ID is held in two places that must agree: validation limits come from Identity,
        // while the command and the display use Dev0.
        windowParms.Identity.shortId = *id;
        windowParms.Dev0.OriginAddress = *id;
    }
    windowParms.Identity.comment = LineEditText(*textComment);
    return valid;
}

// Tells the operator why and returns true when the unit's values are not on hand: the modem is
// absent, or its parameters are still to be read. In the remaining steps the button goes on to
// ReadEntries.
bool formProgCommentID::RefusedBeforeRead() const
{
    // The short ID field is the unit's only once the window's read has shown it: an empty
    // field then is no ID of 0 typed.
    const std::int32_t step = rule.cmdStep;
    if (step == StepModemAbsent) {
        Platform::MsgBox(CommandRetryRule::NoModemMessage, Platform::MsgButtons::OK);
        return true;
    }
    if (step != StepReading && step != StepModemBack)
        return false;
    Platform::MsgBox(BeingReadMessage, Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
    return true;
}

void formProgCommentID::buttonProgShortId_Click()
{
    if (RefusedBeforeRead())
        return;
    if (ReadEntries())
        ProgramShortId();
}

void formProgCommentID::buttonProgCommentStr_Click()
{
    if (RefusedBeforeRead())
        return;
    if (ReadEntries())
        ProgramComment();
}

// The step decides: from idle the job is sent, provided the window is in front and no other
// writing job objects; during a read or just after it the request is dropped; in the other steps
// it waits as pending.
void formProgCommentID::ProgramShortId()
{
    const std::int32_t step = rule.cmdStep;
    if (step == StepIdle) {
        if (!IsActiveChild())
            return;
        // Another window's job that writes to the unit has it (its restart included): refused
        // with a word naming that job, and nothing is sent.
        if (!UnitWriter::JobMayStart(this))
            return;
        SendShortId();
        return;
    }
    if (step == StepReading || step == StepParmsShown)
        return;
    shortIdPending = true;
}

// Follows the same rules as ProgramShortId. Calling it during a short ID job is expected and only
// sets the pending flag.
void formProgCommentID::ProgramComment()
{
    const std::int32_t step = rule.cmdStep;
    if (step == StepIdle) {
        if (!IsActiveChild())
            return;
        // Another window's job that writes to the unit has it (its restart included): refused
        // with a word naming that job, and nothing is sent.
        if (!UnitWriter::JobMayStart(this))
            return;
        SendComment();
        return;
    }
    if (step == StepReading || step == StepParmsShown)
        return;
    commentPending = true;
}

// The first command of each job: started by the operator's key in front, sent again from
// behind by the job's own time-out.
void formProgCommentID::BeginJobStep(std::int32_t step, const std::function<void()>& send,
                                     const std::string& progress)
{
    rule.StopTimer();
    rule.cmdStep = step;
    // A new job starts with its full number of resends. The time-out code reuses this path for a
    // resend and has to put its own count back afterwards.
    rule.retryCount = 0;
    CommandRetryRule::Link().NoteParmWriteSent();
    {
        // The turn object lives for this block only, so the command goes out within this window's
        // turn on the line, and the scope closes before the timer starts.
        const LineTurn::Scope turn = rule.Sending();
        send();
    }
    rule.StartTimer();
    SetProgress(progress + PleaseWait);
}

void formProgCommentID::SendShortId()
{
    // Sends the value ReadEntries stored, not the field's text, so typing alone during the job
    // does not alter a resend.
    BeginJobStep(StepShortIdSent, [this] {
        ZoruvurTx::SendCommandPair("DEV00NOVSET ", ShortIdParameter, windowParms.Dev0.OriginAddress, 0);
    }, "Programming Short ID");
    CommandRetryRule::Link().NoteShortIdWritten(windowParms.Dev0.OriginAddress);
    commentJob_ = false;
    // The value now sent covers a request still waiting, so the same job does not run a second
    // time.
    shortIdPending = false;
}

void formProgCommentID::SendComment()
{
    // The comment goes out as quoted text, again from windowParms, so a resend repeats the stored
    // comment.
    BeginJobStep(StepCommentSent, [this] {
        ZoruvurTx::SendCommand("COMMENT:" + ZoruvurTx::QuotedFieldText(windowParms.Identity.comment), 0,
                               QspFuncText);
    }, "Programming Comment");
    // Tells NoteProgrammed which field to settle when the restart is over.
    commentJob_ = true;
    commentPending = false;
}

// Last stage of both jobs. The reset object carries the restart from here, through its OnReply and
// OnTimeout, until it reports an outcome.
void formProgCommentID::ResetStation()
{
    SetProgress(std::string("Resetting Modem") + PleaseWait);
    reset.Start(windowParms.Identity, 0);
}

// ---- Replies ---------------------------------------------------------------------------

void formProgCommentID::RxQspData(std::int16_t rxQspIndex)
{
    const QspRxEntry* found = FindQspRxEntry(rxQspIndex);
    if (found == nullptr)
        return;
    const QspRxEntry entry = *found;

    // The modem announces a restart: its parameters are read again.
    if (rule.cmdStep != StepWaitingRestart && entry.func == QspFuncRestart) {
        // Behind other windows only the mark is cleared, and the activation that brings this one
        // forward does the reading.
        if (IsActiveChild())
            ReadCurrentParms();
        else
            parmsAreCurrent = false;
        return;
    }
    // A text reply to another requester's command is not this window's.
    if (!rule.TurnTakes(entry))
        return;

    // Moves a job from writing to saving: the old time-out is stopped, the save command sent
    // within this window's turn, and the save gets a resend count and interval of its own.
    auto next = [this](const char* command, std::int32_t step, const char* progress) {
        rule.StopTimer();
        {
            const LineTurn::Scope turn = rule.Sending();
            ZoruvurTx::SendCommand(command, 0, QspFuncText);
        }
        rule.cmdStep = step;
        rule.retryCount = 0;
        rule.StartTimer();
        SetProgress(std::string(progress) + PleaseWait);
    };

    switch (rule.cmdStep) {
    case StepShortIdSent:
        // A reply other than OK changes nothing here; the running timer then leads to a resend or
        // to the failure message.
        if (CommandRetryRule::IsOkReply(entry))
            next("DEV00NOVSAVE", StepShortIdSave, "Saving Short ID");
        break;
    case StepCommentSent:
        // The comment is saved with DEV00SAVE, the short ID with DEV00NOVSAVE. The time-out code
        // repeats the same pair.
        if (CommandRetryRule::IsOkReply(entry))
            next("DEV00SAVE", StepCommentSave, "Saving Comment");
        break;
    case StepShortIdSave:
    case StepCommentSave:
        if (CommandRetryRule::IsOkReply(entry)) {
            rule.StopTimer();
            ResetStation();
        }
        break;
    case StepResetSent:
    case StepWaitingRestart:
    case StepWaitingEnq:
        // Only Done ends the job here; after another outcome the sequence goes on with later
        // replies or the timer.
        if (reset.OnReply(entry) == StationResetSequence::Outcome::Done) {
            NoteProgrammed();
            ReturnToIdle();
        }
        break;
    default:
        break;
    }
}

void formProgCommentID::RxDsrChange(bool& dsrFlag)
{
    // The count is reused in StepModemBack to measure the wait before the read, so it has to start
    // at zero.
    rule.retryCount = 0;
    if (dsrFlag) {
        rule.cmdStep = StepModemBack;
        rule.StartTimer();
    } else {
        rule.cmdStep = StepModemAbsent;
        rule.StopTimer();
        // The cable may come back on another unit: nothing of this one is shown or sent.
        ForgetUnit();
    }
    // Both branches leave any writing step, so a job cut short by the signal change is reported as
    // ended.
    TellJobEnded();
}

void formProgCommentID::LinkDeviceChanged(bool present)
{
    if (!loaded)
        return;
    // Needed for a device that is present, since RxDsrChange forgets the unit only when the signal
    // is off. With none present it runs twice, with the same result.
    ForgetUnit();
    bool dsr = present;
    RxDsrChange(dsr);
}

// Drops what belongs to the unit, pending jobs included, so that a request meant for one unit is
// not sent to the next.
void formProgCommentID::ForgetUnit()
{
    parmsAreCurrent = false;
    shortIdPending = false;
    commentPending = false;
    windowParms = ModemParmImage{};
    textSerNum->clear();
    // A comment or short ID the operator typed and has not programmed is his, not the unit's:
    // it stays in its field (and counts as typed over the next read); the unit's own go.
    const bool commentTyped = textComment->text() != shownComment_;
    const bool shortIdTyped = textShortID->Text() != shownShortId_;
    if (!commentTyped)
        textComment->clear();
    if (!shortIdTyped)
        textShortID->setText("");
    // Sets both references to the present texts, then the lines below empty the reference of a
    // typed field. With "abc" typed, the reference becomes empty, the two differ, and the next
    // read leaves "abc" in place.
    NoteFieldsShown();
    if (commentTyped)
        shownComment_.clear();
    if (shortIdTyped)
        shownShortId_.clear();
}

void formProgCommentID::RxSRecordData(std::int16_t rxSRecordIndex)
{
    (void)FindSRecordLine(rxSRecordIndex);
}

// ---- Time-outs -------------------------------------------------------------------------

void formProgCommentID::timerResponse_Timer()
{
    // A job that writes to the unit times out and resends whichever window is in front; the
    // line's turn keeps its replies apart from other windows' requests.
    if (!IsActiveChild() && !WritingStep())
        return;
    rule.StopTimer();

    // A failed job still goes through ReturnToIdle, so a request that was waiting gets its turn
    // after the message.
    auto fail = [this](const char* message) {
        CommandRetryRule::ShowNotResponding(message);
        ReturnToIdle();
    };
    // Program commands are rebuilt by their own send method, which starts a job afresh, whereas
    // the save commands are fixed texts that rule.Resend can repeat.
    auto resendProgram = [this](void (formProgCommentID::*program)()) {
        const std::int16_t resends = rule.retryCount;
        (this->*program)();
        // BeginJobStep has just set the count to 0. On a time-out with count 1, this stores 2;
        // without it the count would stay at 0 and CanResend could not run out.
        rule.retryCount = static_cast<std::int16_t>(resends + 1);
        CommandRetryRule::IncrementTestNumber(true);
    };

    switch (rule.cmdStep) {
    case StepShortIdSent:
        if (rule.CanResend())
            resendProgram(&formProgCommentID::SendShortId);
        else
            fail("Unit not responding to Program ID!");
        break;
    case StepShortIdSave:
        if (rule.CanResend())
            rule.Resend("DEV00NOVSAVE", 0);
        else
            fail("Unit not responding to Save ID!");
        break;
    case StepCommentSent:
        if (rule.CanResend())
            resendProgram(&formProgCommentID::SendComment);
        else
            fail("Unit not responding to Program Comment!");
        break;
    case StepCommentSave:
        if (rule.CanResend())
            rule.Resend("DEV00SAVE", 0);
        else
            fail("Unit not responding to Save Comment!");
        break;
    case StepModemBack:
        // The returning modem gets time before it is read. If ModemBackWait were 3, three ticks
        // would raise the count from 0 to 3 and the fourth would start the read.
        if (rule.retryCount < ModemBackWait) {
            rule.retryCount = static_cast<std::int16_t>(rule.retryCount + 1);
            rule.StartTimer();
        } else {
            ReadCurrentParms();
        }
        break;
    case StepResetSent:
    case StepWaitingRestart:
    case StepWaitingEnq:
        // The sequence can also finish on a time-out, and Done is then handled as it is for a
        // reply. Waiting means it goes on, so nothing is done here.
        switch (reset.OnTimeout()) {
        case StationResetSequence::Outcome::Done:
            NoteProgrammed();
            ReturnToIdle();
            break;
        case StationResetSequence::Outcome::NoAck:
            fail("Unit not responding to Zoruvur Reset!");
            break;
        case StationResetSequence::Outcome::NoRestart:
        case StationResetSequence::Outcome::NoEnq:
            fail("Unit not responding to Program Complete!");
            break;
        case StationResetSequence::Outcome::Waiting:
            break;
        }
        break;
    default:
        break;
    }
}

// ---- Keys and fields -------------------------------------------------------------------

void formProgCommentID::Form_KeyDown(int& keyCode, int shift)
{
    // F9 alone forces a new read even when the parameters count as current. Unprogrammed typing
    // survives it through DisplayParms.
    if (keyCode == KeyCodes::KeyF9 && shift == 0) {
        ReadCurrentParms();
        keyCode = 0;
    }
}

void formProgCommentID::textShortID_DragDrop(QWidget* source)
{
    DragCopy::DropText(textShortID, source);
}

// The whole job counts as writing, from the first command through the restart. A step added to a
// job belongs in this list too: without it its time-outs would be ignored while the window is
// behind, and LinkJob would report no job.
bool formProgCommentID::WritingStep() const
{
    switch (rule.cmdStep) {
    case StepShortIdSent:
    case StepShortIdSave:
    case StepCommentSent:
    case StepCommentSave:
    case StepResetSent:
    case StepWaitingRestart:
    case StepWaitingEnq:
        return true;
    default:
        return false;
    }
}

// An empty text means that no job is under way. Reading the parameters is not a writing step and
// is not reported here.
std::string formProgCommentID::LinkJob() const
{
    return WritingStep() ? CaptionText() : std::string();
}
