// "dBm Converter": converts a power level between dBm and watts in both directions. A small
// self-contained tool window; it remembers where it was closed and the dBm value it showed.
#pragma once

#include "foundation/ui/toolwindow.h"

#include <optional>

class QLabel;
class QPushButton;
class TextNum;

class formDbmConv final : public ToolWindow {
    Q_OBJECT

public:
    formDbmConv();
    ~formDbmConv() override;

    // Events.
    void Form_Load() override;
    bool Form_Unload() override;
    void buttonCalcDbm_Click();
    void buttonCalcWatts_Click();
    void buttonClose_Click();
    void textDbm_Change();
    void textWatts_Change();
    void textDbm_KeyDown(int& keyCode, int shift);
    void textWatts_KeyDown(int& keyCode, int shift);
    void textDbm_DblClick();
    void textWatts_DblClick();
    void textDbm_DragDrop(QWidget* source);
    void textWatts_DragDrop(QWidget* source);

    // The conversions act only while their flag is set; each clears the other direction's
    // flag while it writes, so a conversion never echoes back.
    bool wattsToDbmEnabled = false;
    bool dbmToWattsEnabled = false;
    // The dBm value when the window was last closed (0 until then: not restored).
    double lastDbm = 0.0;

    QLabel* labelDbm = nullptr;
    QLabel* labelWatts = nullptr;
    TextNum* textDbm = nullptr;
    TextNum* textWatts = nullptr;
    QPushButton* buttonCalcDbm = nullptr;
    QPushButton* buttonCalcWatts = nullptr;
    QPushButton* buttonClose = nullptr;

private:
    void ConvertDbmToWatts();
    void ConvertWattsToDbm();
};

namespace DbmConv {
// W = 10 ^ (dBm / 10) x 0.001.
double DbmToWatts(double dbm);
// dBm = 10 x log10(W / 0.001); std::nullopt for W <= 0 (no logarithm).
std::optional<double> WattsToDbm(double watts);
} // namespace DbmConv
