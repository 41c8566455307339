/*
 * Reads one byte of modem memory at a time and keeps the shown byte tied to the address it came
 * from. A read starts from the button or from a change made by a stepping key, and passes through
 * an optional wait for an acknowledgement to the wait for the value. Three pieces of state keep
 * address and data in step: the address requested, the address whose byte is shown, and a flag for
 * a step made during a read. Each read ends with a value or one time-out, and both ways then check
 * that flag.
 */
#include "modem/ui/formmemread.h"

#include "diagnostics/memoryreply.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/ui/keys.h"
#include "platform/dialogs.h"
#include "link/linkhold.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The label belongs to its Qt parent, which deletes it. The index property tells apart labels that
// share one object name.
QLabel* MakeLabel(QWidget& parent, const char* objectName, int index, const char* caption)
{
    auto* label = new QLabel(QString::fromLatin1(caption), &parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setProperty("index", index);
    return label;
}

// Shared by the form's and the address field's key handlers, so both agree on which keys count as
// stepping.
bool IsSteppingKey(int keyCode)
{
    return keyCode == KeyCodes::KeyUp || keyCode == KeyCodes::KeyDown ||
           keyCode == KeyCodes::KeyPageUp || keyCode == KeyCodes::KeyPageDown;
}

} // namespace

