// "Edit DAC Values": the editor of the default DAC values of one radio deck (the shared
// record DacValues). The production test console's F2 and the tuning wizard fill DacValues
// from their channel settings and open the editor; its OK hands what the operator entered in
// it (typed values, the Default values) at once to the production console and to the tuning
// wizard when they are loaded, and nothing else: a value they hold differently since the
// editor was filled (an adjustment, a read, a save) stays theirs. The fields the operator has
// not entered show, each time the editor comes to the front, what the window that filled the
// record holds then. In production mode its Default button fills the fields from the test
// record's default tune values.
//
// One global instance (GlobalWindow<formDacVals>()), a modeless child of the main window; its
// position lives in the settings section "Default DAC Window".
#pragma once

#include "foundation/ui/toolwindow.h"
#include "link/swapports.h"
#include "tuning/dacvalues.h"

#include <array>

class QLabel;
class QPushButton;
class TextNum;

class formDacVals final : public ToolWindow, public ComGen::LinkCheckingWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Default DAC Window";

    formDacVals();
    ~formDacVals() override;

    // Controls: seven rows of three fields (tune points Low, Mid, High) and five single fields.
    std::array<TextNum*, 3> textPwrAdj{};
    std::array<TextNum*, 3> textModAdj{};
    std::array<TextNum*, 3> textFrontAdj{};
    std::array<TextNum*, 3> textRxFC8{};
    std::array<TextNum*, 3> textRxFC5{};
    std::array<TextNum*, 3> textTxFC8{};
    std::array<TextNum*, 3> textTxFC5{};
    TextNum* textGainAdj = nullptr;
    TextNum* textDevAdj = nullptr;
    TextNum* textRssiCalAdj = nullptr;
    TextNum* textPwrCalAdj = nullptr;
    TextNum* textFreqWarpAdj = nullptr;
    QPushButton* buttonDefault = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonCancel = nullptr;

    // The number of fields (and of members of the record).
    static constexpr std::size_t FieldCount = 26;

    // The record as it was at the last load or refresh, and the working copy of the fields.
    DacValuesRecord dacValuesSnapshot;
    DacValuesRecord dacValuesEdit;

    // ---- Window and control events -------------------------------------------------------
    void Form_Load() override;
    void Form_Activate() override;
    void buttonOK_Click();
    void buttonCancel_Click();
    void buttonDefault_Click();

    // Refreshes the fields from the working copy / gathers them into it (only while loaded).
    void UpdateChanges();
    void SaveChanges();

private:
    // The working copy into the fields the operator has not entered.
    void ShowDacValues();
    void GatherDacValues();
    // What the operator entered: the fields he changed (typing, a step key, a drop) or filled
    // with Default, each that holds a number.
    DacValuesEntries Entries() const;

    // Per field in the window's order: the operator entered a value since the editor was
    // filled.
    std::array<bool, FieldCount> entered_{};
    // The editor itself is setting the fields.
    bool showing_ = false;
};
