// Small pieces the test console windows and the production record editors share: program
// text in widgets, labels and options with their control names, drop-down lists as the radio
// list fillers see them, option buttons as caption controls, and item-data lookups.
#pragma once

#include "radio/listcontrol.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QAbstractButton;
class QComboBox;
class QLabel;
class QRadioButton;
class QWidget;
class TextNum;

namespace ConsoleWidgets {

// Program text (bytes) as a widget shows it, and back.
QString ToQt(const std::string& text);
std::string FromQt(const QString& text);

QLabel* MakeLabel(QWidget& parent, const char* objectName, const char* caption);
void SetLabel(QLabel* label, const std::string& text);

// A numeric field with its kind, limits, most characters and steps; its drag notification
// starts a drag of the field; with takesDrops a control dropped on it gives it its text and
// the focus.
TextNum* MakeNumber(QWidget& parent, const char* objectName, int numType, double minimum,
                    double maximum, int maxLength, double step, double pageStep,
                    bool takesDrops = true);
// A frequency field: Hz held, MHz shown as "0.000000", 100 to 999 MHz, 10 characters,
// steps 0.01 and 0.1 MHz, with Ctrl 1 and 10 MHz.
TextNum* MakeFrequency(QWidget& parent, const char* objectName, bool takesDrops = true);

// Selects an option from code; its click handler runs as for the operator's click (nothing
// when it is selected already).
void SelectOption(QRadioButton& option);

// The item data of the selected entry; std::nullopt when nothing is selected.
std::optional<std::int32_t> SelectedItemData(const QComboBox& combo);
// Selects the first entry whose item data equals value, or the last entry when none does
// (nothing in an empty list). Selecting raises the list's click handler.
void SelectByItemData(QComboBox& combo, std::int32_t value);
// Selects the first entry whose item data equals value; false (and nothing changes) when
// none does.
bool SelectExactItemData(QComboBox& combo, std::int32_t value);

// A drop-down list as the radio list fillers see it: emptying and filling raise no event and
// inserting into an empty list leaves it without a selection; choosing an entry raises the
// list's click handler as the operator's choice would.
class ComboListControl final : public ListControl {
public:
    explicit ComboListControl(QComboBox& combo) : combo_(combo) {}
    int Count() const override;
    void Clear() override;
    void InsertItem(int position, const std::string& text, std::int32_t value) override;
    std::int32_t ItemValue(int index) const override;
    int SelectedIndex() const override;
    void SetSelectedIndex(int index) override;

private:
    QComboBox& combo_;
};

// A button whose caption the radio routines set.
class ButtonCaption final : public CaptionControl {
public:
    explicit ButtonCaption(QAbstractButton& button) : button_(button) {}
    void SetCaption(const std::string& caption) override;

private:
    QAbstractButton& button_;
};

} // namespace ConsoleWidgets
