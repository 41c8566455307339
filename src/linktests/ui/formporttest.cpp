/*
 * Lets an operator drive the RTS and DTR outputs of two serial links by hand and choose their
 * handshaking. The mode lists and check boxes hold the wanted state, and ApplyPortTestSettings
 * writes that state to both links. Continuous toggling instead runs one timer per line, whose
 * ticks flip a level remembered in the form and send it straight to the link. Check boxes report
 * changes made by code as well as by the operator, so the click handlers call each other again,
 * and the order of setChecked, start and stop matters. The random dots are a separate activity
 * with their own timer and an off-screen image that paintEvent copies to the window.
 */
#include "linktests/ui/formporttest.h"

#include "foundation/convert.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "link/ui/heldlinebox.h"
#include "linktests/ui/testwindowkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

using namespace LinkTestWindows;

namespace {

// Entry i carries the mode 2 * i + 1 as its item data, which is what ModeOf returns and what
// ModeEntryFor relies on when it halves a mode. A new entry must keep both directions in step. The
// list starts with nothing selected.
QComboBox* MakeModeList(QWidget& parent, const char* objectName)
{
    auto* list = new QComboBox(&parent);
    list->setObjectName(QString::fromLatin1(objectName));
    list->addItem("No HS", 1);
    list->addItem("RTS/CTS HS", 3);
    list->addItem("Flow Control HS", 5);
    list->addItem("QSP HS", 7);
    list->setCurrentIndex(-1);
    return list;
}

QCheckBox* MakeBox(QWidget& parent, const char* objectName, const char* caption)
{
    auto* box = new QCheckBox(QString::fromLatin1(caption), &parent);
    box->setObjectName(QString::fromLatin1(objectName));
    return box;
}

// The 1 ms interval is only a starting value: ToggleButton_Click sets the real one before it
// starts the timer.
QTimer* MakeToggleTimer(ToolWindow& window, const char* objectName)
{
    auto* timer = new QTimer(&window);
    timer->setObjectName(QString::fromLatin1(objectName));
    timer->setInterval(1);
    window.RegisterTimer(timer);
    return timer;
}

// With nothing selected the result is 0, a value that no entry of the list carries.
std::int32_t ModeOf(const QComboBox& list)
{
    const int index = list.currentIndex();
    return index < 0 ? 0 : list.itemData(index).toInt();
}

} // namespace

