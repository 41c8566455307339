// The splash screen: shown modally once, on the main window's first activation. It closes by
// itself after 3000 ms, on a click anywhere on it, or on a key pressed without Shift, Ctrl or
// Alt.
#pragma once

#include "app/modalform.h"
#include "app/versionlabels.h"


#include <string>

class QFrame;
class QLabel;
class QTimer;

class formSplash final : public ModalForm<formSplash> {
    Q_OBJECT

public:
    static constexpr int SplashInterval = 3000;

    explicit formSplash(QWidget* parent = nullptr);
    ~formSplash() override;


    // Events.
    void Form_Load() override;
    void Form_Unload() override;
    // A click on the window, its frame, its picture or one of its labels.
    void Form_Click();
    // keyCode as KeyCodes gives it; shift = Shift 1 + Ctrl 2 + Alt 4.
    void Form_KeyDown(int& keyCode, int shift);
    void timerSplash_Timer();

    QFrame* frameSplash = nullptr;
    QLabel* imageSplash = nullptr;
    VersionLabels labels;
    QTimer* timerSplash = nullptr;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Unloads the window, which ends its modal display.
    void Unload();
};
