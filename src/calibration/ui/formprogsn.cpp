/*
 * Writes a new serial number and short ID into the modem and sees it through the reset that
 * follows. The letter field is the source of the serial number: an edit of either number field
 * ends in BuildInitCommand, which keeps the command, its two numbers and the decimal field in
 * step. Init then runs a chain driven by stepState: banner, command, reset, restart frame, ENQ,
 * with RxQspData moving it forward and ResponseTimeout resending or giving up. After each event
 * that may have left the chain, TellJobEnded lets a waiting quit go on. The shown texts record
 * what came from a unit, so that a later read can tell the operator's typing from it.
 */
#include "calibration/ui/formprogsn.h"

#include "calibration/initcommand.h"
#include "calibration/ui/calwindowkit.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/mainwindowseam.h"
#include "foundation/ui/textnum.h"
#include "foundation/ui/windowservices.h"
#include "link/classcomm.h"
#include "link/ui/heldlinebox.h"
#include "modem/globalx.h"
#include "modem/ui/modemwindowkit.h"
#include "modem/ui/shortidentry.h"
#include "modem/ui/unitwriter.h"
#include "modem/zoruvurtx.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

using CalWindowKit::MakeLabel;
using CalWindowKit::SetLabel;

namespace {

FrameOptions ProgSnOptions()
{
    FrameOptions options;
    options.parmMode = 1;
    options.followsDsr = true;
    // The frame's two line-event states are given as this window's own step numbers. Neither is
    // among the steps UnitWriteJob counts, so a modem that drops off the line during programming
    // ends the job.
    options.dsrLowState = SnStepDsrLow;
    options.dsrHighState = SnStepDsrHigh;
    options.hasDiagnosticsTimer = false;
    options.timersCheckSocketDialog = true;
    options.refusesZoruvurM = false;
    return options;
}

// The largest unsigned 32-bit value, so a number the field accepts fits the uint32 that
// BuildInitCommand converts to.
constexpr double MaxSerialNumber = 4294967295.0;
// Timer ticks to wait for the ENQ after the restart frame, used by ResponseTimeout.
constexpr std::int16_t EnqWaitLimit = 4;

// The command text box: selects its whole text when it gets the focus, ready to be copied.
class InitTextBox final : public QLineEdit {
public:
    explicit InitTextBox(QWidget* parent) : QLineEdit(parent) {}

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        // Put off to the next turn of the event loop: a mouse click that gives the focus goes on
        // to place the cursor and would undo a selection made here. With the box as context, the
        // call is dropped if the box is destroyed first.
        QTimer::singleShot(0, this, [this] { selectAll(); });
    }
};

TextNum* MakeSerialField(QWidget* parent, const char* name, int type, int length)
{
    auto* field = new TextNum(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setNumtype(type);
    field->setNummax(MaxSerialNumber);
    field->setMaxlength(length);
    // Each step is sixteen times the one before it: 1, 16, 256, 4096. Both serial fields share
    // them, so stepping changes the number alike in decimal and in letters.
    field->SetSteps(1, 16, 256, 4096);
    return field;
}

// The field is sender and context of both connections, so they end with it and the captured
// pointer can't outlive it.
void BindDrag(TextNum* field)
{
    QObject::connect(field, &TextNum::BeginDrag, field, [field] { field->Drag(); });
    QObject::connect(field, &TextNum::DragDrop, field,
                     [field](QWidget* source, QPoint) { DragCopy::DropText(field, source); });
}

} // namespace