formPortTest::formPortTest()
{
    setObjectName("formPortTest");
    setWindowTitle("Port Test");

    framePrimaryPort = new QGroupBox("Primary Port", this);
    framePrimaryPort->setObjectName("framePrimaryPort");
    comboPrimaryTxMode = MakeModeList(*framePrimaryPort, "comboPrimaryTxMode");
    checkPrimaryRTS = MakeBox(*framePrimaryPort, "checkPrimaryRTS", "RTS Test");
    checkPrimaryDTR = MakeBox(*framePrimaryPort, "checkPrimaryDTR", "DTR Test");
    buttonTogglePrimaryRTS = MakeButton(*framePrimaryPort, "buttonTogglePrimaryRTS", "Toggle");
    buttonTogglePrimaryDTR = MakeButton(*framePrimaryPort, "buttonTogglePrimaryDTR", "Toggle");
    timerTogglePrimaryRTS = MakeToggleTimer(*this, "timerTogglePrimaryRTS");
    timerTogglePrimaryDTR = MakeToggleTimer(*this, "timerTogglePrimaryDTR");
    frameSecondaryPort = new QGroupBox("Secondary Port", this);
    frameSecondaryPort->setObjectName("frameSecondaryPort");
    comboSecondaryTxMode = MakeModeList(*frameSecondaryPort, "comboSecondaryTxMode");
    checkSecondaryRTS = MakeBox(*frameSecondaryPort, "checkSecondaryRTS", "RTS Test");
    checkSecondaryDTR = MakeBox(*frameSecondaryPort, "checkSecondaryDTR", "DTR Test");
    buttonToggleSecondaryRTS = MakeButton(*frameSecondaryPort, "buttonToggleSecondaryRTS", "Toggle");
    buttonToggleSecondaryDTR = MakeButton(*frameSecondaryPort, "buttonToggleSecondaryDTR", "Toggle");
    timerToggleSecondaryRTS = MakeToggleTimer(*this, "timerToggleSecondaryRTS");
    timerToggleSecondaryDTR = MakeToggleTimer(*this, "timerToggleSecondaryDTR");
    checkContinuousToggling = MakeBox(*this, "checkContinuousToggling", "Continuous Toggling");
    textToggleTime = new TextNum(this);
    textToggleTime->setObjectName("textToggleTime");
    textToggleTime->setNumtype(TextNum::TypeDecimal);
    textToggleTime->setNumformat("0.0000");
    // The limits in seconds match the 1 to 5000 ms range to which ToggleButton_Click clamps its
    // interval.
    textToggleTime->setNummin(0.001);
    textToggleTime->setNummax(5);
    textToggleTime->SetSteps(0.001, 0.01, 0.1, 1);
    panelTest = new Panel3D(this);
    panelTest->setObjectName("panelTest");
    buttonTest = MakeButton(*this, "buttonTest", "Test");
    timerDraw.setObjectName("timerDraw");
    timerDraw.setInterval(0);
    RegisterTimer(&timerDraw);

    // Both ports get the same grid from one loop, so the order of the widgets in the two tuples
    // must match the names in the binding.
    for (auto [frame, list, rts, dtr, toggleRts, toggleDtr] :
         {std::tuple{framePrimaryPort, comboPrimaryTxMode, checkPrimaryRTS, checkPrimaryDTR,
                     buttonTogglePrimaryRTS, buttonTogglePrimaryDTR},
          std::tuple{frameSecondaryPort, comboSecondaryTxMode, checkSecondaryRTS, checkSecondaryDTR,
                     buttonToggleSecondaryRTS, buttonToggleSecondaryDTR}}) {
        auto* grid = new QGridLayout(frame);
        AddRow(*grid, 0, MakeCaption(*frame, "Mo&de:"), list);
        grid->addWidget(rts, 1, 0);
        grid->addWidget(toggleRts, 1, 1);
        grid->addWidget(dtr, 2, 0);
        grid->addWidget(toggleDtr, 2, 1);
    }
    auto* ports = new QHBoxLayout;
    ports->addWidget(framePrimaryPort);
    ports->addWidget(frameSecondaryPort);
    auto* toggling = new QGridLayout;
    toggling->addWidget(checkContinuousToggling, 0, 0, 1, 2);
    AddRow(*toggling, 1, MakeCaption(*this, "Toggle Delay (s):"), textToggleTime);
    toggling->addWidget(panelTest, 2, 0, 1, 2);
    toggling->addWidget(buttonTest, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(ports);
    layout->addLayout(toggling);
    layout->addStretch();

    const std::initializer_list<Line> lines = {Line::PrimaryRts, Line::PrimaryDtr,
                                               Line::SecondaryRts, Line::SecondaryDtr};
    for (const Line line : lines) {
        // The toggled signal also fires when code calls setChecked with a new value, so
        // LineBox_Click runs for changes made by ToggleButton_Click and
        // checkContinuousToggling_Click too.
        connect(BoxOf(line), &QCheckBox::toggled, this, [this, line] { LineBox_Click(line); });
        connect(TimerOf(line), &QTimer::timeout, this, [this, line] { ToggleTimer_Timer(line); });
    }
    connect(buttonTogglePrimaryRTS, &QPushButton::clicked, this,
            [this] { ToggleButton_Click(Line::PrimaryRts); });
    connect(buttonTogglePrimaryDTR, &QPushButton::clicked, this,
            [this] { ToggleButton_Click(Line::PrimaryDtr); });
    connect(buttonToggleSecondaryRTS, &QPushButton::clicked, this,
            [this] { ToggleButton_Click(Line::SecondaryRts); });
    connect(buttonToggleSecondaryDTR, &QPushButton::clicked, this,
            [this] { ToggleButton_Click(Line::SecondaryDtr); });
    // Picking a mode applies the settings without force, which spares RTS when the chosen mode is
    // 5.
    for (QComboBox* list : {comboPrimaryTxMode, comboSecondaryTxMode})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { ApplyPortTestSettings(false); });
    connect(checkContinuousToggling, &QCheckBox::toggled, this, [this] { checkContinuousToggling_Click(); });
    connect(buttonTest, &QPushButton::clicked, this, [this] { buttonTest_Click(); });
    connect(&timerDraw, &QTimer::timeout, this, [this] { DrawDot(); });
}

// The window leaves every list of both links by itself when it goes (CommSubscriber).
formPortTest::~formPortTest() = default;

