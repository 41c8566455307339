// The engineering "Port Test" window: for each serial link it chooses the transmit mode whose
// handshaking is in force, drives RTS and DTR, pulses either line once for a set delay or
// toggles it continuously; a flood bar moves on every continuous toggle and "Test" draws
// random dots on the window.
#pragma once

#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/swapports.h"

#include <QImage>
#include <QTimer>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class Panel3D;
class TextNum;
class classComm;

class formPortTest final : public ToolWindow,
                           public CommSubscriber,
                           public ComGen::LinkCheckingWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Eng Test Window";

    // One line of one link.
    enum class Line { PrimaryRts, PrimaryDtr, SecondaryRts, SecondaryDtr };

    formPortTest();
    ~formPortTest() override;

    QGroupBox* framePrimaryPort = nullptr;
    QComboBox* comboPrimaryTxMode = nullptr;
    QCheckBox* checkPrimaryRTS = nullptr;
    QCheckBox* checkPrimaryDTR = nullptr;
    QPushButton* buttonTogglePrimaryRTS = nullptr;
    QPushButton* buttonTogglePrimaryDTR = nullptr;
    QTimer* timerTogglePrimaryRTS = nullptr;
    QTimer* timerTogglePrimaryDTR = nullptr;
    QGroupBox* frameSecondaryPort = nullptr;
    QComboBox* comboSecondaryTxMode = nullptr;
    QCheckBox* checkSecondaryRTS = nullptr;
    QCheckBox* checkSecondaryDTR = nullptr;
    QPushButton* buttonToggleSecondaryRTS = nullptr;
    QPushButton* buttonToggleSecondaryDTR = nullptr;
    QTimer* timerToggleSecondaryRTS = nullptr;
    QTimer* timerToggleSecondaryDTR = nullptr;
    QCheckBox* checkContinuousToggling = nullptr;
    TextNum* textToggleTime = nullptr;
    Panel3D* panelTest = nullptr;
    QPushButton* buttonTest = nullptr;

    // Kept for the whole run, across closing and reopening the window.
    bool drawingStarted = false;
    std::int16_t panelStep = 0;
    std::int16_t colorIndex = 0;
    bool primaryDtrLevel = false;
    bool primaryRtsLevel = false;
    bool secondaryDtrLevel = false;
    bool secondaryRtsLevel = false;

    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;

    void ApplyPortTestSettings(bool force);
    void AdvanceTestPanel();
    // The box of a line changed (by the operator or by the window).
    void LineBox_Click(Line line);
    void ToggleButton_Click(Line line);
    void ToggleTimer_Timer(Line line);
    void checkContinuousToggling_Click();
    void buttonTest_Click();
    // One pass of the drawing: a dot in the drawing colour at a random place.
    void DrawDot();
    // The transmit mode of a mode list's entry for a configured mode (-1: no entry).
    static int ModeEntryFor(std::int32_t configuredMode);
    // The colour of a palette number 0 .. 15.
    static QColor PaletteColor(int index);
    // The dots drawn so far.
    const QImage& Drawing() const { return drawing_; }
    QTimer timerDraw;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCheckBox* BoxOf(Line line) const;
    QTimer* TimerOf(Line line) const;
    bool& LevelOf(Line line);
    static classComm& LinkOf(Line line);
    static bool IsRts(Line line) { return line == Line::PrimaryRts || line == Line::SecondaryRts; }
    static void DriveLine(Line line, bool on);

    QImage drawing_;
    QColor drawColor_;
};
