// The terminal window: building, load, activation, unload, persistence, the entry line's
// keys and rules, the test switches and the layout. Receiving, sending, the socket column and
// DDE live in formhextext_*.cpp.
#include "terminal/ui/formhextext.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/richtextbox.h"
#include "foundation/ui/textfit.h"
#include "foundation/ui/textnum.h"
#include "foundation/ui/windowservices.h"
#include "link/classcomm.h"
#include "link/ui/heldlinebox.h"
#include "terminal/terminaltext.h"
#include "terminal/ui/terminalcontrols.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTimer>

#include <vector>

using TerminalUi::FromWidget;
using TerminalUi::Guarded;
using TerminalUi::Px;
using TerminalUi::ToWidget;

namespace {

// Largest text the two panes keep before they drop their oldest lines.
constexpr std::int32_t kPaneMaxLength = 200000;

// The object name is set at creation so the control can be found by name. The parent owns the
// widget and deletes it, so the pointer must not be deleted elsewhere, and it is valid only as
// long as that parent lives.
template <typename Widget>
Widget* Make(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* label = Make<QLabel>(parent, name);
    label->setText(QString::fromLatin1(caption));
    return label;
}

// A null tip means no tool tip is set at all, which is why the calls below may pass nullptr.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* tip)
{
    auto* button = Make<QPushButton>(parent, name);
    button->setText(QString::fromLatin1(caption));
    if (tip != nullptr)
        button->setToolTip(QString::fromLatin1(tip));
    return button;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, const char* tip)
{
    auto* box = Make<QCheckBox>(parent, name);
    box->setText(QString::fromLatin1(caption));
    if (tip != nullptr)
        box->setToolTip(QString::fromLatin1(tip));
    return box;
}

// Width and height are held to at least one pixel, because callers pass differences that can go
// negative in a small window. With h = 2000 twips, the receive pane's height of h - 2745 is -745,
// and the pane is made one pixel high. Left and top are not limited.
void Place(QWidget* widget, int leftTwips, int topTwips, int widthTwips, int heightTwips)
{
    widget->setGeometry(Px(leftTwips), Px(topTwips), std::max(Px(widthTwips), 1),
                        std::max(Px(heightTwips), 1));
}

// A row of controls at their designed places (twips); a caption wider at the running font
// widens its control and moves the rest of the row along.
struct TwipsSlot {
    QWidget* control;
    int leftTwips, topTwips, widthTwips, heightTwips;
};
// Gap between neighbours in a row, in twips. ApplySizer uses the same gap between the last check
// box and the Close button.
constexpr int RowGapTwips = 60;

// Converts the designed places to pixels and leaves the widening and shifting to
// TextFit::PlaceRow. The slots must be listed from left to right, since a wide caption moves the
// ones after it.
int PlaceRow(std::initializer_list<TwipsSlot> row)
{
    std::vector<TextFit::RowSlot> placed;
    for (const TwipsSlot& slot : row)
        placed.push_back({slot.control, Px(slot.leftTwips), Px(slot.topTwips), Px(slot.widthTwips),
                         Px(slot.heightTwips)});
    return TextFit::PlaceRow(placed, Px(RowGapTwips));
}

void MoveTo(QWidget* widget, int leftTwips, int topTwips)
{
    widget->move(Px(leftTwips), Px(topTwips));
}

// Keeps the enabled and visible states in step, so a control shown through here is usable at once
// and a hidden one is also disabled.
void ShowControl(QWidget* widget, bool on)
{
    widget->setEnabled(on);
    widget->setVisible(on);
}

} // namespace

// The order matters: connecting and resetting dereference the pointers that BuildControls fills,
// and Form_Resize reads checkQspTest to decide whether a side column is needed. The link is not
// chosen here but in Form_Load.
formHexText::formHexText()
{
    setObjectName(QStringLiteral("formHexText"));
    SetKeyPreview(true);
    BuildControls();
    ConnectControls();
    ResetControls();
    Form_Resize();
}

// The DDE members close themselves; the subscriber base leaves every link's lists.
formHexText::~formHexText() = default;

// ---- Building --------------------------------------------------------------------------------