formProgSN::formProgSN() : CommandWindowFrame("formProgSN", ProgSnOptions())
{
    setWindowTitle("Program Serial Number");
    SetKeyPreview(true);

    textDecimalID = MakeSerialField(this, "textDecimalID", TextNum::TypeUnsigned32, 10);
    textDecimalID->setText("0");
    textQspAlphaID = MakeSerialField(this, "textQspAlphaID", TextNum::TypeUnitLetters, 8);
    textQspAlphaID->setNumformat("P");
    textQspAlphaID->setText("P");
    textShortID = new TextNum(this);
    textShortID->setObjectName("textShortID");
    textShortID->setNummin(1);
    textShortID->setNummax(254);
    textShortID->setMaxlength(3);
    textShortID->SetSteps(1, 10);
    textShortID->setText("1");
    for (TextNum* field : {textDecimalID, textQspAlphaID, textShortID})
        BindDrag(field);
    textInitStr = new InitTextBox(this);
    textInitStr->setObjectName("textInitStr");
    textInitStr->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textInitStr->setMinimumWidth(360);
    buttonInitZoruvur = ModemWindowKit::MakeButton(*this, "buttonInitZoruvur", "&Init Zoruvur");
    buttonClose = ModemWindowKit::MakeButton(*this, "buttonClose", "&Close");
    checkTest = new QCheckBox("DTR Test:", this);
    checkTest->setObjectName("checkTest");
    labelProgram = MakeLabel(this, "labelProgram", "");
    labelHelp = MakeLabel(this, "labelHelp", "F9: Get Current Parms");

    auto* fields = new QGridLayout;
    const std::pair<const char*, TextNum*> rows[] = {
        {"Deci&mal S/N:", textDecimalID}, {"&QSP Alpha S/N:", textQspAlphaID}, {"&Short ID:", textShortID}};
    int row = 0;
    for (const auto& [caption, field] : rows) {
        QLabel* label = MakeLabel(this, nullptr, caption);
        label->setBuddy(field);
        fields->addWidget(label, row, 0);
        fields->addWidget(field, row, 1);
        ++row;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonInitZoruvur);
    buttons->addWidget(checkTest);
    buttons->addStretch();
    buttons->addWidget(buttonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(textInitStr);
    layout->addWidget(labelProgram);
    layout->addWidget(labelHelp);
    layout->addLayout(buttons);

    // Connected only after the starting texts are set, so that building the window doesn't run the
    // change handlers and BuildInitCommand.
    connect(textDecimalID, &TextNum::Change, this, [this] { textDecimalID_Change(); });
    connect(textQspAlphaID, &TextNum::Change, this, [this] { textQspAlphaID_Change(); });
    connect(textShortID, &TextNum::Change, this, [this] { textShortID_Change(); });
    connect(buttonInitZoruvur, &QPushButton::clicked, this, [this] { buttonInitZoruvur_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    // Uses clicked, not toggled: only the operator's click drives the DTR line, while setChecked
    // from code, as in OwnLoad, leaves it alone.
    connect(checkTest, &QCheckBox::clicked, this, [this] { checkTest_Click(); });
}

formProgSN::~formProgSN() = default;

// ---- Frame hooks ---------------------------------------------------------------------------

void formProgSN::OwnLoad()
{
    // Design-time contents, without the change notifications a later edit raises.
    {
        const QSignalBlocker blockDecimal(textDecimalID);
        const QSignalBlocker blockAlpha(textQspAlphaID);
        const QSignalBlocker blockShort(textShortID);
        textDecimalID->setText("0");
        textQspAlphaID->setText("P");
        textShortID->setNummax(254);
        textShortID->setMaxlength(3);
        textShortID->setText("1");
    }
    // The starting texts count as shown, not typed. Without this, the first read would take "P"
    // and "1" for the operator's entries on a reopened window and might keep them instead of the
    // unit's values.
    shownSerial_ = textQspAlphaID->Text();
    shownShortId_ = textShortID->Text();
    const QSignalBlocker blockCheck(checkTest);
    checkTest->setChecked(false);
    textInitStr->clear();
    labelProgram->clear();
}

void formProgSN::ActivateNextStep()
{
    // Nothing has to be sent after the parameters are read, so the window goes straight to idle
    // and waits for Init.
    if (stepState == SnStepParmsRead)
        SetIdle();
}

void formProgSN::TakeParms()
{
    // A field the operator typed in and has not programmed keeps his text over a read of the
    // same unit (its restart after another window's job, a blip, F9, the activation's read);
    // a field he left alone shows the unit's value. Another unit read (or one the serial
    // numbers cannot tell from the unit read before, after a line event) shows its own values,
    // and the window says at once which typing was not kept.
    const std::string typedSerial = textQspAlphaID->Text();
    const std::string typedShortId = textShortID->Text();
    // Compared before the fields are rewritten below. With "12" shown and "40" typed, a read of
    // the same unit leaves "40" and it still counts as typed; a read of another unit with short ID
    // 7 puts "7" in the field and the loss of "40" is reported.
    const bool serialTyped = typedSerial != shownSerial_;
    const bool shortIdTyped = typedShortId != shownShortId_;
    const bool sameUnit = unitFound == ExpectedUnit::Verdict::Same;
    if (!serialTyped || !sameUnit) {
        textQspAlphaID->SetValue(static_cast<double>(modemParms.Identity.serialNumber));
        // Read back from the field rather than formatted here, because later comparisons are made
        // on the text as the field itself writes it.
        shownSerial_ = textQspAlphaID->Text();
    }
    GlobalX::SetupShortIdEntry(*textShortID, modemParms);
    if (!shortIdTyped || !sameUnit) {
        textShortID->SetValue(modemParms.Identity.shortId);
        shownShortId_ = textShortID->Text();
    }
    // The message is only for another unit, and it is left out when the window is about to close,
    // as the operator has no more use for the fields.
    if (sameUnit || closeWhenUnitBack || Closing())
        return;
    // Typing that happens to equal the new unit's own value isn't lost: the field shows the same
    // text as before, so nothing is said about it.
    const bool serialLost = serialTyped && typedSerial != shownSerial_;
    const bool shortIdLost = shortIdTyped && typedShortId != shownShortId_;
    if (serialLost || shortIdLost)
        Platform::MsgBox(General::OtherUnitText(modemParms.Identity, unitHeldBefore,
                                                unitFound == ExpectedUnit::Verdict::OtherSerial) +
                             TypedNotKeptTail(serialLost ? typedSerial : std::string(),
                                              shortIdLost ? typedShortId : std::string()),
                         Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
}

// An empty argument means that field lost nothing and is left out. With both given, the middle
// reads "the Serial Number ... and the Short ID ..."; the caller must pass at least one, or the
// sentence has no subject.
std::string formProgSN::TypedNotKeptTail(const std::string& serial, const std::string& shortId)
{
    std::string typed;
    if (!serial.empty())
        typed = "the Serial Number " + serial;
    if (!shortId.empty())
        typed += (typed.empty() ? "the Short ID " : " and the Short ID ") + shortId;
    return "\r\nWhat was typed and not programmed, " + typed +
           ", was not kept: the fields show the Modem on the cable's own. Type it again to program "
           "this Modem.";
}

void formProgSN::NoteProgrammed()
{
    // Only a field whose value equals what the command carries becomes the shown text. A value
    // that doesn't convert gives an empty optional, which never equals a filled one, so such an
    // entry still counts as typed at the next read.
    if (Convert::ToUInt32(textQspAlphaID->Value()) == std::optional<std::uint32_t>(initSerial))
        shownSerial_ = textQspAlphaID->Text();
    if (Convert::CInt(textShortID->Value()) == std::optional<std::int16_t>(initShortId))
        shownShortId_ = textShortID->Text();
}

void formProgSN::RunPendingRequests()
{
    // No deferred requests: the return to idle clears the progress text.
    labelProgram->clear();
    TellJobEnded();
}

// Returns the window's caption while a write is under way and an empty text otherwise. Reading
// parameters and the two DSR steps aren't part of the job, and a window that isn't loaded has
// none. A new step between the banner and the ENQ must be added to this list, or a quit would no
// longer wait for it.
std::string formProgSN::UnitWriteJob() const
{
    if (!loaded)
        return {};
    switch (stepState) {
    case SnStepInitBanner:
    case SnStepInit:
    case SnStepResetAck:
    case SnStepResetRestart:
    case SnStepResetEnq:
        return PlainCaptionText();
    default:
        return {};
    }
}

// Tests the state as it is now, not whether a job has just ended. It is therefore also called with
// no job before it, and can report the same end more than once, for instance from
// RunPendingRequests and again at the end of RxQspData.
void formProgSN::TellJobEnded() const
{
    if (UnitWriteJob().empty())
        MainWindowSeam::Current().UnitWriteJobEnded();
}

void formProgSN::RxDsrChange(bool& dsrFlag)
{
    // The frame goes first because it may change the step, and TellJobEnded must judge the step
    // that results. LinkDeviceChanged and Form_Unload keep the same order.
    CommandWindowFrame::RxDsrChange(dsrFlag);
    TellJobEnded();
}

void formProgSN::LinkDeviceChanged(bool present)
{
    CommandWindowFrame::LinkDeviceChanged(present);
    TellJobEnded();
}

bool formProgSN::Form_Unload()
{
    const bool unloaded = CommandWindowFrame::Form_Unload();
    TellJobEnded();
    return unloaded;
}

// ---- Fields --------------------------------------------------------------------------------

void formProgSN::textDecimalID_Change()
{
    // Only the letter field is set here; its own change handler builds the command and writes the
    // decimal field from it. An entry that doesn't convert counts as 0.
    const auto serial = Convert::CLngLng(textDecimalID->Value());
    textQspAlphaID->SetText(General::UnitIdToLetters(serial.value_or(0)));
}

void formProgSN::textQspAlphaID_Change()
{
    BuildInitCommand();
}

void formProgSN::textShortID_Change()
{
    BuildInitCommand();
}

// On false, the command and its two numbers stay as last built, so a caller must check the result
// before sending. All three are set together, since the reply handling relies on the numbers being
// those the command writes.
bool formProgSN::BuildInitCommand()
{
    // The response timer is left alone: a command outstanding keeps its time-out.
    const std::int16_t sid = Convert::CInt(textShortID->Value()).value_or(0);
    // The range follows the unit last read: up to 1023 where it supports wide short IDs, otherwise
    // up to 254. The same flag goes into the command text, so check and command agree on the form.
    const bool wide = GlobalX::SupportsWideShortId(modemParms.Identity);
    const std::int16_t maxId = wide ? 1023 : 254;
    if (!GlobalX::ValidateShortId(sid, maxId, true))
        return false;
    const auto serial = Convert::ToUInt32(textQspAlphaID->Value());
    // Tests whether the conversion failed, not whether the number is zero: serial number 0 passes
    // here.
    if (!serial)
        return false;
    textDecimalID->SetValue(static_cast<double>(*serial));
    initCommand = Calibration::BuildInitCommandText(*serial, sid, wide);
    initSerial = *serial;
    initShortId = sid;
    // Latin-1 with an explicit length turns each byte into one character, so bytes above 127
    // aren't read as UTF-8 and a zero byte doesn't cut the text short. The box is for display:
    // what is sent is initCommand itself.
    textInitStr->setText(QString::fromLatin1(initCommand.data(), static_cast<qsizetype>(initCommand.size())));
    return true;
}

// ---- Buttons and keys ----------------------------------------------------------------------

void formProgSN::buttonInitZoruvur_Click()
{
    // Built again from the fields at the click, so a refused entry stops Init before anything is
    // sent.
    if (!BuildInitCommand())
        return;
    // Another window's job that writes to the unit has it: refused with a word naming it.
    if (!UnitWriter::JobMayStart(this))
        return;
    // The unit on the cable may not be the one read (a cable moved on the same adapter, or
    // the short ID changed by an earlier Init): its banner names it, from whatever address
    // it answers.
    rule.localUnit = NoUnitAddress;
    // Emptied so that the identity from an earlier Init can't be taken for this unit's before its
    // banner arrives. The command itself is sent by BannerReply.
    bannerUnit_ = {};
    SendAndAwait(SnStepInitBanner, [] { SendBannerRequest(); });
    SetLabel(labelProgram, "Programming Serial Number.  Please Wait....");
}

void formProgSN::buttonClose_Click()
{
    Unload();
}

void formProgSN::checkTest_Click()
{
    classComm& link = CommandRetryRule::Link();
    if (!LinkHoldGate::LineBoxMayChange(*checkTest, link, link.GetDTR()))
        return;
    link.SetDtrSignal(checkTest->isChecked());
}

void formProgSN::Form_KeyDown(int& keyCode, int shift)
{
    // Only F9 without modifier keys. The key code is handed back as 0, so the caller sees the key
    // as used.
    if (keyCode == KeyCodes::KeyF9 && shift == 0) {
        keyCode = 0;
        ReadCurrentParms();
    }
}

// ---- Replies -------------------------------------------------------------------------------

void formProgSN::SendBannerRequest()
{
    ZoruvurTx::SendCommand(CommandRetryRule::BannerCommand(), CommandRetryRule::BannerUnit(), QspFuncText);
}

void formProgSN::BannerReply(const QspRxEntry& entry)
{
    if (!IsTextReply(entry))
        return;
    ModemIdentity found;
    // The banner may take more than one reply; until Gather reports it complete the step stays as
    // it is. The identity starts empty on each reply and is stored only once whole.
    const bool complete =
        rule.Gather(entry, [&found](const std::string& text) { return GlobalX::ParseVersionReply(found, text); });
    if (!complete)
        return;
    bannerUnit_ = found;
    // Taken together with the identity and before the command goes out: RxQspData compares these
    // counts on acceptance, and a line event in between makes them differ.
    bannerAt_ = EventCountsOf(CommandRetryRule::Link());
    rule.localUnit = found.shortId;
    SendAndAwait(SnStepInit, [this] { SendText(initCommand); });
}

void formProgSN::SendReset()
{
    const std::string command = StationResetCommand();
    // The wait for the restart depends on the reset sent: 10 ticks after "STATIONRESET", 4 after
    // any other. Set on each send, so a resend keeps command and limit matched.
    resetWaitLimit = command == "STATIONRESET" ? 10 : 4;
    SendText(command);
}

void formProgSN::RxQspData(std::int16_t rxQspIndex)
{
    const QspRxEntry* entry = ReplyEntry(rxQspIndex);
    if (entry == nullptr)
        return;
    // A restart frame in any step but the one waiting for it breaks off what was going on. The
    // active window reads the unit again at once; another only clears parmsRequested, so that the
    // read is asked for later.
    if (stepState != SnStepResetRestart && entry->func == QspFuncRestart) {
        // The modem announces a restart of its own.
        if (IsActiveChild())
            ReadCurrentParms();
        else
            parmsRequested = false;
        TellJobEnded();
        return;
    }
    switch (stepState) {
    case SnStepInitBanner:
        BannerReply(*entry);
        break;
    case SnStepInit:
        // Other replies are passed over without touching the step or the timer, so the time-out
        // still resends the command. The early returns in this switch skip TellJobEnded because
        // the step hasn't changed.
        if (!IsOkReply(*entry))
            return;
        // The unit holds its new serial number and short ID now: the sets windows hold of the
        // serial number it answered with are written back into it under the new one (not
        // when a line event came after its banner: the unit that accepted is not known), and
        // it answers from its new address.
        if (EventCountsOf(CommandRetryRule::Link()) == bannerAt_)
            HeldUnit::Renumbered(CommandRetryRule::Link(), bannerUnit_.serialNumber, initSerial);
        rule.localUnit = initShortId;
        modemParms.Identity.serialNumber = initSerial;
        modemParms.Identity.shortId = initShortId;
        NoteProgrammed();
        SendAndAwait(SnStepResetAck, [this] { SendReset(); });
        SetLabel(labelProgram, "Resetting Modem.  Please Wait....");
        break;
    case SnStepResetAck:
        // On the Zova port the reset is answered by a text with "250 OK" and the job ends there.
        // Otherwise an ACK is needed, and the restart frame and the ENQ are still to come.
        if (LinkOnZovaPort()) {
            if (entry->data.find("250 OK") == std::string::npos)
                return;
            rule.StopTimer();
            NoteTransmitterOff();
            SetIdle();
        } else if (entry->func == QspAck) {
            rule.StopTimer();
            NoteTransmitterOff();
            // Nothing is sent in this step, so SendAndAwait isn't used and the step, the retry
            // count and the timer are set by hand. A count left from the reset's resends would
            // shorten the wait.
            stepState = SnStepResetRestart;
            retryCount = 0;
            rule.StartTimer();
            SetLabel(labelProgram, "Waiting for Restart.  Please Wait....");
        }
        break;
    case SnStepResetRestart:
        if (entry->func != QspFuncRestart)
            return;
        rule.StopTimer();
        stepState = SnStepResetEnq;
        retryCount = 0;
        rule.StartTimer();
        SetLabel(labelProgram, "Restart Received.  Please Wait....");
        break;
    case SnStepResetEnq:
        if (entry->func != QspEnq)
            return;
        rule.StopTimer();
        SetIdle();
        break;
    default:
        break;
    }
    TellJobEnded();
}

// ---- Time-outs -----------------------------------------------------------------------------

void formProgSN::GiveUp(const char* message)
{
    // The message comes before the return to idle, so UnitWriteJob still names the job until this
    // call returns.
    CommandRetryRule::ShowNotResponding(message);
    SetIdle();
}

void formProgSN::ResponseTimeout()
{
    // Steps that sent something resend it before giving up. The restart and ENQ steps only count
    // ticks, as the modem speaks by itself there and a second reset would start the restart over.
    switch (stepState) {
    case SnStepInitBanner:
        ResendOrGiveUp([] { SendBannerRequest(); },
                       [this] { GiveUp("Unit not responding to Init Command!"); });
        break;
    case SnStepInit:
        ResendOrGiveUp([this] { SendText(initCommand); },
                       [this] { GiveUp("Unit not responding to Init Command!"); });
        break;
    case SnStepResetAck:
        if (LinkOnZovaPort()) {
            // On the Zova port a missing answer to the reset ends the job quietly, without a
            // resend or a message: the new numbers were already accepted in the step before.
            SetIdle();
            return;
        }
        ResendOrGiveUp([this] { SendReset(); },
                       [this] { GiveUp("Unit not responding to Zoruvur Reset!"); });
        break;
    case SnStepResetRestart:
        WaitTicks(resetWaitLimit, [this] { GiveUp("Unit not responding to Program Complete!"); });
        break;
    case SnStepResetEnq:
        WaitTicks(EnqWaitLimit, [this] { GiveUp("Unit not responding to Program Complete!"); });
        break;
    default:
        break;
    }
}
