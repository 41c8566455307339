// "Production Test": the production test console, twin of the engineering console. It tests
// and tunes the radio deck of the modem on the Primary link at the three tune points of its
// range (LOW, MID, HIGH), at the test frequencies of the production test record TestRadSpecs
// shifted by selectable offsets. Adjustments go into the tune-point arrays of the selected
// pair. Its function keys open the DAC values editor (F2), the receive-gain adjustment and
// the RSSI and power calibration windows (F4, F7, F8), read the modem's settings again (F9)
// and save the tuned values into the modem (F10).
//
// It publishes no DDE topic. One global instance (GlobalWindow<formProdTest>()), shown
// modeless by the Production Test menu's "Production &Test".
#pragma once

#include "link/heldunit.h"
#include "paramui/parmservices.h"
#include "prodtest/ui/testconsole.h"
#include "tuning/dacvalues.h"

#include <QPointer>

#include <optional>
#include <vector>

class CalCommandWindow;
class QComboBox;

class formProdTest final : public TestConsoleWindow, public ProgCompleteSubscriber {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Production Test Window";
    // Said once, at the read that follows a line event, when that read replaces settings the
    // operator adjusted and did not save: the console shows the unit's own values from then on.
    static constexpr const char* StepsNotSavedMessage =
        "The tune settings adjusted since they were last saved were not saved: the Modem was "
        "disconnected, and its Parameters have been read again. The Modem's own settings are "
        "shown now. Adjust the settings again, then save them with F10.";
    // Said instead when F10's job sent those settings and their save but the unit's
    // acknowledgement of the save did not come before the job ended: whether the unit holds
    // them saved is not known.
    static constexpr const char* StepsSaveNotKnownMessage =
        "It is not known whether the tune settings saved with F10 were saved: the Modem did not "
        "acknowledge their save, and it was disconnected since. Its Parameters have been read "
        "again, and the Modem's own settings are shown now. If they are not the settings "
        "adjusted, adjust the settings again, then save them with F10.";
    // The same two words when the read comes in the program's quit: no F10 can follow.
    static constexpr const char* StepsNotSavedAtQuitMessage =
        "The tune settings adjusted since they were last saved were not saved: the Modem was "
        "disconnected before they were saved. The program is ending: the Modem keeps its own "
        "settings.";
    static constexpr const char* StepsSaveNotKnownAtQuitMessage =
        "It is not known whether the tune settings saved with F10 were saved: the Modem did not "
        "acknowledge their save, and it was disconnected since. The program is ending: the Modem "
        "keeps the settings it holds.";

    formProdTest();
    ~formProdTest() override;

    // Controls of this console only.
    QComboBox* comboFreqPair = nullptr;
    QComboBox* comboRxOffset = nullptr;
    QComboBox* comboTxOffset = nullptr;

    std::int32_t rxFreqOffset = 0;
    std::int32_t txFreqOffset = 0;
    bool settingsReady = false;
    std::int16_t freqPair = 1;

    // ---- Window and control events -------------------------------------------------------
    void Form_KeyDown(int& keyCode, int shift) override;
    void comboFreqPair_Click();
    void comboRxOffset_Click();
    void comboTxOffset_Click();
    void comboRadioType_Click();
    void comboRadioRange_Click();
    void scrollRssiThreshold_Change() override;

    // ---- Step routines and intake --------------------------------------------------------
    void ApplyTestFrequencies(bool recomputeDacs) override;
    void ApplyTestFrequencies() { ApplyTestFrequencies(false); }
    // The DAC values editor's OK: the values the operator entered in it into radioParms,
    // every other value as the console holds it; nothing is sent.
    void UpdateDacValues(const DacValuesEntries& entries);

    // The end of the job F10 started (the job dialog's unload).
    void ProgrammingComplete(bool& programCompleted) override;
    bool SubscriberLoaded() const override { return loaded; }
    // The read the console starts after a refused F10 goes on while the console is in front,
    // too (the job dialog's close may bring the console up over it); so does the read of a
    // close that waits for the keyed unit, whatever window is in front, and the read of a
    // console a partner controls.
    bool SubscriberIsActiveChild() const override { return TestConsoleWindow::SubscriberIsActiveChild(); }
    // A read that found nothing drops an F10 that waited for it.
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;


protected:
    void ClearPendingFlags() override;
    // An F10 that waited for the console's read is carried out once the console is idle.
    void RunPendingRequests() override;
    void OwnLoad() override;
    void TakeParms() override;