void formHexText::BuildControls()
{
    // The controls are made once, in the constructor, and keep their identity across loads. Values
    // and visibility are set later by ResetControls and Form_Load.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    textRxedData = Make<RichTextBox>(this, "textRxedData");
    textRxedData->setToolTip(QStringLiteral("Data that has been received"));
    textRxedData->setFont(fixed);
    textRxedData->SetMaxLength(kPaneMaxLength);
    labelTxData = MakeLabel(this, "labelTxData", "Tx Data:");
    textTxedData = Make<RichTextBox>(this, "textTxedData");
    textTxedData->setToolTip(QStringLiteral("Data that has been transmitted"));
    textTxedData->setFont(fixed);
    textTxedData->SetMaxLength(kPaneMaxLength);
    textTxData = Make<TerminalTextBox>(this, "textTxData");
    textTxData->setFont(fixed);

    // The buttons are children of this frame, so their places are relative to it and Form_Resize
    // moves them all by moving the frame to the bottom edge.
    pictureButtons = Make<QFrame>(this, "pictureButtons");
    buttonSend = MakeButton(pictureButtons, "buttonSend", "&Send", "Send the Data from the Above Line");
    buttonClearRx = MakeButton(pictureButtons, "buttonClearRx", "Clear &Rx", "Clear the Rx Data");
    buttonClearTx = MakeButton(pictureButtons, "buttonClearTx", "Clear &Tx", "Clear the Tx Data");
    buttonClose = MakeButton(pictureButtons, "buttonClose", "&Close", "Close the Window");
    checkPause = MakeCheck(pictureButtons, "checkPause", "P&ause", "Pause the Incoming Rx Data");
    checkPacketNumbers = MakeCheck(pictureButtons, "checkPacketNumbers", "Packet #'s", nullptr);
    // buttonClose is left out of the row because Form_Resize pins it to the right edge, and
    // ApplySizer keeps the window wide enough for the two not to meet.
    PlaceRow({{buttonSend, 60, 45, 900, 345},
              {buttonClearRx, 1020, 45, 900, 345},
              {buttonClearTx, 1980, 45, 900, 345},
              {checkPause, 2980, 60, 800, 300},
              {checkPacketNumbers, 3800, 60, 1100, 300}});

    checkQspTest = MakeCheck(this, "checkQspTest", "QSP Test", nullptr);
    checkSRecordTest = MakeCheck(this, "checkSRecordTest", "S-Record Test", nullptr);
    checkDdeEnable = MakeCheck(this, "checkDdeEnable", "&DDE", nullptr);

    labelQspID = MakeLabel(this, "labelQspID", "Station:");
    textQspID = Make<TextNum>(this, "textQspID");
    // The station number covers the full unsigned 32-bit range. Its largest value, 4294967295, has
    // ten digits, hence the length of 10.
    textQspID->setNumtype(TextNum::TypeUnsigned32);
    textQspID->setNummax(4294967295.0);
    textQspID->setMaxlength(10);
    labelQspPort = MakeLabel(this, "labelQspPort", "Device:");
    textQspPort = Make<TextNum>(this, "textQspPort");
    textQspPort->setNumtype(TextNum::TypeSignedWhole);
    // The range -1 to 9 needs two characters only for the minus sign of -1.
    textQspPort->setNummin(-1);
    textQspPort->setNummax(9);
    textQspPort->setMaxlength(2);
    labelQspFunc = MakeLabel(this, "labelQspFunc", "Function:");
    textQspFunc = Make<TextNum>(this, "textQspFunc");
    textQspFunc->setNumtype(TextNum::TypeCharacters);
    // For this one-character field the limits are character codes: 32 (space) to 126 (tilde), the
    // printable ASCII range.
    textQspFunc->setNummin(32);
    textQspFunc->setNummax(126);
    textQspFunc->setMaxlength(1);

    labelLocalAddr = MakeLabel(this, "labelLocalAddr", "Local Address:");
    textLocalAddr = Make<TerminalTextBox>(this, "textLocalAddr");
    textLocalAddr->setReadOnly(true);
    labelLocalPort = MakeLabel(this, "labelLocalPort", "&Local Port:");
    textLocalPort = Make<TextNum>(this, "textLocalPort");
    labelRemoteHost = MakeLabel(this, "labelRemoteHost", "Remote &Address:");
    textRemoteHost = Make<TerminalTextBox>(this, "textRemoteHost");
    labelRemotePort = MakeLabel(this, "labelRemotePort", "Remote &Port:");
    textRemotePort = Make<TextNum>(this, "textRemotePort");
    // Both ports share the 16-bit range 0 to 65535, which needs five digits.
    for (TextNum* port : {textLocalPort, textRemotePort}) {
        port->setNumtype(TextNum::TypeWhole);
        port->setNummin(0);
        port->setNummax(65535);
        port->setMaxlength(5);
    }
    // A label's mnemonic works only through its buddy: Alt+L, Alt+A and Alt+P move the focus to
    // the field set here.
    labelLocalPort->setBuddy(textLocalPort);
    labelRemoteHost->setBuddy(textRemoteHost);
    labelRemotePort->setBuddy(textRemotePort);
    buttonTcpUdp = MakeButton(this, "buttonTcpUdp", "C&onnect", nullptr);

    timerTcpDelay = new QTimer(this);
    timerTcpDelay->setObjectName(QStringLiteral("timerTcpDelay"));
    // One second, in milliseconds. The timer is only prepared here, not started.
    timerTcpDelay->setInterval(1000);
    RegisterTimer(timerTcpDelay);

    labelDdeDst = MakeLabel(this, "labelDdeDst", "Destination");
    labelDdeSrc = MakeLabel(this, "labelDdeSrc", "Source");
    labelDdeDst->hide();
    labelDdeSrc->hide();

    // Fixed places; Form_Resize moves the rest.
    Place(labelQspID, 0, 0, 1100, 225);
    // For the six station, device and function controls only the sizes given here last, since
    // Form_Resize moves them both across and down.
    Place(textQspID, 0, 0, 1100, 300);
    Place(labelQspPort, 0, 0, 1100, 225);
    Place(textQspPort, 0, 0, 1100, 300);
    Place(labelQspFunc, 0, 0, 1100, 225);
    Place(textQspFunc, 0, 0, 1100, 300);
    // From here on the tops are final: Form_Resize gives the socket controls a new x and keeps the
    // y they have. To change their vertical order, edit these numbers.
    Place(labelLocalAddr, 0, 60, 1620, 225);
    Place(textLocalAddr, 0, 270, 1620, 300);
    Place(labelLocalPort, 0, 660, 1620, 225);
    Place(textLocalPort, 0, 870, 1620, 300);
    Place(labelRemoteHost, 0, 1260, 1620, 225);
    Place(textRemoteHost, 0, 1470, 1620, 300);
    Place(labelRemotePort, 0, 1860, 1620, 225);
    Place(textRemotePort, 0, 2070, 1620, 300);
    Place(buttonTcpUdp, 0, 2520, 1620, 375);

    // Routes the field's focus events through eventFilter, which calls textLocalPort_LostFocus
    // when the focus leaves.
    textLocalPort->installEventFilter(this);
}

