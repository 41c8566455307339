// "Edit Production Parameters": the editor of the production test record TestRadSpecs. It
// shows the test frequencies of each deck type and range, the receive and transmit offsets,
// the synthesizer type, the default tune values of the three tune points, the adjust values,
// the power calibration points, the RSSI threshold and the RSSI calibration and
// temperature-compensation points, on three pages.
//
// It works on a private copy of the whole record: the copy is taken at load and whenever
// TestRadSpecs is replaced (UpdateChanges: a test file opened, a production read finished) and
// written back on OK and whenever TestRadSpecs is about to be used (SaveChanges: before the
// test file is saved, before a production copy job starts). It never reads or writes a file.
//
// One global instance (GlobalWindow<formProdFreqs>()); its position lives in the settings
// section "Production Freq Window".
#pragma once

#include "foundation/ui/toolwindow.h"
#include "radio/radspecs.h"

#include <array>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;
class QWidget;
class TextNum;

class formProdFreqs final : public ToolWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Production Freq Window";

    // The seven default-tune groups in the order of the grid's scroll bar.
    enum TuneGroup : std::int16_t {
        GroupPwr = 0,
        GroupMod = 1,
        GroupFront = 2,
        GroupRxFC8 = 3,
        GroupRxFC5 = 4,
        GroupTxFC8 = 5,
        GroupTxFC5 = 6,
    };
    static constexpr int TuneGroupCount = 7;
    static const char* TuneGroupCaption(int group);

    formProdFreqs();
    ~formProdFreqs() override;

    // ---- Controls ------------------------------------------------------------------------
    QTabWidget* tabProductionFreqs = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonCancel = nullptr;
    // Page 0
    QGroupBox* frameFrequencySettings = nullptr;
    QComboBox* comboRadioType = nullptr;
    QComboBox* comboRadioRange = nullptr;
    QComboBox* comboRxOffset = nullptr;
    QComboBox* comboTxOffset = nullptr;
    std::array<TextNum*, 3> textRxFreq{};
    std::array<TextNum*, 3> textTxFreq{};
    QWidget* pictureDefaultSettings = nullptr;
    std::array<TextNum*, 3> textDefault_0{};
    std::array<TextNum*, 3> textDefault_1{};
    std::array<TextNum*, 3> textDefault_2{};
    std::array<QLabel*, 3> labelDefaultTune{};
    QScrollBar* scrollTuneParms = nullptr;
    QGroupBox* frameSa702xSynth = nullptr;
    QRadioButton* optionSa7026Synth = nullptr;
    QRadioButton* optionSa7025Synth = nullptr;
    // Page 1
    QGroupBox* frameAdvancedSettings = nullptr;
    TextNum* textRxGainVpp = nullptr;
    TextNum* textFreqWarpAdj = nullptr;
    TextNum* textGainAdj = nullptr;
    TextNum* textDevAdj = nullptr;
    TextNum* textRssiCalAdj = nullptr;
    TextNum* textPwrCalAdj = nullptr;
    QGroupBox* framePwrSettings = nullptr;
    QComboBox* comboPwrPoint = nullptr;
    QScrollBar* scrollPwrW = nullptr;
    QLabel* labelPwrValue = nullptr;
    TextNum* textPwrCalA2D = nullptr;
    // Page 2
    QGroupBox* frameRssiCal = nullptr;
    QComboBox* comboRssiCalDbmPoint = nullptr;
    QScrollBar* scrollRssiDbmValue = nullptr;
    QLabel* labelRssiCalDbmValue = nullptr;
    TextNum* textRssiCalA2D = nullptr;
    QGroupBox* frameRssiThreshold = nullptr;
    QScrollBar* scrollRssiThreshold = nullptr;
    QLabel* labelRssiThresholdDbmValue = nullptr;
    QGroupBox* frameRssiTempComp = nullptr;
    QComboBox* comboRssiTempPoint = nullptr;
    TextNum* textRssiTemp = nullptr;
    QComboBox* comboRssiTempCompDbmPoint = nullptr;
    QLabel* labelRssiTempCompDbmValue = nullptr;
    TextNum* textRssiTempCompA2D = nullptr;

    // ---- Window state --------------------------------------------------------------------
    std::int32_t shownType = 0;
    std::int32_t shownRange = 0;
    bool listsReady = false;
    std::int16_t tuneGroupFirst = 0;
    std::int16_t tuneGroupShown = 0;
    std::int16_t pwrPoint = 0;
    std::int16_t rssiCalPoint = 0;
    std::int16_t tempCompLevel = 0;
    std::int16_t tempPoint = 0;
    RadSpecs specsEdit;

    // ---- Public operations ---------------------------------------------------------------
    // TestRadSpecs was replaced: the working copy takes it (only while loaded).
    void UpdateChanges();
    // TestRadSpecs is about to be used: the working copy goes into it (only while loaded).
    void SaveChanges();

    // ---- Events --------------------------------------------------------------------------
    void Form_Load() override;
    void buttonOK_Click();
    void buttonCancel_Click();
    void tabProductionFreqs_Click();
    void comboRadioType_Click();
    void comboRadioRange_Click();
    void comboPwrPoint_Click();
    void comboRssiCalDbmPoint_Click();
    void comboRssiTempPoint_Click();
    void comboRssiTempCompDbmPoint_Click();
    void scrollPwrW_Change();
    void scrollRssiDbmValue_Change();
    void scrollRssiThreshold_Change();
    void scrollTuneParms_Change();

private:
    void ShowSpecs();
    void GatherSpecs();
    void ShowTuneColumn(int column, const std::array<std::int16_t, 3>& values);
    void GatherTuneColumn(int column, std::array<std::int16_t, 3>& values);
    void EnablePageFrames();
    std::array<std::int16_t, 3>* Group(int group);
    std::array<TextNum*, 3>& Column(int column);
    // The six frequency fields into / from BandTable(point, range, type) of the copy.
    void StoreFrequencies(std::int32_t type, std::int32_t range);
    void ShowFrequencies(std::int32_t type, std::int32_t range);
    void ShowPowerPoint(int point);
    void ResetControls();

    // True while the window itself changes the type and range lists to show a record: the
    // list handlers then store nothing into the record.
    bool showingRecord_ = false;
};
