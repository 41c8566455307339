// "Diagnostic IDs and Alarms": edits the eight alarm limits of online diagnostics and the
// station filter list (station IDs with their IP addresses), and keeps both in an alarm and
// filter file (".dia"). The window works on a working copy (Diagnostics::DiagFilterEditor
// holds it and the data operations); the process-wide AlarmLimits and StationFilter change
// only on Open, Save, Save As, or Yes when asked at closing. One global instance:
// GlobalWindow<formDiagFilt>(). Its RestoreFormParameters loads the file at start-up whether
// or not the window is ever shown.
#pragma once

#include "diagnostics/diagfilteditor.h"
#include "foundation/ui/toolwindow.h"

#include <array>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TextNum;

class formDiagFilt final : public ToolWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Diagnostics Filter Window";
    static constexpr const char* Caption = "Diagnostic IDs and Alarms";
    static constexpr const char* FileFilter = "All Files (*.*)|*.*|Data Files (*.dia)|*.dia";

    formDiagFilt();
    ~formDiagFilt() override;

    // ---- Controls ---------------------------------------------------------------------
    TextNum* textLoRssi = nullptr;
    TextNum* textHiRssi = nullptr;
    TextNum* textLoTemp = nullptr;
    TextNum* textHiTemp = nullptr;
    TextNum* textLoBatt = nullptr;
    TextNum* textHiBatt = nullptr;
    TextNum* textLoFwdP = nullptr;
    TextNum* textHiFwdP = nullptr;
    TextNum* textFilterID = nullptr;
    TextNum* textZovaAddr = nullptr;
    QLabel* labelIpAddr = nullptr;
    QPushButton* buttonAdd = nullptr;
    QComboBox* comboFilterIDs = nullptr;
    QPushButton* buttonDelete = nullptr;
    QRadioButton* optionDefault = nullptr;
    QLabel* labelFilename = nullptr;
    QPushButton* buttonOpen = nullptr;
    QPushButton* buttonSave = nullptr;
    QPushButton* buttonSaveAs = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonCancel = nullptr;

    // The working copies and the editor's data operations.
    Diagnostics::DiagFilterEditor editor;
    bool dataChanged = false;

    // ---- Settings (and the alarm and filter file) -------------------------------------
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    // ---- Window events ----------------------------------------------------------------
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode unloadMode) override;
    bool Form_Unload() override;

    // ---- Controls' events -------------------------------------------------------------
    void comboFilterIDs_Click();
    void buttonAdd_Click();
    void buttonDelete_Click();
    void optionDefault_Click();
    void buttonOpen_Click();
    void buttonSave_Click();
    void buttonSaveAs_Click();
    void buttonOK_Click();
    void buttonCancel_Click();

    // The eight limit fields in AlarmLimitSet order.
    std::array<TextNum*, 8> LimitFields() const;

private:
    // Field values into the editor / the editor's values into the fields and the list.
    void TakeFields();
    void ShowLimits();
    void ShowList();
    // Shows list position k as selecting it does: its ID, its address, the default mark.
    void ShowEntry(int k);
    void ShowFileName();
    void CommitAndWrite();
    std::optional<std::string> ChooseFile(bool saving);
    bool showingList_ = false;
};
