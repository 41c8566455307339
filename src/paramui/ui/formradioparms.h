// "Setup Modem/Radio Parameters": the parameter editor. It edits a private copy of
// UserParms (editParms) on four pages and hands it back only through SaveChanges, after
// every channel frequency has passed validation. ShowParms puts the record into the
// controls, GatherParms takes back what the operator changed (a value no control can show
// stays as it came); the controls' handlers keep the value labels and the dependent enables
// current, exactly as when the operator changes a value (setting a value from code raises
// the same handler).
//
// One global instance: GlobalWindow<formRadioParms>().
#pragma once

#include "foundation/ui/toolwindow.h"
#include "paramui/editorcodes.h"
#include "params/modemparmimage.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;
class TextNum;

class formRadioParms final : public ToolWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Radio Parms Window";
    // The frequency page shows four channel rows; its scale moves them over the channels.
    static constexpr int FreqRows = 4;
    static constexpr int FreqScrollMax = ChannelCount - FreqRows;
    static constexpr int FreqScrollPage = 3;

    formRadioParms();
    ~formRadioParms() override;

    // ---- Public operations -------------------------------------------------------------
    // UserParms into the editor (and the comment/short-ID window); nothing else while the
    // editor is closed.
    void UpdateChanges();
    // The controls back into UserParms when every channel frequency passes; false when the
    // editor is closed or a frequency failed (it is then shown to the operator).
    bool SaveChanges();
    // Brings the operator to the frequency field of a frequency-error index (0..31).
    void SelectFrequencyInError(std::int16_t freqIndex);

    // ---- Record and window members ---------------------------------------------------------
    ModemParmImage editParms;
    bool handlersActive = false;
    std::int16_t firstChanShown = 0;
    std::int16_t firstChanInRows = 0;
    bool multiChannel = false;
    QPointer<TextNum> firstFreqField;

    // ---- Controls -------------------------------------------------------------------------------
    QTabWidget* tabModemRadioParms = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonCancel = nullptr;

    // Page "&Modem"
    QGroupBox* frameModemParms = nullptr;
    QComboBox* comboModemType = nullptr;
    QLineEdit* textSerNum = nullptr;
    TextNum* textModemBoardRev = nullptr;
    TextNum* textShortID = nullptr;
    QLineEdit* textComment = nullptr;
    QComboBox* comboZoruvurMCompatibility = nullptr;
    QComboBox* comboDataDelivery = nullptr;
    QCheckBox* checkTxOnlineDiag = nullptr;
    QGroupBox* frameUnitType = nullptr;
    QRadioButton* optionMaster = nullptr;
    QRadioButton* optionRemote = nullptr;
    QScrollBar* scrollCwidInterval = nullptr;
    QLabel* labelCwidInterval = nullptr;
    TextNum* textCwid = nullptr;
    QScrollBar* scrollExtTxTurnOn = nullptr;
    QLabel* labelExtPreamble = nullptr;
    QComboBox* comboSleepMode = nullptr;
    QScrollBar* scrollSuspendPeriod = nullptr;
    QLabel* labelSuspendPeriod = nullptr;
    QScrollBar* scrollActivityTimeout = nullptr;
    QLabel* labelActivityTimeout = nullptr;
    QComboBox* comboNetBaudRate = nullptr;
    QCheckBox* checkInvertData = nullptr;

    // Page "Com/Analo&g"
    QGroupBox* frameAnalog1 = nullptr;
    QRadioButton* optionExt1ChanSelect = nullptr;
    QRadioButton* optionExt1Output = nullptr;
    QRadioButton* optionExt1FanCtrl = nullptr;
    QRadioButton* optionExt1Input = nullptr;
    QScrollBar* scrollTxFanCtrlValue = nullptr;
    QLabel* labelTxFanCtrlValue = nullptr;
    QGroupBox* frameAnalog2 = nullptr;
    QRadioButton* optionExt2ChanSelect = nullptr;
    QRadioButton* optionExt2Output = nullptr;
    QRadioButton* optionExt2AntCtrl = nullptr;
    QRadioButton* optionExt2RxTpOutput = nullptr;
    QRadioButton* optionExt2Input = nullptr;
    QGroupBox* frameCommunicationParms = nullptr;
    QGroupBox* frameTxControl = nullptr;
    QRadioButton* optionDOX = nullptr;
    QRadioButton* optionRTS = nullptr;
    QGroupBox* frameDcdControl = nullptr;
    QRadioButton* optionDcdSwitched = nullptr;
    QRadioButton* optionDcdActive = nullptr;
    QComboBox* comboDteBaudRate = nullptr;
    QComboBox* comboDataFormat = nullptr;
    QComboBox* comboDataFwdTimerFast = nullptr;
    QComboBox* comboTxBreak = nullptr;
    QScrollBar* scrollDeferredDelivery = nullptr;
    QLabel* labelDeferredDelivery = nullptr;

    // Page "Rad&io"
    QGroupBox* frameRadioParameters = nullptr;
    QComboBox* comboRadioType = nullptr;
    QComboBox* comboRadioRange = nullptr;
    QComboBox* comboChanBandwidth = nullptr;
    QGroupBox* frameSa702xSynth = nullptr;
    QRadioButton* optionSa7025Synth = nullptr;
    QRadioButton* optionSa7026Synth = nullptr;
    QGroupBox* frameCsmaMode = nullptr;
    QRadioButton* optionCsmaDisabled = nullptr;
    QRadioButton* optionCsmaDiscard = nullptr;
    QRadioButton* optionCsmaBuffer = nullptr;
    QGroupBox* frameXcvrType = nullptr;
    QRadioButton* optionTxOnly = nullptr;
    QRadioButton* optionRxOnly = nullptr;
    QRadioButton* optionTransceiver = nullptr;
    QGroupBox* frameRxHighLow = nullptr;
    QRadioButton* optionLoRxBand = nullptr;
    QRadioButton* optionHiRxBand = nullptr;
    QScrollBar* scrollTxTimeout = nullptr;
    QLabel* labelTxTimeout = nullptr;
    QScrollBar* scrollRssiThreshold = nullptr;
    QLabel* labelRssiThreshold = nullptr;
    QComboBox* comboSelectedChan = nullptr;
    QScrollBar* scrollChanScanTime = nullptr;
    QLabel* labelChanScanTime = nullptr;
    QScrollBar* scrollChanSelectVoltage = nullptr;
    QLabel* labelChanSelectVoltage = nullptr;
    QGroupBox* frameFreqWarp = nullptr;
    QCheckBox* checkEnableFreqWarp = nullptr;
    TextNum* textFreqWarp = nullptr;

    // Page "Fre&quencies"
    QGroupBox* frameRadioFreqs = nullptr;
    QGroupBox* frameMultiChan = nullptr;
    QWidget* pictureFreq = nullptr;
    std::array<QLabel*, FreqRows> labelFreqChanNum{};
    std::array<TextNum*, FreqRows> textRxFreq{};
    std::array<TextNum*, FreqRows> textTxFreq{};
    std::array<TextNum*, FreqRows> textPwrSetting{};
    std::array<QFrame*, FreqRows - 1> lineFreq{};
    QScrollBar* scrollFreqChannels = nullptr;
    QPushButton* buttonDefaultFreqs = nullptr;

    // ---- Window events ------------------------------------------------------------------------
    void Form_Load() override;
    bool Form_Unload() override;
    void Form_KeyDown(int& keyCode, int shift) override;

    // ---- Control handlers ------------------------------------------------------------------------
    void buttonOK_Click();
    void buttonCancel_Click();
    void buttonDefaultFreqs_Click();
    void tabModemRadioParms_Click(int previousTab);
    void checkEnableFreqWarp_Click();
    void comboModemType_Click();
    void comboZoruvurMCompatibility_Click();
    void comboChanBandwidth_Click();
    void comboNetBaudRate_Click();
    void comboRadioType_Click();
    void comboRadioRange_Click();
    void comboSleepMode_Click();
    void optionMaster_Click();
    void optionRemote_Click();
    void optionDOX_Click();
    void optionRTS_Click();
    void optionExt1_Click(RadioParmsCodes::ExtLine1 choice);
    void optionExt2_Click();
    // Scales: the change and the scroll handler do the same.
    void scrollCwidInterval_Change();
    void scrollExtTxTurnOn_Change();
    void scrollSuspendPeriod_Change();
    void scrollActivityTimeout_Change();
    void scrollDeferredDelivery_Change();
    void scrollTxFanCtrlValue_Change();
    void scrollTxTimeout_Change();
    void scrollRssiThreshold_Change();
    void scrollChanScanTime_Change();
    void scrollChanSelectVoltage_Change();
    void scrollFreqChannels_Change(bool focusAfter);
    // Entry fields.
    void textCwid_KeyPress(int& keyAscii);
    void Field_DblClick(QWidget* field);
    void Field_DragDrop(QWidget* target, QWidget* source);
    void textComment_GotFocus();
    void textSerNum_GotFocus();
    void FreqField_GotFocus(TextNum* field);

    // ---- Procedures (public for tests; the window's own in spirit) ---------------------------
    void ShowParms(bool refreshDependents);
    void GatherParms();
    void FillNetSpeedList(bool pickDefault);
    void EnablePageFrames();
    void RefreshSelectedChannel();
    void RefreshChanScanTime();
    void RefreshChanSelectVoltage();

    // Scale values refused outside the range, as the control does (true when taken).
    static bool SetScrollValue(QScrollBar* bar, int value);
    // The value limited to the scale's range first.
    static void SetScrollClamped(QScrollBar* bar, int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What every control gives back, in the record's terms. GatherParms takes a control into
    // the record only where it differs from what the control showed for the record: a value
    // the editor cannot show (no list entry, beyond a scale, a control hidden or disabled by
    // the model) goes back unchanged when the operator left it alone.
    struct FreqRowValues {
        std::optional<std::int32_t> rxFreq;
        std::optional<std::int32_t> txFreq;
        std::optional<std::int16_t> userPwrSet;
    };
    struct ControlValues {
        double shortId = 0;
        std::string comment;
        bool zoruvurMCompatibility = false;
        bool selectiveDataDelivery = false;
        std::optional<int> netBaudRate;
        bool txDiagnostics = false;
        bool masterMode = false;
        std::int16_t cwidInterval = 0;
        std::string cwidString;
        std::int16_t extendedTxTurnOn = 0;
        std::int16_t suspendPeriod = 0;
        std::int16_t activityTimeout = 0;
        bool dcdSwitched = false;
        bool doxMode = false;
        std::optional<int> dteBaudRate;
        int dataFormat = -1;
        int dataForwardTimer = -1;
        bool txBreakCharacter = false;
        std::int16_t deferredDataDelivery = 0;
        std::int16_t externalIo = 0;
        std::int16_t txControlledFanValue = 0;
        std::optional<int> radioType;
        std::optional<int> radioRange;
        std::optional<int> chanBW;
        std::pair<bool, bool> csma{false, false};     // "CSMA Mode", "CSMA Discard Mode"
        std::pair<bool, bool> txRxOnly{false, false}; // "Tx-Only", "Rx-Only"
        bool invertData = false;
        bool hiBand = false;
        std::int16_t rssiThresh = 0;
        std::int16_t txTimeout = 0;
        bool sa7026Synth = false;
        std::int16_t selectedChannelIndex = 0;
        std::int16_t channelScanTimeValue = 0;
        std::int16_t channelSelectVoltageValue = 0;
        std::array<FreqRowValues, FreqRows> rows{};
    };
    ControlValues ReadControls() const;
    std::array<FreqRowValues, FreqRows> ReadFreqRows() const;
    // The controls as they show the record now (after ShowParms and the fills that follow it).
    void RememberShown();
    ControlValues shown_;

    void BuildPageModem(QWidget* page);
    void BuildPageComAnalog(QWidget* page);
    void BuildPageRadio(QWidget* page);
    void BuildPageFrequencies(QWidget* page);
    // Rows shown and enabled for the set (four, or row 0 alone), the scale's range to match,
    // and the rows filled from firstChanShown.
    void ShowFreqRows();
    // The rows' values back into the channels they were filled from.
    void TakeFreqRows(const std::array<FreqRowValues, FreqRows>& now);
    int FreqRowsInUse() const { return multiChannel ? FreqRows : 1; }
    void ConnectHandlers();
    void ApplyDesignState();
    void TuneRangeRule();
    bool FanLabelShown() const;
    bool SixteenChannels() const;
    bool ChannelSelectChosen() const;
    void SetLabel(QLabel* label, const std::string& text);
    // The scale's value label by its rule (see RadioParmsCodes::ScaleLabelText).
    void ShowScaleValue(RadioParmsCodes::Scale scale, bool fanShown = true);
};