// ---- Lines -------------------------------------------------------------------------------------

QCheckBox* formPortTest::BoxOf(Line line) const
{
    switch (line) {
    case Line::PrimaryRts:
        return checkPrimaryRTS;
    case Line::PrimaryDtr:
        return checkPrimaryDTR;
    case Line::SecondaryRts:
        return checkSecondaryRTS;
    case Line::SecondaryDtr:
        break;
    }
    // The last enumerator leaves the switch by break so that the function ends in a return on
    // every path; a new Line value without its own case would land here as well.
    return checkSecondaryDTR;
}

QTimer* formPortTest::TimerOf(Line line) const
{
    switch (line) {
    case Line::PrimaryRts:
        return timerTogglePrimaryRTS;
    case Line::PrimaryDtr:
        return timerTogglePrimaryDTR;
    case Line::SecondaryRts:
        return timerToggleSecondaryRTS;
    case Line::SecondaryDtr:
        break;
    }
    return timerToggleSecondaryDTR;
}

bool& formPortTest::LevelOf(Line line)
{
    switch (line) {
    case Line::PrimaryRts:
        return primaryRtsLevel;
    case Line::PrimaryDtr:
        return primaryDtrLevel;
    case Line::SecondaryRts:
        return secondaryRtsLevel;
    case Line::SecondaryDtr:
        break;
    }
    return secondaryDtrLevel;
}

// The link is asked for on every call and no reference is kept in the form, so each use works with
// whatever ComGen returns at that moment.
classComm& formPortTest::LinkOf(Line line)
{
    return line == Line::PrimaryRts || line == Line::PrimaryDtr ? ComGen::PrimaryComm()
                                                                : ComGen::SecondaryComm();
}

void formPortTest::DriveLine(Line line, bool on)
{
    if (IsRts(line))
        LinkOf(line).SetRtsSignal(on);
    else
        LinkOf(line).SetDtrSignal(on);
}

int formPortTest::ModeEntryFor(std::int32_t configuredMode)
{
    // Modes outside 0 to 8 take the first entry, so the result is always 0 to 3 and never -1.
    // Halving pairs the modes: 0 and 1 give entry 0, 2 and 3 give 1, 4 and 5 give 2, 6 and 7 give
    // 3. Without the limit of 3, mode 8 would give 4, past the end of the list.
    if (configuredMode > 8 || configuredMode < 0)
        configuredMode = 0;
    // Mode 8 (QSP) has no entry of its own: it takes the QSP entry.
    return std::min(configuredMode / 2, 3);
}

// ---- Load, activation, unload -------------------------------------------------------------------

void formPortTest::Form_Load()
{
    {
        // The controls as designed.
        std::vector<QSignalBlocker> quiet;
        // The blockers live in the vector until the inner scope ends, so resetting the controls
        // doesn't reach ApplyPortTestSettings or LineBox_Click. Growing the vector moves the
        // blockers, which keeps the signals blocked.
        for (QObject* control : std::initializer_list<QObject*>{
                 comboPrimaryTxMode, comboSecondaryTxMode, checkPrimaryRTS, checkPrimaryDTR,
                 checkSecondaryRTS, checkSecondaryDTR, checkContinuousToggling})
            quiet.emplace_back(control);
        comboPrimaryTxMode->setCurrentIndex(-1);
        comboSecondaryTxMode->setCurrentIndex(-1);
        for (QCheckBox* box : {checkPrimaryRTS, checkPrimaryDTR, checkSecondaryRTS, checkSecondaryDTR,
                               checkContinuousToggling})
            box->setChecked(false);
    }
    textToggleTime->SetValue(0.25);
    drawing_ = QImage();
    update();

    for (auto [link, list, rts, dtr] :
         {std::tuple{&ComGen::PrimaryComm(), comboPrimaryTxMode, checkPrimaryRTS, checkPrimaryDTR},
          std::tuple{&ComGen::SecondaryComm(), comboSecondaryTxMode, checkSecondaryRTS,
                     checkSecondaryDTR}}) {
        list->setCurrentIndex(ModeEntryFor(link->txModeValue));
        if (link->GetRTS())
            rts->setChecked(true);
        if (link->GetDTR())
            dtr->setChecked(true);
    }
    // Form_Unload stops the drawing timer, so the flag has to be cleared here or the next Test
    // click would change the colour without starting the dots again.
    drawingStarted = false;
    // Both registrations are undone by DeRegisterForAll in Form_Unload; keep the two in step.
    ComGen::PrimaryComm().RegisterForRawData(this, false);
    ComGen::SecondaryComm().RegisterForRawData(this, false);
}

