// The radio specifications editor "Setup Default Radio Frequencies and CNs": edits the tune
// points of WorkingRadSpecs (receive and transmit frequency, CN, FC 8 and FC 5 per deck
// type, range and point) on a working copy; OK puts the copy into WorkingRadSpecs and writes
// "radspecs.cfg". Shown modal by the about box.
#pragma once

#include "radio/radspecs.h"

#include <QDialog>
#include <QDoubleSpinBox>

#include <array>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

// The numeric entry field of the editor: a value with a fixed number of decimals, limits, an
// up/down step and a page step. Ctrl + drag with the left button drags its text onto
// another field.
class RadSpecsNumericField final : public QDoubleSpinBox {
public:
    // scale: the factor between the shown value and the value handed to the window (1e6 for
    // frequencies shown in MHz and handled in Hz).
    RadSpecsNumericField(int decimals, double minimum, double maximum, double step, double pageStep,
                         int maxLength, double scale, QWidget* parent = nullptr);

    // The value in the window's units (Hz for frequencies).
    double Value() const { return value() * scale_; }
    void SetValue(double windowValue) { setValue(windowValue / scale_); }
    QString Text() const;
    // Takes text as if typed: the field's own format and limits apply.
    void SetText(const QString& text);

    void stepBy(int steps) override;

    // Called when a drag begins on this field, and when another field's text is dropped on it.
    std::function<void()> onDragBegin;
    std::function<void(RadSpecsNumericField& source)> onDragDrop;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    double pageStep_;
    double scale_;
    QPoint dragStart_;
    bool dragArmed_ = false;
};

class formRadSpecs final : public QDialog {
public:
    // The eight field arrays, one column each, in the order of a RadSpecsPoint's values.
    enum FieldArray { RxFreq, TxFreq, RxCN, TxCN, RxFC8, TxFC8, RxFC5, TxFC5, FieldArrayCount };

    explicit formRadSpecs(QWidget* parent = nullptr);

    // Opens the editor modally (loading it first) and returns when it closes.
    static int ShowModal(QWidget* parent);

    // The file OK writes ("radspecs.cfg" beside the program).
    std::string radSpecsFileName;

    // Window persistence: the editor keeps no settings section.
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName);
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName);

    // Event handlers.
    void Form_Load();
    void Form_Unload();
    void comboRadioType_Click();
    void comboRadioRange_Click();
    void buttonOK_Click();
    void buttonCancel_Click();
    void buttonReset_Click();
    void textRxFreq_DragDrop(int index, RadSpecsNumericField& source) { FieldDragDrop(RxFreq, index, source); }
    void textTxFreq_DragDrop(int index, RadSpecsNumericField& source) { FieldDragDrop(TxFreq, index, source); }
    void textRxCN_DragDrop(int index, RadSpecsNumericField& source) { FieldDragDrop(RxCN, index, source); }
    void textTxCN_DragDrop(int index, RadSpecsNumericField& source) { FieldDragDrop(TxCN, index, source); }
    void textRxFC8_DragDrop(int index, RadSpecsNumericField& source) { FieldDragDrop(RxFC8, index, source); }
    void textTxFC8_DragDrop(int index, RadSpecsNumericField& source) { FieldDragDrop(TxFC8, index, source); }
    void textRxFC5_DragDrop(int index, RadSpecsNumericField& source) { FieldDragDrop(RxFC5, index, source); }
    void textTxFC5_DragDrop(int index, RadSpecsNumericField& source) { FieldDragDrop(TxFC5, index, source); }

    // The working copy and what the fields show (for tests and the handlers).
    const RadSpecs& EditRadSpecs() const { return editRadSpecs; }
    std::int32_t ShownDeckType() const { return shownDeckType; }
    std::int32_t ShownRange() const { return shownRange; }
    RadSpecsNumericField& Field(FieldArray array, int point);
    QComboBox& RadioTypeList() { return *comboRadioType; }
    QComboBox& RangeList() { return *comboRadioRange; }

private:
    void FieldDragBegin(FieldArray array, int point);
    void FieldDragDrop(FieldArray array, int point, RadSpecsNumericField& source);
    void StoreFields(std::int32_t deckType, std::int32_t range);
    void ShowFields(std::int32_t deckType, std::int32_t range);
    void FillDesignLists();
    std::int32_t SelectedValue(QComboBox& list) const;

    RadSpecs editRadSpecs;
    std::int32_t shownDeckType = 0;
    std::int32_t shownRange = 0;
    bool rangeListReady = false;

    QComboBox* comboRadioType = nullptr;
    QComboBox* comboRadioRange = nullptr;
    std::array<std::array<RadSpecsNumericField*, TunePointCount>, FieldArrayCount> fields{};
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonReset = nullptr;
};