void formHexText::ConnectControls()
{
    // Wraps a parameterless handler so that it runs inside Guarded. The form is the connection's
    // context object, so Qt drops the connection when the form is destroyed.
    const auto on = [this](auto* sender, auto signal, void (formHexText::*handler)()) {
        connect(sender, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on(buttonSend, &QPushButton::clicked, &formHexText::buttonSend_Click);
    on(buttonClearRx, &QPushButton::clicked, &formHexText::buttonClearRx_Click);
    on(buttonClearTx, &QPushButton::clicked, &formHexText::buttonClearTx_Click);
    on(buttonClose, &QPushButton::clicked, &formHexText::buttonClose_Click);
    on(buttonTcpUdp, &QPushButton::clicked, &formHexText::buttonTcpUdp_Click);
    // The check boxes are connected through toggled, not clicked, so a setChecked call from code
    // runs the handler too whenever it changes the state. ResetControls blocks signals for that
    // reason, and the two test handlers rely on it ending after one nested call.
    on(checkQspTest, &QCheckBox::toggled, &formHexText::checkQspTest_Click);
    on(checkSRecordTest, &QCheckBox::toggled, &formHexText::checkSRecordTest_Click);
    on(checkDdeEnable, &QCheckBox::toggled, &formHexText::checkDdeEnable_Click);
    on(timerTcpDelay, &QTimer::timeout, &formHexText::timerTcpDelay_Timer);
    on(textTxData, &QLineEdit::textChanged, &formHexText::textTxData_Change);

    // Each handler receives the key code by reference and can replace it, or set it to 0, before
    // returning.
    textTxData->KeyPressHandler = [this](int& key) { textTxData_KeyPress(key); };
    textLocalPort->KeyPressHandler = [this](int& key) { textLocalPort_KeyPress(key); };
    textRemoteHost->KeyPressHandler = [this](int& key) { textRemoteHost_KeyPress(key); };
    textRemotePort->KeyPressHandler = [this](int& key) { textRemotePort_KeyPress(key); };

    // Whole text selected on entry; fields drag themselves on a double-click and take the
    // text of a control dropped on them.
    for (TerminalTextBox* box : {textTxData, textLocalAddr, textRemoteHost}) {
        // The selection waits for the next turn of the event loop, because the mouse press that
        // brought the focus would otherwise place the caret afterwards and undo it. Passing the
        // box as context cancels the call if the box is destroyed first.
        connect(box, &TerminalTextBox::GotFocus, box, [box] {
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        });
        connect(box, &TerminalTextBox::DblClick, box, [box] {
            box->setFocus(Qt::OtherFocusReason);
            DragCopy::BeginControlDrag(box);
        });
    }
    // textLocalAddr is missing here on purpose of its role: it is read-only and can be dragged
    // from, but takes no drop.
    for (TerminalTextBox* box : {textTxData, textRemoteHost})
        connect(box, &TerminalTextBox::DragDrop, box,
                [box](QWidget* source) { DragCopy::DropText(box, source); });
    for (TextNum* field : {textQspID, textQspPort, textQspFunc, textLocalPort, textRemotePort}) {
        connect(field, &TextNum::DblClick, field, [field] { field->Drag(); });
        connect(field, &TextNum::BeginDrag, field, [field] { field->Drag(); });
        connect(field, &TextNum::DragDrop, field,
                [field](QWidget* source, QPoint) { DragCopy::DropText(field, source); });
    }
}

// Puts the controls into the state of a window without a kind: panes empty, switches off, optional
// controls hidden. Both the constructor and Form_Load call it, and Form_Load then shows what the
// kind needs.
void formHexText::ResetControls()
{
    // The blockers last until the end of the method. Without them, unchecking a set switch would
    // run its click handler, which changes the link's registrations and handshaking and can resize
    // the frame.
    const QSignalBlocker blockEntry(textTxData);
    const QSignalBlocker blockQsp(checkQspTest);
    const QSignalBlocker blockSRecord(checkSRecordTest);
    const QSignalBlocker blockDde(checkDdeEnable);
    textRxedData->SetText("");
    textTxedData->SetText("");
    textTxData->clear();
    for (QCheckBox* box : {checkPause, checkPacketNumbers, checkQspTest, checkSRecordTest, checkDdeEnable})
        box->setChecked(false);
    for (QWidget* control : {static_cast<QWidget*>(checkQspTest), static_cast<QWidget*>(checkSRecordTest),
                             static_cast<QWidget*>(checkDdeEnable)})
        ShowControl(control, false);
    SetQspPanelShown(false);
    textQspID->SetText("0");
    textQspPort->SetText("0");
    textQspFunc->SetText("s");
    for (QWidget* control :
         {static_cast<QWidget*>(labelLocalAddr), static_cast<QWidget*>(textLocalAddr),
          static_cast<QWidget*>(labelLocalPort), static_cast<QWidget*>(textLocalPort),
          static_cast<QWidget*>(labelRemoteHost), static_cast<QWidget*>(textRemoteHost),
          static_cast<QWidget*>(labelRemotePort), static_cast<QWidget*>(textRemotePort),
          static_cast<QWidget*>(buttonTcpUdp)})
        ShowControl(control, false);
    textLocalAddr->SetText("127.0.0.1");
    textRemoteHost->SetText("127.0.0.1");
    textLocalPort->SetText("");
    textRemotePort->SetText("");
    SetSocketFieldsLocked(false);
    buttonTcpUdp->setText(QStringLiteral("C&onnect"));
    labelDdeDst->setText(QStringLiteral("Destination"));
    labelDdeSrc->setText(QStringLiteral("Source"));
    // This also drops the minimum width, so Form_Load has to set minTrackWidth again after the
    // reset and before ApplySizer.
    sizerControl = SizerControl{};
}

void formHexText::SetQspPanelShown(bool shown)
{
    for (QWidget* control : {static_cast<QWidget*>(labelQspID), static_cast<QWidget*>(textQspID),
                             static_cast<QWidget*>(labelQspPort), static_cast<QWidget*>(textQspPort),
                             static_cast<QWidget*>(labelQspFunc), static_cast<QWidget*>(textQspFunc)})
        ShowControl(control, shown);
}

// ---- Kinds and frame --------------------------------------------------------------------------

bool formHexText::IsSocketKind() const
{
    // Without an Info the answer is false here and in IsSerialKind as well, so the two are not
    // opposites: a window whose kind is unknown is neither.
    const auto info = Info();
    return info && info->route != TerminalRoute::Link;
}

bool formHexText::IsTcpKind() const
{
    const auto info = Info();
    return info && info->route == TerminalRoute::Tcp;
}

bool formHexText::IsUdpKind() const
{
    const auto info = Info();
    return info && info->route == TerminalRoute::Udp;
}

bool formHexText::IsSerialKind() const
{
    const auto info = Info();
    return info && info->route == TerminalRoute::Link;
}

// The widget whose size the user sees: the MDI sub-window when there is one, otherwise the form
// itself. Saved sizes, minimum sizes and resizing refer to this frame, while Form_Resize lays out
// by the form's own inner size.
QWidget* formHexText::Frame() const
{
    if (QMdiSubWindow* sub = SubWindow(); sub != nullptr)
        return sub;
    // The cast is needed because this const method hands out a widget that callers resize.
    return const_cast<formHexText*>(this);
}

int formHexText::FrameWidthTwips() const
{
    return TerminalUi::Twips(Frame()->width());
}

int formHexText::FrameHeightTwips() const
{
    return TerminalUi::Twips(Frame()->height());
}

// Sets the frame's minimum size from sizerControl, raising the width if the button row needs more.
// It must be called again after each change of minTrackWidth, as assigning the field alone has no
// effect on the window.
void formHexText::ApplySizer()
{
    // Close stays right of the button row however wide the row's captions made it.
    const int borders = Frame() == this ? 0 : Frame()->width() - width();
    // QRect::right() is the last pixel inside, so + 1 gives the true right edge. The 1185 twips
    // are the same distance from the right edge at which Form_Resize places buttonClose.
    const int buttonRow = checkPacketNumbers->geometry().right() + 1 + Px(RowGapTwips) + Px(1185);
    Frame()->setMinimumSize(std::max(Px(sizerControl.minTrackWidth), buttonRow + std::max(borders, 0)),
                            Px(sizerControl.minTrackHeight));
}

// Takes the outer frame size. Qt raises the result to the minimum set by ApplySizer, so a request
// of 0 becomes one pixel here and then the minimum size.
void formHexText::ResizeFrameTwips(int widthTwips, int heightTwips)
{
    Frame()->resize(std::max(Px(widthTwips), 1), std::max(Px(heightTwips), 1));
}

// ---- Persistence -------------------------------------------------------------------------------

void formHexText::RestoreFormParameters(const std::string& fileName, const std::string& sectionName)
{
    ToolWindow::RestoreFormParameters(fileName, sectionName);
    // The present value is passed as the default, and an entry that does not parse as a 16-bit
    // number leaves the field as it was.
    if (auto width = Convert::ParseInt16(General::ReadIni(fileName, sectionName, "Width", windowWidth)))
        windowWidth = *width;
    if (auto height = Convert::ParseInt16(General::ReadIni(fileName, sectionName, "Height", windowHeight)))
        windowHeight = *height;
    if (!IsSocketKind())
        return;
    // The defaults are stored before reading because they serve twice: as the value for a missing
    // entry and as what remains when an entry does not parse. The kind must be known by this
    // point, since it decides which default applies.
    const std::int32_t defaultPort = IsTcpKind() ? TcpDefaultPort : UdpDefaultPort;
    localPort = defaultPort;
    remotePort = defaultPort;
    if (auto port = Convert::ParseInt32(General::ReadIni(fileName, sectionName, "Local Port", localPort)))
        localPort = *port;
    remoteHost = General::ReadIni(fileName, sectionName, "Remote Address", "127.0.0.1");
    if (auto port = Convert::ParseInt32(General::ReadIni(fileName, sectionName, "Remote Port", remotePort)))
        remotePort = *port;
}

void formHexText::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    // A window that was never loaded writes nothing, so its entries in the file keep their earlier
    // values.
    if (!wasLoaded)
        return;
    ToolWindow::SaveFormParameters(fileName, sectionName);
    // Width and height come from the fields that Form_Unload fills, not from the window's size at
    // this moment.
    General::WriteIni(fileName, sectionName, "Width", windowWidth);
    General::WriteIni(fileName, sectionName, "Height", windowHeight);
    if (!IsSocketKind())
        return;
    General::WriteIni(fileName, sectionName, "Local Port", localPort);
    General::WriteIni(fileName, sectionName, "Remote Address", remoteHost);
    General::WriteIni(fileName, sectionName, "Remote Port", remotePort);
}

// ---- Load, activation, unload -----------------------------------------------------------------

void formHexText::Form_Load()
{
    // Resetting first unchecks the QSP switch, so the sizes below apply to a window without the
    // QSP panel, which matches the width that Form_Unload stores.
    ResetControls();
    const auto info = Info();
    sizerControl.minTrackWidth = IsSocketKind() ? SocketMinWidth : SerialMinWidth;
    ApplySizer();
    // Only socket windows replace a stored width of 0 themselves. A serial window with 0 asks for
    // one pixel, and the minimum size applied just above decides the width.
    const int width = IsSocketKind() && windowWidth == 0 ? SocketMinWidth : windowWidth;
    ResizeFrameTwips(width, windowHeight);
    KeepSizeFromLoad();

    TerminalRxLineNumber = 0;
    TerminalTxLineNumber = 0;
    ddeLinkMade = false;
    if (!info)
        return;

    formTitle = info->title;
    // The link belongs to ComGen and is shared with other users of it. This window only borrows
    // the pointer, and Form_Unload must take it off the link's lists before clearing it.
    commLink = info->secondaryLink ? &ComGen::SecondaryComm() : &ComGen::PrimaryComm();
    asciiMode = info->asciiMode;
    ddeSource.Open(TerminalTopic(*info));
    setWindowTitle(QString::fromLatin1(info->title));

    // The S-Record and QSP switches need a text window and ProductionMode, DDE also needs
    // DebugMode, and packet numbers need just one of the first two. A hex window in ProductionMode
    // therefore shows only the packet number box.
    const bool testSwitches = asciiMode && ProductionMode;
    ShowControl(checkSRecordTest, testSwitches);
    ShowControl(checkQspTest, testSwitches);
    ShowControl(checkPacketNumbers, asciiMode || ProductionMode);
    ShowControl(checkDdeEnable, asciiMode && ProductionMode && DebugMode);

    if (IsSocketKind()) {
        for (QWidget* control :
             {static_cast<QWidget*>(labelLocalAddr), static_cast<QWidget*>(textLocalAddr),
              static_cast<QWidget*>(labelLocalPort), static_cast<QWidget*>(textLocalPort),
              static_cast<QWidget*>(labelRemoteHost), static_cast<QWidget*>(textRemoteHost),
              static_cast<QWidget*>(labelRemotePort), static_cast<QWidget*>(textRemotePort),
              static_cast<QWidget*>(buttonTcpUdp)})
            ShowControl(control, true);
        textLocalPort->SetValue(localPort);
        textRemoteHost->SetText(remoteHost);
        textRemotePort->SetValue(remotePort);
        if (IsTcpKind()) {
            buttonTcpUdp->setText(QStringLiteral("C&onnect"));
            // Registering comes before OpenTcp so that events raised during the opening already
            // reach this window.
            commLink->RegisterForTcpData(this, false, true);
            commLink->RegisterForTcpConnect(this, false, true);
            localAddr = commLink->GetTcpLocalAddr();
            // The state is tested between steps because a callback can run Form_Unload, which
            // clears both loaded and commLink.
            if (loaded && commLink != nullptr)
                commLink->OpenTcp(remoteHost, remotePort, localPort, true);
        } else {
            buttonTcpUdp->setText(QStringLiteral("Set P&orts"));
            commLink->RegisterForUdpData(this, false, true);
            localAddr = commLink->GetUdpLocalAddr();
            if (loaded && commLink != nullptr)
                commLink->OpenUdp(remoteHost, remotePort, localPort);
        }
        if (!loaded || commLink == nullptr)
            return; // a callback closed the window while the socket was being opened
        textLocalAddr->SetText(localAddr);
        ShowAddresses();
    } else {
        // Serial windows start with raw data. The two test switches later replace this
        // registration with their own and restore it when turned off.
        commLink->RegisterForRawData(this, false);
        textLocalAddr->SetText("127.0.0.1");
    }

    textRxedData->setProperty(General::TagProperty, QString::fromLatin1(General::RichTextBoxTag));
    textTxedData->setProperty(General::TagProperty, QString::fromLatin1(General::RichTextBoxTag));
    textTxData->setMaxLength(asciiMode ? TextEntryMaxLength : HexEntryMaxLength);
    // Needed even though the frame was resized above: the kind's controls have just been shown,
    // and an unchanged size raises no resize event.
    Form_Resize();
}

void formHexText::Form_Activate()
{
    // Form_Unload clears both, so an activation that arrives after closing does nothing.
    if (!loaded || commLink == nullptr)
        return;
    if (IsTcpKind()) {
        // The fields are refilled from the stored values, so text typed into them but not yet
        // stored is replaced.
        textLocalPort->SetValue(localPort);
        textRemoteHost->SetText(remoteHost);
        textRemotePort->SetValue(remotePort);
        const bool showsDisconnect = buttonTcpUdp->text() == QStringLiteral("Disc&onnect");
        buttonTcpUdp->setText(showsDisconnect ? QStringLiteral("C&onnect") : QStringLiteral("Disc&onnect"));
    }
    ToggleConnection();
    // Tested a second time because the lines below dereference commLink and the window may have
    // been closed in between.
    if (!loaded || commLink == nullptr)
        return;
    // Applies this window's mode to the shared link on each activation, since the link may have
    // been set differently meanwhile. With neither switch on, the link's own handshaking and
    // settings are restored.
    if (checkQspTest->isChecked()) {
        commLink->OverrideHandshaking(TxModeQsp, false, 0);
        commLink->OverrideSettings(commLink->qspBaudRate, false, 8, 1, "n");
        checkSRecordTest->setChecked(false);
    } else if (checkSRecordTest->isChecked()) {
        commLink->OverrideHandshaking(7, false, 0);
        commLink->RestoreSettings(false);
        checkQspTest->setChecked(false);
    } else {
        commLink->RestoreHandshaking();
        commLink->RestoreSettings(false);
    }
}

bool formHexText::Form_Unload()
{
    const QWidget* frame = Frame();
    // A minimized frame has no useful size, so the sizes from before are kept.
    if (!frame->isMinimized()) {
        int width = FrameWidthTwips();
        // The QSP panel's share is taken off because the next load starts with the switch off.
        // Stored with it, the window would grow by QspPanelWidth at each load and switch-on.
        if (IsSerialKind() && checkQspTest->isChecked())
            width -= QspPanelWidth;
        // Clamped before narrowing: a width of 40000 twips is stored as 32767 instead of wrapping
        // to a negative number.
        windowWidth = static_cast<std::int16_t>(std::clamp(width, INT16_MIN, INT16_MAX));
        windowHeight = static_cast<std::int16_t>(std::clamp(FrameHeightTwips(), INT16_MIN, INT16_MAX));
    }
    // Cleared before anything else, so that code checking loaded during the steps below sees a
    // closed window.
    loaded = false;
    // The local copy keeps the link for all three calls, even if commLink changes while they run.
    if (classComm* link = commLink; link != nullptr) {
        link->DeRegisterForAll(this);
        link->DeRegisterForAllTcp(this, true);
        link->DeRegisterForAllUdp(this, true);
    }
    commLink = nullptr;
    DropDdeDstLink();
    ddeSource.Close();
    return true;
}

// ---- Keys and entry line ------------------------------------------------------------------------

void formHexText::Form_KeyDown(int& keyCode, int shift)
{
    // Reacts to F12 without modifiers, in EngineerMode only. Other keys pass with their code
    // unchanged.
    if (!EngineerMode || keyCode != KeyCodes::KeyF1 + 11 || shift != 0)
        return;
    std::string pattern;
    const int copies = DebugMode ? 512 : 1;
    pattern.reserve(static_cast<std::size_t>(copies) * 48);
    for (int k = 0; k < copies; ++k)
        pattern += TerminalText::TestPattern;
    // Moving to the end also clears the selection. Without it, insert would replace the selected
    // text, and the whole text is selected on entry. The box's maximum length still cuts off what
    // does not fit.
    textTxData->end(false);
    textTxData->insert(ToWidget(pattern));
    textTxData->setFocus(Qt::OtherFocusReason);
    keyCode = 0;
}

void formHexText::textTxData_KeyPress(int& keyAscii)
{
    if (keyAscii == KeyCodes::KeyReturn) {
        // The key is cleared before sending, so the code handed back to the box is 0 and not
        // Return.
        keyAscii = 0;
        SendTxData();
        return;
    }
    if (asciiMode)
        return;
    // In hex mode the rules may change the key, rewrite the whole text, or both. A rewrite goes
    // through SetEntryText and so passes the reshaping in textTxData_Change as well.
    const auto result = TerminalText::HexEntryKey(keyAscii, textTxData->Text(), textTxData->cursorPosition());
    keyAscii = result.keyAscii;
    if (result.edit)
        SetEntryText(result.edit->text, result.edit->caret);
}

void formHexText::SetEntryText(const std::string& text, std::int32_t caret)
{
    textTxData->SetText(text); // raises the change, whose rules may reshape the text
    textTxData->deselect();
    // The caret is limited to the present length, because the reshaping may have left the text
    // shorter than the caller expected.
    textTxData->setCursorPosition(std::min<int>(caret, static_cast<int>(textTxData->text().size())));
}

void formHexText::textTxData_Change()
{
    // inEntryRules stops the recursion: the SetText below raises this same change signal again,
    // and the nested call must leave at once. Text windows have no entry rules.
    if (asciiMode || inEntryRules)
        return;
    const std::string text = textTxData->Text();
    if (text.empty())
        return;
    const auto reshaped = TerminalText::HexEntryReshape(text, textTxData->cursorPosition());
    inEntryRules = true;
    if (reshaped.text != text)
        textTxData->SetText(reshaped.text);
    textTxData->deselect();
    textTxData->setCursorPosition(std::min<int>(reshaped.caret, static_cast<int>(textTxData->text().size())));
    inEntryRules = false;
}

// ---- Buttons --------------------------------------------------------------------------------------

void formHexText::buttonSend_Click()
{
    SendTxData();
}

void formHexText::buttonClearRx_Click()
{
    textRxedData->SetText("");
    // The line count restarts with the empty pane. The transmit side keeps a separate count.
    TerminalRxLineNumber = 0;
}

void formHexText::buttonClearTx_Click()
{
    textTxedData->SetText("");
    TerminalTxLineNumber = 0;
}

void formHexText::buttonClose_Click()
{
    Unload();
}

// ---- Test switches -------------------------------------------------------------------------------

void formHexText::checkQspTest_Click()
{
    // The two test modes exclude each other, and the one already on wins. setChecked raises
    // toggled and enters this handler once more, where the box is already off and the nested call
    // simply returns.
    if (checkSRecordTest->isChecked()) {
        checkQspTest->setChecked(false);
        return;
    }
    const bool on = checkQspTest->isChecked();
    // When the gate refuses, the method leaves before touching registrations, handshaking, panel
    // or width.
    if (commLink != nullptr && !LinkHoldGate::LineBoxMayChange(*checkQspTest, *commLink))
        return;
    if (commLink != nullptr) {
        // The old registration is removed before the new one is made, so the window does not
        // receive the same data both raw and as QSP packets.
        commLink->DeRegisterForAll(this);
        if (on) {
            commLink->RegisterForQspData(this, false);
            commLink->OverrideHandshaking(TxModeQsp, false, 0);
            commLink->OverrideSettings(commLink->qspBaudRate, false, 8, 1, "n");
        } else {
            commLink->RegisterForRawData(this, false);
            commLink->RestoreHandshaking();
            commLink->RestoreSettings(false);
        }
    }
    SetQspPanelShown(on);
    if (IsSerialKind()) {
        if (on) {
            // When the panel opens, the frame grows by its width and the minimum is raised
            // afterwards, so the panes keep their width.
            ResizeFrameTwips(FrameWidthTwips() + QspPanelWidth, FrameHeightTwips());
            sizerControl.minTrackWidth = SerialQspMinWidth;
            ApplySizer();
        } else {
            // When the panel closes, the minimum has to come down first. Otherwise Qt would hold
            // the frame at the larger QSP minimum and the panel's width would not be given back in
            // full.
            sizerControl.minTrackWidth = SerialMinWidth;
            ApplySizer();
            ResizeFrameTwips(FrameWidthTwips() - QspPanelWidth, FrameHeightTwips());
        }
    }
    Form_Resize();
}

void formHexText::checkSRecordTest_Click()
{
    // Mirror of the rule in checkQspTest_Click: while the QSP test is on, this switch turns itself
    // off again.
    if (checkQspTest->isChecked()) {
        checkSRecordTest->setChecked(false);
        return;
    }
    if (commLink == nullptr)
        return;
    if (!LinkHoldGate::LineBoxMayChange(*checkSRecordTest, *commLink))
        return;
    commLink->DeRegisterForAll(this);
    if (checkSRecordTest->isChecked()) {
        commLink->RegisterForSRecord(this, false);
        commLink->OverrideHandshaking(7, false, 0);
    } else {
        commLink->RegisterForRawData(this, false);
        commLink->RestoreHandshaking();
    }
}

// ---- Layout ------------------------------------------------------------------------------------------

void formHexText::resizeEvent(QResizeEvent* event)
{
    ToolWindow::resizeEvent(event);
    // Runs for each new size of the form, including those caused by ResizeFrameTwips, so callers
    // that only resize need no separate layout call.
    Guarded([this] { Form_Resize(); });
}

void formHexText::Form_Resize()
{
    if (Frame()->isMinimized())
        return;
    const int w = TerminalUi::Twips(width());
    const int h = TerminalUi::Twips(height());
    // The right-hand column is taken from the width of the panes. A socket window uses the socket
    // column whatever the QSP switch says.
    int column = 0;
    if (IsSocketKind())
        column = SocketColumnWidth;
    else if (checkQspTest->isChecked())
        column = QspPanelWidth;
    const int a = w - column;
    const int x = a + 75;

    // Everything is measured up from the bottom edge, and only the receive pane takes the spare
    // height. With h = 6000 twips it ends at 3255, the transmitted data runs from 3660 to 5160,
    // the entry line from 5235 to 5535, and the button bar from 5565 to 6000.
    Place(pictureButtons, 0, h - 435, w, 435);
    MoveTo(buttonClose, w - 1185, 45);
    buttonClose->resize(Px(1100), Px(345));
    Place(textRxedData, 0, 0, a, h - 2745);
    PlaceRow({{labelTxData, 0, h - 2550, 1000, 225},
              {checkQspTest, 1100, h - 2565, 1100, 255},
              {checkSRecordTest, 2300, h - 2565, 1400, 255},
              {checkDdeEnable, 3800, h - 2565, 900, 255}});
    Place(textTxedData, 0, h - 2340, a, 1500);
    Place(textTxData, 0, h - 765, a, 300);
    for (QWidget* control :
         {static_cast<QWidget*>(labelLocalAddr), static_cast<QWidget*>(textLocalAddr),
          static_cast<QWidget*>(labelLocalPort), static_cast<QWidget*>(textLocalPort),
          static_cast<QWidget*>(labelRemoteHost), static_cast<QWidget*>(textRemoteHost),
          static_cast<QWidget*>(labelRemotePort), static_cast<QWidget*>(textRemotePort),
          static_cast<QWidget*>(buttonTcpUdp)})
        control->move(Px(x), control->y());
    MoveTo(labelQspID, x, h - 2550);
    MoveTo(textQspID, x, h - 2340);
    MoveTo(labelQspPort, x, h - 1815);
    MoveTo(textQspPort, x, h - 1605);
    MoveTo(labelQspFunc, x, h - 1080);
    MoveTo(textQspFunc, x, h - 870);
}

bool formHexText::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: the base class decides the return value, so the field still gets
    // its own focus handling.
    if (watched == textLocalPort && event->type() == QEvent::FocusOut)
        Guarded([this] { textLocalPort_LostFocus(); });
    return ToolWindow::eventFilter(watched, event);
}