void formPortTest::Form_Activate()
{
    // An activation that comes while the window isn't loaded must not write the state of the
    // controls to the links.
    if (loaded)
        ApplyPortTestSettings(true);
}

bool formPortTest::Form_Unload()
{
    timerDraw.stop();
    ComGen::PrimaryComm().DeRegisterForAll(this);
    ComGen::SecondaryComm().DeRegisterForAll(this);
    return true;
}

// Writes mode, RTS and DTR to both links, even if only one list or box has changed. With force,
// RTS is written in every mode; the activation and the line boxes use that.
void formPortTest::ApplyPortTestSettings(bool force)
{
    for (auto [link, list, rts, dtr] :
         {std::tuple{&ComGen::PrimaryComm(), comboPrimaryTxMode, checkPrimaryRTS, checkPrimaryDTR},
          std::tuple{&ComGen::SecondaryComm(), comboSecondaryTxMode, checkSecondaryRTS,
                     checkSecondaryDTR}}) {
        const std::int32_t mode = ModeOf(*list);
        const bool rtsOn = rts->isChecked();
        const bool dtrOn = dtr->isChecked();
        link->OverrideHandshaking(mode, false, 0);
        // Picking Flow Control HS (mode 5) from a list leaves RTS as it stands after
        // OverrideHandshaking instead of setting it from the box. DTR has no such exception.
        if (force || mode != 5)
            link->SetRtsSignal(rtsOn);
        link->SetDtrSignal(dtrOn);
    }
}

void formPortTest::LineBox_Click(Line line)
{
    classComm& link = LinkOf(line);
    // The gate gets the box, the link and the line's present level. When it refuses, nothing is
    // applied and no timer is started or stopped.
    if (!LinkHoldGate::LineBoxMayChange(*BoxOf(line), link, IsRts(line) ? link.GetRTS() : link.GetDTR()))
        return;
    // With continuous toggling on, a box acts as the start and stop switch of its line's timer;
    // otherwise its new state goes out with the rest of the settings.
    if (checkContinuousToggling->isChecked())
        ToggleButton_Click(line);
    else
        ApplyPortTestSettings(true);
}

// Pulses the line once, or starts or stops its timer when continuous toggling is on. In the
// continuous case changing the box can re-enter this method through LineBox_Click before the outer
// call goes on.
void formPortTest::ToggleButton_Click(Line line)
{
    const float delay = Convert::ToSingle(textToggleTime->Value());
    QTimer* timer = TimerOf(line);
    if (checkContinuousToggling->isChecked()) {
        if (timer->isActive()) {
            // The box must be cleared while the timer is still active. The nested call then also
            // takes the stopping branch, where setChecked changes nothing, and the outer call
            // merely repeats the stop. Were the timer stopped first, the nested call would find it
            // idle, tick the box and start it again.
            BoxOf(line)->setChecked(false);
            timer->stop();
            DriveLine(line, false);
        } else {
            // The same rule in reverse: the box is ticked before the timer starts, because a
            // nested call that found it active would stop it. The nested call starts the timer and
            // the outer one restarts it with the same interval.
            BoxOf(line)->setChecked(true);
            // A delay of 0.25 s gives an interval of 250 ms. If the conversion fails the interval
            // is 1 ms, and the clamp keeps the result within 1 to 5000 ms.
            const int interval = Convert::CLng(static_cast<double>(delay) * 1000.0).value_or(1);
            timer->setInterval(std::clamp(interval, 1, 5000));
            timer->start();
        }
        return;
    }
    // The single pulse is left to the link, which gets the delay as entered, not in milliseconds;
    // neither the box nor the line's timer is touched.
    if (IsRts(line))
        LinkOf(line).ToggleRtsSignal(delay);
    else
        LinkOf(line).ToggleDtrSignal(delay);
}

void formPortTest::ToggleTimer_Timer(Line line)
{
    // The level is flipped in the form, not read back from the link. One tick is half a cycle, so
    // a delay of 0.25 s gives a full on and off cycle of about 0.5 s.
    bool& level = LevelOf(line);
    level = !level;
    DriveLine(line, level);
    AdvanceTestPanel();
}