formMemRead::formMemRead()
{
    setObjectName("formMemRead");
    setWindowTitle("Memory Read");
    SetKeyPreview(true);

    textAddress = new TextNum(this);
    textAddress->setObjectName("textAddress");
    textAddress->setNumtype(TextNum::TypeHex4);
    textAddress->setNumformat("0000");
    // 0 to 65535 is exactly the range four hex digits can hold, 0000 to FFFF, which matches the
    // length limit and the four digits SendMemoryRead sends.
    textAddress->setNummin(0);
    textAddress->setNummax(65535);
    textAddress->setMaxlength(4);
    // These steps are the amounts in the key legend below: 1, 16, 256 and 4096 are 0x0001, 0x0010,
    // 0x0100 and 0x1000. Change both together.
    textAddress->SetSteps(1, 16, 256, 4096);

    textValue = new TextNum(this);
    textValue->setObjectName("textValue");
    textValue->setNumtype(TextNum::TypeHex2);
    textValue->setNumformat("00");
    textValue->setNummin(0);
    textValue->setNummax(255);
    textValue->setMaxlength(2);
    textValue->setLocked(true);

    labelMisc[0] = MakeLabel(*this, "labelMisc", 0, "A&ddress:");
    labelMisc[1] = MakeLabel(*this, "labelMisc", 1, "D&ata:");
    labelMisc[0]->setBuddy(textAddress);
    labelMisc[1]->setBuddy(textValue);
    labelExtra[0] = MakeLabel(*this, "labelExtra", 0, "0x");
    labelExtra[1] = MakeLabel(*this, "labelExtra", 1, "0x");
    const char* legend[9] = {"Inc/Dec Addr by", "Up/Dn:",      "0x0001",
                             "Pg Up/Dn:",       "0x0010",      "Ctrl Up/Dn:",
                             "0x0100",          "Ctrl Pg Up/Dn:", "0x1000"};
    for (int i = 0; i < 9; ++i) {
        labelHelp[static_cast<std::size_t>(i)] = MakeLabel(*this, "labelHelp", i, legend[i]);
        labelHelp[static_cast<std::size_t>(i)]->setTextFormat(Qt::PlainText);
    }
    buttonRead = ModemWindowKit::MakeButton(*this, "buttonRead", "Rea&d");
    buttonClose = ModemWindowKit::MakeButton(*this, "buttonClose", "&Close");

    auto* fields = new QGridLayout;
    fields->addWidget(labelMisc[0], 0, 0);
    fields->addWidget(labelExtra[0], 0, 1);
    fields->addWidget(textAddress, 0, 2);
    fields->addWidget(labelMisc[1], 1, 0);
    fields->addWidget(labelExtra[1], 1, 1);
    fields->addWidget(textValue, 1, 2);
    auto* help = new QGridLayout;
    help->addWidget(labelHelp[0], 0, 0, 1, 2);
    // Entry 0 is the heading across both columns; the other eight are pairs of key and amount. Row
    // 0 takes entries 1 and 2, row 3 takes 7 and 8.
    for (int row = 0; row < 4; ++row) {
        help->addWidget(labelHelp[static_cast<std::size_t>(1 + row * 2)], row + 1, 0);
        help->addWidget(labelHelp[static_cast<std::size_t>(2 + row * 2)], row + 1, 1);
    }
    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addSpacing(16);
    top->addLayout(help);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonRead);
    buttons->addWidget(buttonClose);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(buttonRead, &QPushButton::clicked, this, [this] { buttonRead_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
    textAddress->KeyDownHandler = [this](int& keyCode, int shift) {
        textAddress_KeyDown(keyCode, shift);
    };
    connect(textAddress, &TextNum::Change, this, [this] { textAddress_Change(); });
    for (TextNum* field : {textAddress, textValue}) {
        connect(field, &TextNum::BeginDrag, field, [field] { field->Drag(); });
        connect(field, &TextNum::DragDrop, field,
                [field](QWidget* source, QPoint) { DragCopy::DropText(field, source); });
    }

    // Change is already connected, but readOnChange is false and shownAddress is -1, so setting
    // the first address sends nothing.
    textAddress->SetText("0000");
}

formMemRead::~formMemRead() = default;

// The step and flags are reset before the address text is set, because that can raise Change, and
// a readOnChange left over from earlier use would start a read. requestedAddress needs no reset:
// SendMemoryRead sets it before a reply can be compared with it.
void formMemRead::Form_Load()
{
    rule.cmdStep = StepIdle;
    readOnChange = false;
    readPending = false;
    shownAddress = -1;
    textAddress->SetText("0000");
    textValue->SetText("");
    timerResponse->stop();
    timerResponse->setInterval(CommandRetryRule::StandardInterval);
    rule.Load(*this, false);
}

void formMemRead::Form_Activate()
{
    if (!loaded)
        return;
    rule.Activate();
}

bool formMemRead::Form_Unload()
{
    rule.Unload(*this);
    return true;
}

void formMemRead::Form_KeyDown(int& keyCode, int shift)
{
    // A stepping key pressed elsewhere in the window moves the focus to the address. Only no
    // modifier or Ctrl alone qualifies, so combinations with Shift or Alt keep the focus where it
    // is.
    if ((shift == 0 || shift == KeyCodes::CtrlMask) && IsSteppingKey(keyCode) &&
        textAddress->isEnabled())
        textAddress->setFocus();
}

// The key only marks the intent. The field has not taken its new value yet, so the read itself
// waits for textAddress_Change.
void formMemRead::textAddress_KeyDown(int& keyCode, int /*shift*/)
{
    if (IsSteppingKey(keyCode))
        readOnChange = true;
}

void formMemRead::textAddress_Change()
{
    // Any change of address, typed or stepped, empties Data at once. With 0x0100 shown, a step to
    // 0x0101 clears the byte and sets shownAddress to -1.
    if (shownAddress != -1 && AddressShown() != shownAddress) {
        textValue->SetText("");
        shownAddress = -1;
    }
    // Typed digits stop here, so a half-entered address is not read; the operator presses Read for
    // it.
    if (!readOnChange)
        return;
    readOnChange = false;
    if (rule.cmdStep != StepIdle)
        readPending = true; // read once the read outstanding ends
    else
        SendMemoryRead();
}

void formMemRead::buttonRead_Click()
{
    SendMemoryRead();
}

void formMemRead::buttonClose_Click()
{
    Unload();
}

void formMemRead::SendMemoryRead()
{
    // One read at a time: a press of Read during a read is dropped, while a step is remembered by
    // readPending.
    if (!loaded || rule.cmdStep != StepIdle)
        return;
    // An address field without a number gives no value, and nothing is sent.
    const auto address = Convert::CLng(textAddress->Value());
    if (!address || !ComGen::JobMayStart(*this))
        return;
    // With the Zova port in use over TCP no acknowledgement is awaited, and the read starts
    // directly in the value step.
    const std::int32_t step =
        CommandRetryRule::Link().GetWorkingTcpUseZovaPort() ? StepValue : StepAck;
    requestedAddress = *address;
    readPending = false;
    textValue->SetText("");
    shownAddress = -1;
    // The address goes out as four hex digits, so 256 is sent as "MEM 0100". The requested address
    // is stored before this, ready for the comparison with the echo.
    rule.Send("MEM " + General::Hex4(*address), 0, step);
}

std::int32_t formMemRead::AddressShown() const
{
    const auto address = Convert::CLng(textAddress->Value());
    return address ? *address : -1;
}

void formMemRead::ReadEnded()
{
    if (!readPending)
        return;
    readPending = false;
    // Stepping away and back during a read leaves the address equal to shownAddress, so it is not
    // read twice. After a time-out shownAddress is -1, so a valid address is read, and an empty
    // field, also -1, is not.
    if (AddressShown() != shownAddress)
        SendMemoryRead();
}

void formMemRead::RxQspData(std::int16_t rxQspIndex)
{
    if (rule.cmdStep == StepIdle)
        return;
    const QspRxEntry* found = FindQspRxEntry(rxQspIndex);
    if (found == nullptr)
        return;
    // Until the acknowledgement comes everything else is ignored, a text reply included.
    if (rule.cmdStep == StepAck) {
        if (found->func != QspAck)
            return;
        // Restarting the timer gives the value a full interval of its own, not what the
        // acknowledgement left over.
        rule.StopTimer();
        rule.StartTimer();
        rule.cmdStep = StepValue;
        return;
    }
    if (rule.cmdStep == StepValue && CommandRetryRule::IsTextReply(*found) && rule.TurnTakes(*found)) {
        // Starts at -1, which no requested address can equal, so if the parser sets no address the
        // reply is rejected below.
        std::int32_t echoedAddress = -1;
        const std::int16_t value = Diagnostics::ParseMemoryReadReply(echoedAddress, found->data);
        // A reply that names another address (a late answer to a read that timed out) is
        // not this read's value: the read goes on waiting for its own.
        if (echoedAddress != requestedAddress)
            return;
        // The byte shows only beside its own address: a step made while it was on its way
        // leaves Data empty, and the new address is read now.
        if (AddressShown() == requestedAddress) {
            textValue->SetValue(value);
            shownAddress = requestedAddress;
        }
        // The timer runs on; it stops itself when it next fires with nothing outstanding.
        rule.cmdStep = StepIdle;
        // The step must be idle by now, since a pending read goes through SendMemoryRead, which
        // refuses while a read is outstanding.
        ReadEnded();
    }
}

void formMemRead::RxSRecordData(std::int16_t rxSRecordIndex)
{
    (void)FindSRecordLine(rxSRecordIndex);
}

void formMemRead::RxDecodedData(std::int16_t& /*rxOpCode*/, std::int16_t& /*rxLength*/,
                                RxDataArray& /*rxData*/)
{
    // This window does not take binary messages.
}

void formMemRead::timerResponse_Timer()
{
    rule.StopTimer();
    // A tick left running after a value has arrived ends here, without a message.
    if (rule.cmdStep == StepIdle)
        return;
    // The read has ended: a reply that comes while the box is open is not taken for it.
    rule.cmdStep = StepIdle;
    Platform::MsgBox(FailedMessage, Platform::MsgButtons::OK);
    // Runs after the box is closed, so a step made during the failed read is sent only once the
    // operator has seen the failure.
    ReadEnded();
}
