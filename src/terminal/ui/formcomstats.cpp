/*
 * Shows the live state of the Primary and Secondary links in two frames built alike. The
 * constructor creates the widgets and connects them, Form_Load resets what the window remembers
 * and starts the polling timer, and each tick then reads both link objects and rewrites captions,
 * counters and signal boxes. The window keeps no statistics itself; it holds only the port numbers
 * last shown and the base caption. The signal boxes are displays: a click on one is undone by
 * reading the link again.
 */
#include "terminal/ui/formcomstats.h"

#include "foundation/modes.h"
#include "link/classcomm.h"
#include "terminal/ui/terminalcontrols.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

using TerminalUi::Guarded;

namespace {

// Builds object names from up to three parts. The link word is not always in the middle: labels
// give "labelPrimaryBaudRate", while the signal boxes pass the signal second and give
// "checkDcdPrimary".
QString Named(const char* before, const char* linkWord, const char* after = "")
{
    return QString::fromLatin1(before) + QString::fromLatin1(linkWord) + QString::fromLatin1(after);
}

QLabel* MakeValue(QWidget* parent, const QString& name, const char* tip)
{
    // Starts at "0", the same text ShowValues writes for a closed link, so the window looks right
    // before the first tick. The parent widget owns the label.
    auto* label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(name);
    if (tip != nullptr)
        label->setToolTip(QString::fromLatin1(tip));
    return label;
}

std::string LinkText(const classComm& link)
{
    // The working settings are asked, not the configured ones. The IP port is tested first and
    // wins if both flags are set; with neither set the link counts as a Com port.
    if (link.GetWorkingTcpUseIpPort())
        return "IP";
    if (link.GetWorkingTcpUseZovaPort())
        return "Zova";
    return "Com";
}

void SetTicked(QCheckBox* box, bool ticked)
{
    const QSignalBlocker block(box); // the box's click would only set the same value again
    box->setChecked(ticked);
}

} // namespace

