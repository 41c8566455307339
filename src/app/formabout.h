// The about box: the program's identity from its version information. Ctrl+Alt with the key
// code 0xF1 opens the radio specifications editor, which no menu reaches.
#pragma once

#include "app/modalform.h"
#include "app/versionlabels.h"


#include <functional>
#include <string>

class QFrame;
class QLabel;
class QPushButton;

class formAbout final : public ModalForm<formAbout> {
    Q_OBJECT

public:
    // The hidden key: code &HF1 (the Katakana key, which few keyboards have) or the letter R,
    // with the shift state Ctrl 2 + Alt 4.
    static constexpr int RadSpecsKeyCode = 0xF1;
    static constexpr int RadSpecsLetter = 'R';
    static constexpr int RadSpecsShift = 6;

    explicit formAbout(QWidget* parent = nullptr);
    ~formAbout() override;


    void Form_Load() override;
    void Form_Unload() override;
    // keyCode as KeyCodes gives it (by reference: 0 consumes the key); shift = Shift 1 +
    // Ctrl 2 + Alt 4. Sees every key before the focused control does.
    void Form_KeyDown(int& keyCode, int shift);
    void buttonOK_Click();

    // Opens the radio specifications editor modally; tests replace it.
    std::function<void()> showRadSpecs;

    QFrame* Frame1 = nullptr;
    QLabel* Image1 = nullptr;
    VersionLabels labels;
    QPushButton* buttonOK = nullptr;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