// The step is shared by all four line timers, so the bar moves faster when several lines toggle.
// It runs from 0 to 100 and then starts again at 0, since (100 + 1) % 101 is 0.
void formPortTest::AdvanceTestPanel()
{
    panelTest->SetFloodPercent(panelStep);
    panelStep = static_cast<std::int16_t>((panelStep + 1) % 101);
}

void formPortTest::checkContinuousToggling_Click()
{
    // Turning the option on starts nothing by itself; a line begins to toggle at its own box or
    // button.
    if (checkContinuousToggling->isChecked())
        return;
    for (const Line line : {Line::PrimaryDtr, Line::PrimaryRts, Line::SecondaryDtr, Line::SecondaryRts}) {
        QTimer* timer = TimerOf(line);
        if (!timer->isActive())
            continue;
        // The option is already off here, so a box that changes leads LineBox_Click to
        // ApplyPortTestSettings and not back to ToggleButton_Click.
        BoxOf(line)->setChecked(false);
        timer->stop();
        // Drives the line low directly, because a box that was already clear emits no signal and a
        // tick may have left the line high.
        DriveLine(line, false);
    }
}

// ---- Drawing ---------------------------------------------------------------------------------------

QColor formPortTest::PaletteColor(int index)
{
    static const QColor palette[16] = {
        QColor(0, 0, 0),       QColor(0, 0, 128),     QColor(0, 128, 0),   QColor(0, 128, 128),
        QColor(128, 0, 0),     QColor(128, 0, 128),   QColor(128, 128, 0), QColor(192, 192, 192),
        QColor(128, 128, 128), QColor(0, 0, 255),     QColor(0, 255, 0),   QColor(0, 255, 255),
        QColor(255, 0, 0),     QColor(255, 0, 255),   QColor(255, 255, 0), QColor(255, 255, 255)};
    // An index outside the table takes the nearest end: -1 gives black and 20 gives white.
    return palette[std::clamp(index, 0, 15)];
}

void formPortTest::buttonTest_Click()
{
    // The index moves on before it is used, so the first click after starting from 0 draws with
    // entry 1; after 15 it returns to 0. Form_Load doesn't reset it, so reopening the window
    // carries on with the next colour.
    colorIndex = static_cast<std::int16_t>(colorIndex >= 15 ? 0 : colorIndex + 1);
    drawColor_ = PaletteColor(colorIndex);
    // While the dots are running, a click only changes the colour of those still to come.
    if (drawingStarted)
        return;
    drawingStarted = true;
    // The dots are drawn one per pass of the event loop for as long as the window is loaded.
    timerDraw.start();
}

void formPortTest::DrawDot()
{
    if (!loaded) {
        timerDraw.stop();
        return;
    }
    // A null image has size 0 x 0, so the first dot creates the picture here too. After a resize
    // the old dots are copied to the top left corner: a larger window gains transparent space, a
    // smaller one loses what lies outside it.
    if (drawing_.size() != size()) {
        QImage resized(size(), QImage::Format_ARGB32_Premultiplied);
        resized.fill(Qt::transparent);
        if (!drawing_.isNull()) {
            QPainter copy(&resized);
            copy.drawImage(0, 0, drawing_);
        }
        drawing_ = resized;
    }
    // A window without width or height leaves a null image, in which no pixel can be set.
    if (drawing_.isNull() || drawing_.width() <= 0 || drawing_.height() <= 0)
        return;
    auto* random = QRandomGenerator::global();
    // generateDouble gives values from 0 up to but not including 1, so a width of 300 yields 0 to
    // 299; the clamp below only guards the edge.
    const int x = static_cast<int>(std::floor(random->generateDouble() * drawing_.width()));
    const int y = static_cast<int>(std::floor(random->generateDouble() * drawing_.height()));
    drawing_.setPixelColor(std::clamp(x, 0, drawing_.width() - 1),
                           std::clamp(y, 0, drawing_.height() - 1), drawColor_);
    // Only the new pixel is marked for repainting, which keeps a pass cheap although paintEvent
    // draws the whole image.
    update(x, y, 1, 1);
}

void formPortTest::paintEvent(QPaintEvent* event)
{
    // The base class paints first so that the dots lie on top of the window's background.
    ToolWindow::paintEvent(event);
    if (drawing_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, drawing_);
}