formComStats::formComStats()
{
    setObjectName(QStringLiteral("formComStats"));
    setWindowTitle(QString::fromLatin1(baseCaption.c_str()));
    auto* layout = new QVBoxLayout(this);
    auto* frames = new QHBoxLayout();
    layout->addLayout(frames);
    // BuildFrame creates the group boxes and everything in them, so it has to run before the
    // frames are added to the layout, given tool tips or connected below.
    BuildFrame(primary, "Primary", "Primary Port - Com1");
    BuildFrame(secondary, "Secondary", "Secondary Port - Com2");
    frames->addWidget(primary.framePort);
    frames->addWidget(secondary.framePort);
    primary.buttonClear->setToolTip(QStringLiteral("Clear the Statistics for Primary Port"));
    secondary.buttonClear->setToolTip(QStringLiteral("Clear the Statistics for Secondary Port"));

    buttonClose = new QPushButton(QStringLiteral("&Close"), this);
    buttonClose->setObjectName(QStringLiteral("buttonClose"));
    buttonClose->setToolTip(QStringLiteral("Close the Window"));
    layout->addWidget(buttonClose, 0, Qt::AlignRight);

    timerPolling = new QTimer(this);
    timerPolling->setObjectName(QStringLiteral("timerPolling"));
    timerPolling->setInterval(PollingIntervalMs);
    RegisterTimer(timerPolling);

    // The timer is only connected here; it starts in Form_Load, so no polling happens before the
    // window is loaded.
    connect(timerPolling, &QTimer::timeout, this, [this] { Guarded([this] { timerPolling_Timer(); }); });
    connect(primary.buttonClear, &QPushButton::clicked, this,
            [this] { Guarded([this] { buttonClearPrimary_Click(); }); });
    connect(secondary.buttonClear, &QPushButton::clicked, this,
            [this] { Guarded([this] { buttonClearSecondary_Click(); }); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { Guarded([this] { buttonClose_Click(); }); });
    for (LinkFrame* frame : {&primary, &secondary})
        for (QCheckBox* box : {frame->checkDcd, frame->checkDsr, frame->checkCts, frame->checkRts, frame->checkDtr})
            connect(box, &QCheckBox::clicked, this, [this, box] { Guarded([&] { checkSignal_Click(box); }); });
}

formComStats::~formComStats() = default;

void formComStats::BuildFrame(LinkFrame& frame, const char* linkWord, const char* caption)
{
    frame.framePort = new QGroupBox(QString::fromLatin1(caption), this);
    frame.framePort->setObjectName(Named("frame", linkWord, "Port"));
    auto* grid = new QGridLayout(frame.framePort);
    frame.labelBaudRate = MakeValue(frame.framePort, Named("label", linkWord, "BaudRate"), nullptr);
    frame.labelBytesTxed = MakeValue(frame.framePort, Named("label", linkWord, "BytesTxed"),
                                     "Total Number of Bytes Transmitted");
    frame.labelBytesRxed = MakeValue(frame.framePort, Named("label", linkWord, "BytesRxed"),
                                     "Total Number of Bytes Recieved");
    frame.labelFramingErrors = MakeValue(frame.framePort, Named("label", linkWord, "FramingErrors"),
                                         "Total Number of Framing Errors");
    frame.labelDribbleBytes = MakeValue(frame.framePort, Named("label", linkWord, "DribbleBytes"),
                                        "Total Number of Dribble Bits");
    // Unlike the other descriptions this one is kept in the frame, because Form_Load shows or
    // hides it together with its value.
    frame.labelDribbleBytesDescription = new QLabel(QStringLiteral("Dribble Bytes:"), frame.framePort);
    frame.labelDribbleBytesDescription->setObjectName(Named("label", linkWord, "DribbleBytesDescription"));
    const std::array<std::pair<const char*, QLabel*>, 4> rows{{{"Baud Rate:", frame.labelBaudRate},
                                                               {"Bytes Tx'ed:", frame.labelBytesTxed},
                                                               {"Bytes Rx'ed:", frame.labelBytesRxed},
                                                               {"Framing Errors:", frame.labelFramingErrors}}};
    // The running row places everything in the grid: the four values take rows 0 to 3, the dribble
    // count row 4, the signal boxes row 5 and the clear button row 6. A new entry in the list
    // moves the rest down by itself.
    int row = 0;
    for (const auto& [text, value] : rows) {
        auto* label = new QLabel(QString::fromLatin1(text), frame.framePort);
        label->setObjectName(Named("label", linkWord) + QStringLiteral("_%1").arg(row));
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    grid->addWidget(frame.labelDribbleBytesDescription, row, 0);
    grid->addWidget(frame.labelDribbleBytes, row, 1);
    ++row;

    const auto makeBox = [&](const char* signal, const char* text, const char* tip) {
        auto* box = new QCheckBox(QString::fromLatin1(text), frame.framePort);
        box->setObjectName(Named("check", signal, linkWord));
        box->setToolTip(QString::fromLatin1(tip));
        return box;
    };
    frame.checkDcd = makeBox("Dcd", "DCD", "Data Carrier Detect Status");
    frame.checkDsr = makeBox("Dsr", "DSR", "Data Set Ready Status");
    frame.checkCts = makeBox("Cts", "CTS", "Clear To Send Status");
    frame.checkRts = makeBox("Rts", "RTS", "Request To Send Status");
    frame.checkDtr = makeBox("Dtr", "DTR", "Data Terminal Ready Status");
    auto* signalRow = new QHBoxLayout();
    for (QCheckBox* box : {frame.checkDcd, frame.checkDsr, frame.checkCts, frame.checkRts, frame.checkDtr})
        signalRow->addWidget(box);
    // The boxes sit in a layout of their own that spans both columns, so their widths do not
    // disturb the columns of descriptions and values.
    grid->addLayout(signalRow, row++, 0, 1, 2);

    frame.buttonClear = new QPushButton(QStringLiteral("C&lear Stats"), frame.framePort);
    frame.buttonClear->setObjectName(Named("buttonClear", linkWord));
    grid->addWidget(frame.buttonClear, row, 0, 1, 2);
}

void formComStats::Form_Load()
{
    setWindowTitle(QStringLiteral("Port Statistics")); // the design caption
    // Zero makes the first tick write the frame caption of any link whose port number is not 0,
    // even if the same number was shown before the window was last closed.
    shownPrimaryPort = 0;
    shownSecondaryPort = 0;
    // Taken after the design caption is set, so that a peer address left in the title by an
    // earlier polling run does not become part of the base.
    baseCaption = TerminalUi::FromWidget(windowTitle());
    for (LinkFrame* frame : {&primary, &secondary}) {
        frame->labelDribbleBytes->setVisible(EngineerMode);
        frame->labelDribbleBytesDescription->setVisible(EngineerMode);
    }
    timerPolling->start();
}

void formComStats::ShowFrameCaption(LinkFrame& frame, classComm& link, const char* prefix,
                                    std::int16_t& shownPort)
{
    // Only the port number decides whether the title is written. The word from LinkText is read at
    // that moment and stays until the number changes; a link on port 3 gives for example "Primary
    // Port - Com3".
    if (link.portNumber == shownPort)
        return;
    frame.framePort->setTitle(TerminalUi::ToWidget(prefix + LinkText(link) + std::to_string(link.portNumber)));
    shownPort = link.portNumber;
}

void formComStats::ShowCounters(LinkFrame& frame, classComm& link)
{
    frame.labelBytesTxed->setText(QString::number(link.GetTxBytes()));
    frame.labelBytesRxed->setText(QString::number(link.GetRxBytes()));
    frame.labelFramingErrors->setText(QString::number(link.GetFramingErrors()));
    frame.labelDribbleBytes->setText(QString::number(link.GetDribbleBytes()));
}

void formComStats::ShowValues(LinkFrame& frame, classComm& link, bool restoreCaption)
{
    // An open link enables the frame and fills it from the link. A closed one has its values set
    // to zero and its boxes cleared, and the whole frame is disabled, which also disables the
    // clear button inside it.
    if (link.GetCommPortOpen()) {
        frame.framePort->setEnabled(true);
        frame.labelBaudRate->setText(QString::number(link.GetWorkingBaudRate()));
        SetTicked(frame.checkRts, link.GetRTS());
        SetTicked(frame.checkDtr, link.GetDTR());
        SetTicked(frame.checkCts, link.GetCTS());
        SetTicked(frame.checkDsr, link.GetDSR());
        SetTicked(frame.checkDcd, link.GetDCD());
        ShowCounters(frame, link);
        return;
    }
    // Only the call for the Primary link passes true, since only that link's peer address is ever
    // added to the window title. A closed Secondary link must not wipe it.
    if (restoreCaption)
        setWindowTitle(TerminalUi::ToWidget(baseCaption));
    frame.labelBaudRate->setText(QStringLiteral("0"));
    for (QCheckBox* box : {frame.checkRts, frame.checkDtr, frame.checkCts, frame.checkDsr, frame.checkDcd})
        SetTicked(box, false);
    for (QLabel* label : {frame.labelBytesTxed, frame.labelBytesRxed, frame.labelFramingErrors, frame.labelDribbleBytes})
        label->setText(QStringLiteral("0"));
    frame.framePort->setEnabled(false);
}

void formComStats::timerPolling_Timer()
{
    // A tick that arrives while the window is not loaded must neither read the links nor touch the
    // widgets.
    if (!loaded)
        return;
    classComm& primaryLink = ComGen::PrimaryComm();
    classComm& secondaryLink = ComGen::SecondaryComm();
    // Only the engineering mode shows the peer, and only while the Primary link works over the IP
    // or Zova port with TCP connected. The title is built from baseCaption each time, so addresses
    // do not pile up from tick to tick.
    if (EngineerMode && (primaryLink.GetWorkingTcpUseIpPort() || primaryLink.GetWorkingTcpUseZovaPort())
        && primaryLink.GetTcpConnected()) {
        std::string peer = primaryLink.GetTcpPeerAddr();
        if (peer == MarkedPeerAddress)
            peer += "!";
        setWindowTitle(TerminalUi::ToWidget(baseCaption + " - " + peer));
    }
    ShowFrameCaption(primary, primaryLink, "Primary Port - ", shownPrimaryPort);
    ShowFrameCaption(secondary, secondaryLink, "Secondary Port - ", shownSecondaryPort);
    // Runs after the peer title above, so that for a closed Primary link the restored base caption
    // is what remains.
    ShowValues(primary, primaryLink, true);
    ShowValues(secondary, secondaryLink, false);
}

void formComStats::ClearStats(LinkFrame& frame, classComm& link)
{
    // The counters are redrawn at once instead of at the next tick, but only if the link reports
    // that it cleared them; otherwise the old numbers stay. They are read back from the link, so
    // bytes counted since the clear already show.
    if (link.ClearCommStats())
        ShowCounters(frame, link);
}

void formComStats::buttonClearPrimary_Click()
{
    ClearStats(primary, ComGen::PrimaryComm());
}

void formComStats::buttonClearSecondary_Click()
{
    ClearStats(secondary, ComGen::SecondaryComm());
}

void formComStats::buttonClose_Click()
{
    Unload();
}

bool formComStats::SignalOf(const QCheckBox* box, bool& known)
{
    // Assumes the box will be found; only running through both frames without a match sets known
    // to false. The caller needs this because a false result alone can also mean a signal that is
    // off.
    known = true;
    for (auto [frame, link] : {std::pair<LinkFrame*, classComm*>{&primary, &ComGen::PrimaryComm()},
                               std::pair<LinkFrame*, classComm*>{&secondary, &ComGen::SecondaryComm()}}) {
        // A closed link is not asked for its signals: its boxes count as off, matching what
        // ShowValues shows. The test covers only this frame's boxes, so a closed Primary link does
        // not hide the Secondary one's signals.
        if (!link->GetCommPortOpen() && (box == frame->checkDcd || box == frame->checkDsr || box == frame->checkCts
                                         || box == frame->checkRts || box == frame->checkDtr))
            return false;
        if (box == frame->checkDcd)
            return link->GetDCD();
        if (box == frame->checkDsr)
            return link->GetDSR();
        if (box == frame->checkCts)
            return link->GetCTS();
        if (box == frame->checkRts)
            return link->GetRTS();
        if (box == frame->checkDtr)
            return link->GetDTR();
    }
    known = false;
    return false;
}

void formComStats::checkSignal_Click(QCheckBox* box)
{
    bool known = false;
    // Qt has already toggled the box when the click is reported, so the real state is read from
    // the link and written back. A box that belongs to neither frame is left as it is.
    const bool ticked = SignalOf(box, known);
    if (known)
        SetTicked(box, ticked);
}