    bool SettingsReady() const override { return settingsReady; }
    void FillDeckSettings() override;
    void UpdateFcForKeying() override;
    std::int16_t ShownDeviation() const override { return radioParms.DevAdj; }
    std::int16_t ShownGain() const override { return radioParms.GainAdj; }
    std::int16_t* AdjustSource(TestConsole::AdjustKind kind, AdjustInput input) override;
    std::int16_t* AdjustTarget(TestConsole::AdjustKind kind, AdjustInput input) override;
    std::int16_t* DdeAdjustTarget(TestConsole::AdjustKind kind, std::int16_t pairCode) override;
    void AdjustmentStored() override;
    void DdePair(std::int16_t pairCode) override;
    std::int16_t CurrentPairCode() const override;
    void AnswerPowerReading(float watts, const std::string& frameText) override;
    void AnswerRssiReading(std::int16_t dbm, const std::string& frameText) override;
    void StopOpenedWindows() override;
    bool OwnJobWrites() const override;
    void ShowOwnJob() override;

private:
    // The channel under test from the lists, the threshold, the test record and the
    // adjust values of the selected tune point (apply steps 1 to 9).
    void FillChannelFromTestRecord();
    // The settings in use become those of the selected tune point as the console holds it
    // (the unit's after a read, with the operator's adjustments since), shown in the labels:
    // F10 stores the settings in use into that point, so it writes only what the unit held
    // or the operator set, whether or not an apply has sent them to the deck yet.
    void TakePointSettings();
    // The tune point of the selected pair, std::nullopt for a blank entry.
    std::optional<std::int16_t> SelectedPoint() const;
    std::int16_t* PointMember(TestConsole::AdjustKind kind, std::int16_t point);
    void EditDacValues();
    void OpenCalibration(int keyCode);
    void SaveTuneSettings();
    // The word owed by the read that replaced unsaved settings, once, while the console is
    // open and not closing.
    void TellStepsReplaced();
    // After F10's job refused the unit on the cable: that unit is read now when the console
    // is in front, else at its next activation.
    void ReadUnitOnCable();
    // Outside engineering mode: the window's height ends 420 twips below the Close button.
    void EndBelowCloseButton();
    void Layout();

    // The calibration windows F4, F7 and F8 opened (each once).
    std::vector<QPointer<CalCommandWindow>> openedCalibrations_;
    // F10's job was started and has not ended.
    bool tuneSettingsJob_ = false;
    // What the unit holds of the settings the operator adjusted (keys, the direct DAC value, a
    // partner's adjust, the DAC values editor's OK) since the console read it, ordered from
    // the best known to the worst: a later state never hides a worse one.
    enum class TuneSteps {
        Saved,        // none adjusted, or F10's job saved them (its saves acknowledged)
        SaveNotKnown, // F10's job sent them and their save, and the acknowledgement is missing
        Unsaved,      // adjusted since, not saved (a refused F10, a job that saved nothing)
    };
    // Only a read or F10's job ends it.
    TuneSteps tuneSteps_ = TuneSteps::Saved;
    // What F10's job under way carries: decided by what the unit acknowledged (its end).
    TuneSteps tuneStepsInJob_ = TuneSteps::Saved;
    // Settings not known to be saved were replaced by the read that followed a line event, and
    // the word about it (TellStepsReplaced) has not been said yet: what was known of them.
    std::optional<TuneSteps> tuneStepsLost_;
    // The link's line events as they stood at the console's last read of the unit.
    LinkEventCounts takenCounts_;

    // The operator's steps: each tune value he changed since the read (or F10's save), as the
    // console holds it now; std::nullopt where he changed nothing.
    DacValuesEntries OperatorSteps() const;
    // Another window wrote to the unit since the console's read (the link's count of parameter
    // writes moved, not by F10's own job): the console's set is not what the unit holds.
    bool WrittenSinceRead() const;
    // The tune values as the unit held them at the console's last read, or as F10's job saved
    // them: what the operator's steps are told from.
    DacValuesRecord readTune_;
    // The tune values F10's job under way writes.
    DacValuesRecord jobTune_;
    // The link's count of parameter writes at the console's read, and when F10's job started.
    std::uint32_t writesAtRead_ = 0;
    std::uint32_t writesAtSaveStart_ = 0;
    // F10 was pressed after another window wrote to the unit: the unit is read first, the
    // steps go over what it holds, and the save follows once the console is idle again.
    bool saveAfterRead_ = false;
    // The read under way was asked by the operator (F9): it gives the unit's own settings,
    // the steps made before it dropped.
    bool operatorRead_ = false;
};
