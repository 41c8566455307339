// "Edit DAC Values": the editor of the default DAC values of one radio deck (the shared
// record DacValues). The production test console's F2 and the tuning wizard fill DacValues
// from their channel settings and open the editor; its OK stores the edited values and hands
// them at once to the production console and to the tuning wizard when they are loaded. In
// production mode its Default button fills the fields from the test record's default tune
// values.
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
    void ShowDacValues();
    void GatherDacValues();
};
