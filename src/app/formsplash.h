// The splash screen: shown modally once, on the main window's first activation. It closes by
// itself after 3000 ms, on a click anywhere on it, or on a key pressed without Shift, Ctrl or
// Alt.
#pragma once

#include "app/versionlabels.h"

#include <QDialog>

#include <string>

class QFrame;
class QLabel;
class QTimer;

class formSplash final : public QDialog {
    Q_OBJECT

public:
    static constexpr int SplashInterval = 3000;

    explicit formSplash(QWidget* parent = nullptr);
    ~formSplash() override;

    // The one splash window of the run (created on first use) and its release.
    static formSplash& Instance();
    static void DestroyInstance();

    // Loads the window and shows it modally; returns when it has unloaded.
    void ShowModal();

    // The window keeps no settings.
    void RestoreFormParameters(const std::string&, const std::string&) {}
    void SaveFormParameters(const std::string&, const std::string&) {}

    // Events.
    void Form_Load();
    void Form_Unload();
    // A click on the window, its frame, its picture or one of its labels.
    void Form_Click();
    // keyCode as KeyCodes gives it; shift = Shift 1 + Ctrl 2 + Alt 4.
    void Form_KeyDown(int& keyCode, int shift);
    void timerSplash_Timer();

    bool loaded = false;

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
