// "Test LEDs": lights the modem's four two-colour LEDs in any mix of yellow, red, green and
// off, one LED at a time, all four in one colour, or in an automatic wipe cycle. Every change
// is one command, "LED " and the LED code as two hex digits, with one command outstanding,
// a response timer and up to three resends before "Unit not responding to LED Command!".
//
// One global instance, a modeless child of the main window ("Test &LEDs"). It reads no
// parameters and sends nothing until the operator acts.
#pragma once

#include "calibration/ledcodes.h"
#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/swapports.h"
#include "modem/records.h"
#include "modem/ui/commandretryrule.h"
#include "modem/ui/modemwindowkit.h"

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class Ribbon;

enum LedTestState : std::int32_t {
    ledIdle = 0,
    ledAwaitReply = 1, // an LED command is outstanding
    ledUpdating = 2,   // the window is changing the option selection itself
};

class formTestLEDs final : public ToolWindow, public CommSubscriber, public ComGen::LinkCheckingWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Test LEDs";
    static constexpr const char* NotRespondingMessage = "Unit not responding to LED Command!";
    static constexpr int WipeInterval = 100;

    formTestLEDs();
    ~formTestLEDs() override;

    // Controls.
    std::array<QGroupBox*, 5> frameLed{};
    // optionLed[pair][colour]: optionLed0 .. optionLed3, index = LedColour.
    std::array<std::array<QRadioButton*, 4>, Calibration::LedPairs> optionLed{};
    QRadioButton* optionLedTestYel = nullptr;
    QRadioButton* optionLedTestRed = nullptr;
    QRadioButton* optionLedTestGrn = nullptr;
    QRadioButton* optionLedTestOff = nullptr;
    std::array<Ribbon*, Calibration::LedPairs> ribbonLed{};
    std::array<QLabel*, 8> labelGeneral{};
    QPushButton* buttonLedStart = nullptr;
    QPushButton* buttonLedStop = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerResponse =
        ModemWindowKit::MakeTimer(*this, "timerResponse", CommandRetryRule::StandardInterval);
    QTimer* timerTestLed = ModemWindowKit::MakeTimer(*this, "timerTestLed", WipeInterval);

    // Fields.
    CommandRetryRule rule{*timerResponse};
    std::int32_t ledState = ledIdle;
    std::int16_t& retryCount = rule.retryCount;
    UnitAddress ledDstId = 0;
    std::array<std::int16_t, 8> yellowWipe{};
    std::array<std::int16_t, 8> redWipe{};
    std::array<std::int16_t, 8> greenWipe{};
    std::int16_t cycleStep = 0;

    // Window events.
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;

    // Control events.
    void optionLed_Click(int pair);
    void ribbonLed_Click(int pair);
    void optionLedTestYel_Click();
    void optionLedTestRed_Click();
    void optionLedTestGrn_Click();
    void optionLedTestOff_Click();
    void buttonLedStart_Click();
    void buttonLedStop_Click();
    void buttonClose_Click();
    void timerResponse_Timer();
    void timerTestLed_Timer();

    // Link callbacks.
    void RxQspData(std::int16_t rxQspIndex) override;
    // A command outstanding is the job: the window sends one LED code at a time.
    std::string LinkJob() const override { return rule.CommandOutstanding() ? CaptionText() : std::string(); }

    // The selected colour of a pair (Yellow when none is selected) and the code they make.
    Calibration::LedColour GetSelectedColour(int pair) const;
    std::int16_t GetLedCode() const;

private:
    void SendLedCommand();
    // Sends (or resends) the code through the step rule.
    void SendCode(std::int16_t code, bool resend);
    void SelectPairFromCode(int pair, std::int16_t code);
    void SelectAllFromCode(std::int16_t code);
    void StepPairColour(int pair);
    void ShowLedColour(int pair);
    void WholePanel(std::int16_t code);
    bool TimersMayAct() const;
};
