// The alarm and filter editor window.
#include "diagnostics/ui/formdiagfilt.h"

#include "diagnostics/alarmfilterfile.h"
#include "diagnostics/diagrecords.h"
#include "diagnostics/stationfilter.h"
#include "foundation/reportfile.h"
#include "diagnostics/ui/diagwidgets.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/ui/textnum.h"
#include "modem/ui/modemwindowkit.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <limits>

using DiagWidgets::MakeFrame;
using DiagWidgets::MakeLabel;
using DiagWidgets::MakeTextNum;
using DiagWidgets::ToQt;

namespace {

constexpr int KeyEnter = 13;

void SetTip(QWidget* widget, const char* tip)
{
    widget->setToolTip(QString::fromLatin1(tip));
}

} // namespace

// Builds the controls first, then connects them, then sets the default file name. No station or
// limit is read here; Form_Load fills the fields from the shared tables.
formDiagFilt::formDiagFilt()
{
    setObjectName("formDiagFilt");
    setWindowTitle(QString::fromLatin1(Caption));

    auto* frameAlarms = MakeFrame(*this, "frameAlarms", "Alarms for Online Diagnostics");
    {
        auto* grid = new QGridLayout(frameAlarms);
        int row = 0;
        // Adds one grid row with a low and a high field that share kind, limits and steps and
        // differ in name, caption and initial text. The two pointers are returned through lo and
        // hi. Each label is the buddy of its field, so the caption's mnemonic moves the focus
        // there.
        auto addPair = [&](const char* loCaption, const char* loName, const char* hiCaption,
                           const char* hiName, int type, double min, double max, int length,
                           double step, double page, const char* loText, const char* hiText,
                           TextNum*& lo, TextNum*& hi) {
            lo = MakeTextNum(*frameAlarms, loName, type, min, max, length, step, page, loText);
            hi = MakeTextNum(*frameAlarms, hiName, type, min, max, length, step, page, hiText);
            auto* loLabel = new QLabel(QString::fromLatin1(loCaption), frameAlarms);
            auto* hiLabel = new QLabel(QString::fromLatin1(hiCaption), frameAlarms);
            loLabel->setBuddy(lo);
            hiLabel->setBuddy(hi);
            grid->addWidget(loLabel, row, 0);
            grid->addWidget(lo, row, 1);
            grid->addWidget(hiLabel, row, 2);
            grid->addWidget(hi, row, 3);
            ++row;
        };
        addPair("&Low RSSI:", "textLoRssi", "&High RSSI:", "textHiRssi", TextNum::TypeSignedWhole,
                -140, -30, 4, 1, 10, "-140", "-30", textLoRssi, textHiRssi);
        addPair("&Low Temp:", "textLoTemp", "&High Temp:", "textHiTemp", TextNum::TypeSignedWhole,
                -80, 180, 3, 1, 10, "-80", "180", textLoTemp, textHiTemp);
        addPair("&Low Batt:", "textLoBatt", "&High Batt:", "textHiBatt", TextNum::TypeDecimal, 3,
                24, 4, 0.1, 1, "3.0", "24.0", textLoBatt, textHiBatt);
        addPair("&Low Fwd Pwr:", "textLoFwdP", "&High Fwd Pwr:", "textHiFwdP",
                TextNum::TypeDecimal, 0, 8, 3, 0.1, 1, "0.0", "8.0", textLoFwdP, textHiFwdP);
        // Battery and forward power step by 0.1, so they show one decimal; the RSSI and
        // temperature fields hold whole numbers.
        for (TextNum* field : {textLoBatt, textHiBatt, textLoFwdP, textHiFwdP})
            field->setNumformat("0.0");
    }

    auto* frameIds = MakeFrame(*this, "frameIdEntryAndList", "ID Entry and List");
    auto* labelFilterId = new QLabel("ID En&try:", frameIds);
    // The limit of 254 and the three characters hold only until Form_Load widens them to 1023 and
    // four.
    textFilterID = MakeTextNum(*frameIds, "textFilterID", TextNum::TypeWhole, 1, 254, 3, 1, 10, "1");
    SetTip(textFilterID, "Enter ID to be Added to List");
    labelFilterId->setBuddy(textFilterID);
    labelIpAddr = MakeLabel(*frameIds, "labelIpAddr", "I&P Address:");
    textZovaAddr = MakeTextNum(*frameIds, "textZovaAddr", TextNum::TypeIpAddress, 16777216.0,
                               4294967295.0, 15, 1, 256, "127.0.0.1");
    textZovaAddr->setNumformat("0.0.0.0");
    // The four steps are one unit in each byte of the address, from the last to the first: 1, 256,
    // 65536 (256 * 256) and 16777216 (256 * 65536).
    textZovaAddr->SetSteps(1, 256, 65536, 16777216);
    textZovaAddr->setEnabled(false);
    labelIpAddr->setBuddy(textZovaAddr);
    buttonAdd = ModemWindowKit::MakeButton(*frameIds, "buttonAdd", "&Add ID");
    SetTip(buttonAdd, "Add the ID to the List");
    auto* labelList = new QLabel("&ID List:", frameIds);
    comboFilterIDs = new QComboBox(frameIds);
    comboFilterIDs->setObjectName("comboFilterIDs");
    SetTip(comboFilterIDs, "Select ID from List to be Deleted");
    labelList->setBuddy(comboFilterIDs);
    buttonDelete = ModemWindowKit::MakeButton(*frameIds, "buttonDelete", "&Delete ID");
    SetTip(buttonDelete, "Delete the ID from the List");
    optionDefault = DiagWidgets::MakeOption(*frameIds, "optionDefault", "Default");
    {
        auto* grid = new QGridLayout(frameIds);
        grid->addWidget(labelFilterId, 0, 0);
        grid->addWidget(textFilterID, 0, 1);
        grid->addWidget(labelIpAddr, 1, 0);
        grid->addWidget(textZovaAddr, 1, 1);
        grid->addWidget(buttonAdd, 1, 2);
        grid->addWidget(labelList, 2, 0);
        grid->addWidget(comboFilterIDs, 2, 1);
        grid->addWidget(buttonDelete, 2, 2);
        grid->addWidget(optionDefault, 3, 1);
    }

    labelFilename = MakeLabel(*this, "labelFilename", "");
    buttonOpen = ModemWindowKit::MakeButton(*this, "buttonOpen", "O&pen");
    SetTip(buttonOpen, "Open a File Containing Diagnostic Info");
    buttonSave = ModemWindowKit::MakeButton(*this, "buttonSave", "&Save");
    SetTip(buttonSave, "Save a File Containing Diagnostic Info");
    buttonSaveAs = ModemWindowKit::MakeButton(*this, "buttonSaveAs", "Sa&ve As");
    SetTip(buttonSaveAs, "Save a File Containing Diagnostic Info");
    buttonOK = ModemWindowKit::MakeButton(*this, "buttonOK", "&OK");
    SetTip(buttonOK, "Close the Window and Save the Data");
    buttonCancel = ModemWindowKit::MakeButton(*this, "buttonCancel", "&Cancel");
    SetTip(buttonCancel, "Close the Window and Do NOT Save the Data");

    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel("File:", this));
    file->addWidget(labelFilename, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {buttonOpen, buttonSave, buttonSaveAs, buttonOK, buttonCancel})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frameAlarms);
    layout->addWidget(frameIds);
    layout->addLayout(file);
    layout->addLayout(buttons);

    // Connected only after the controls are built and filled, so that construction raises none of
    // the handlers.
    connect(comboFilterIDs, &QComboBox::currentIndexChanged, this, [this] { comboFilterIDs_Click(); });
    connect(buttonAdd, &QPushButton::clicked, this, [this] { buttonAdd_Click(); });
    connect(buttonDelete, &QPushButton::clicked, this, [this] { buttonDelete_Click(); });
    // toggled also comes when the option is cleared and when code sets it; only switching it on
    // goes further.
    connect(optionDefault, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionDefault_Click();
    });
    connect(buttonOpen, &QPushButton::clicked, this, [this] { buttonOpen_Click(); });
    connect(buttonSave, &QPushButton::clicked, this, [this] { buttonSave_Click(); });
    connect(buttonSaveAs, &QPushButton::clicked, this, [this] { buttonSaveAs_Click(); });
    connect(buttonOK, &QPushButton::clicked, this, [this] { buttonOK_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
    // Enter in the ID or the address field works like the Add button. The key is set to 0 so that
    // the caller of the handler does not get the Enter back.
    const auto enterAdds = [this](int& keyAscii) {
        if (keyAscii == KeyEnter) {
            keyAscii = 0;
            buttonAdd_Click();
        }
    };
    textFilterID->KeyPressHandler = enterAdds;
    textZovaAddr->KeyPressHandler = enterAdds;

    // The path used until the operator opens or saves another file, next to the executable.
    editor.filterFileName = General::ExecutableFolder() + "/" + Diagnostics::AlarmFilterDefaultFileName;
}

formDiagFilt::~formDiagFilt() = default;

// Low and high alternate, in the order RSSI, temperature, battery, forward power. TakeFields and
// ShowLimits match these by index with editor.limitFields, so both orders must change together;
// index 5, for example, is the high battery limit.
std::array<TextNum*, 8> formDiagFilt::LimitFields() const
{
    return {textLoRssi, textHiRssi, textLoTemp, textHiTemp,
            textLoBatt, textHiBatt, textLoFwdP, textHiFwdP};
}

// ---------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------

void formDiagFilt::RestoreFormParameters(const std::string& fileName, const std::string& sectionName)
{
    // The editor does the reading, so it is given the present position first and the position it
    // ends up with is taken back.
    editor.formLeft = savedLeft;
    editor.formTop = savedTop;
    editor.RestoreFormParameters(fileName, sectionName);
    savedLeft = editor.formLeft;
    savedTop = editor.formTop;
}

void formDiagFilt::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    // The editor writes the settings but does not know the window, so the position and the loaded
    // flag are copied into it just before.
    editor.formLeft = LeftTwips();
    editor.formTop = TopTwips();
    editor.wasLoaded = wasLoaded;
    editor.SaveFormParameters(fileName, sectionName);
}

// ---------------------------------------------------------------------------------------
// Moving values between the editor and the fields
// ---------------------------------------------------------------------------------------

void formDiagFilt::TakeFields()
{
    // Copies what the operator has typed into the editor. The editor works on its own copies, so
    // this must run before an operation that uses the fields, as adding, deleting and committing
    // do.
    const auto fields = LimitFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        editor.limitFields[i] = fields[i]->Value();
    editor.textFilterID = textFilterID->Value();
    editor.textZovaAddr = textZovaAddr->Value();
}

// The reverse of TakeFields for the limits only; the ID and address fields are filled by
// ShowEntry.
void formDiagFilt::ShowLimits()
{
    const auto fields = LimitFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i]->SetValue(editor.limitFields[i]);
}

// Rebuilds the combo box from the editor's list, which is the master of both the items and the
// selection. No click is handled meanwhile, so a caller that wants the selected entry in the
// fields calls ShowEntry afterwards.
void formDiagFilt::ShowList()
{
    showingList_ = true;
    {
        // Clearing the box and adding its first item both move its current index. If
        // comboFilterIDs_Click ran on that, it would overwrite the editor's list index before it
        // is read below.
        const QSignalBlocker quiet(comboFilterIDs);
        comboFilterIDs->clear();
        for (std::int16_t id : editor.comboFilterIDs.Items())
            comboFilterIDs->addItem(QString::number(id), QVariant(static_cast<int>(id)));
        // An index of -1 leaves the box without a selection.
        comboFilterIDs->setCurrentIndex(editor.comboFilterIDs.ListIndex());
    }
    showingList_ = false;
}

// Puts entry k into the ID and address fields and sets the option to whether it is the default.
// The editor's list index should already be k: switching the option on runs optionDefault_Click,
// which works on that index.
void formDiagFilt::ShowEntry(int k)
{
    const bool isDefault = editor.ShowListEntry(k);
    textFilterID->SetValue(editor.textFilterID);
    textZovaAddr->SetValue(editor.textZovaAddr);
    DiagWidgets::SetOption(*optionDefault, isDefault);
}

void formDiagFilt::ShowFileName()
{
    // Only the label is lower case; the editor keeps the path as chosen, which matters where file
    // names are case-sensitive.
    labelFilename->setText(ToQt(editor.filterFileName).toLower());
}

// ---------------------------------------------------------------------------------------
// Load and closing
// ---------------------------------------------------------------------------------------

void formDiagFilt::Form_Load()
{
    // Each load starts afresh from the shared filter and limits. They are copied into the editor's
    // working copies, and adding, deleting or choosing a default changes those copies until
    // CommitAndWrite runs.
    dataChanged = false;
    editor.wasLoaded = true;
    ShowFileName();
    // Widens the ID field from 1..254 to 1..1023, which takes four characters.
    textFilterID->setNummax(1023);
    textFilterID->setMaxlength(4);
    textFilterID->setText("1");
    textZovaAddr->setText("127.0.0.1");
    // The address field was disabled when it was built; here the address and default controls
    // become usable.
    for (QWidget* w : std::initializer_list<QWidget*>{labelIpAddr, textZovaAddr, optionDefault}) {
        w->setVisible(true);
        w->setEnabled(true);
    }
    DiagWidgets::SetOption(*optionDefault, false);

    editor.workingFilter = Diagnostics::StationFilter;
    editor.comboFilterIDs.Clear();
    editor.FillIdList();
    ShowList();
    if (editor.comboFilterIDs.ListIndex() >= 0)
        ShowEntry(editor.comboFilterIDs.ListIndex());

    // Only the working copy is clamped; loading the window leaves the shared limits as they are.
    editor.workingLimits = Diagnostics::AlarmLimits;
    Diagnostics::ClampAlarmLimits(editor.workingLimits);
    editor.ShowAlarmLimits(editor.workingLimits);
    ShowLimits();
}

// Returns false to keep the window open, which happens only when the operator answers Cancel.
// Without changes there is no question.
bool formDiagFilt::Form_QueryUnload(UnloadMode unloadMode)
{
    // The other unload modes close without asking, and uncommitted edits are then dropped.
    if (unloadMode != UnloadMode::ControlMenu && unloadMode != UnloadMode::Code)
        return true;
    if (!dataChanged)
        return true;
    const Platform::MsgResult answer =
        Platform::MsgBox("Save Data before closing?", Platform::MsgButtons::YesNoCancel,
                         Platform::MsgIcon::None, DiagWidgets::FromQt(windowTitle()));
    if (answer == Platform::MsgResult::Cancel)
        return false;
    // Commits and writes while the fields still exist; No falls through and closes without either.
    if (answer == Platform::MsgResult::Yes)
        CommitAndWrite();
    return true;
}

bool formDiagFilt::Form_Unload()
{
    // Reached once closing is settled, so the flag does not carry over to the next load.
    dataChanged = false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Controls' events
// ---------------------------------------------------------------------------------------

void formDiagFilt::comboFilterIDs_Click()
{
    if (showingList_)
        return;
    const int k = comboFilterIDs->currentIndex();
    // Must come before ShowEntry. Say the default is entry 2 and the operator moves from entry 0
    // to it: ShowEntry switches the option on, and optionDefault_Click finds list index 2 equal to
    // the default index and does nothing. With the index still 0, it would make entry 0 the
    // default and mark the data as changed.
    editor.comboFilterIDs.SetListIndex(k);
    if (k >= 0)
        ShowEntry(k);
}

// Hands the typed ID and address to the editor, rebuilds the list, and shows the entry when the
// new ID is the selected one.
void formDiagFilt::buttonAdd_Click()
{
    TakeFields();
    // A value that does not convert becomes 2147483647, far above the largest ID of 1023.
    const std::int32_t id =
        Convert::CLng(textFilterID->Value()).value_or(std::numeric_limits<std::int32_t>::max());
    const double address = textZovaAddr->Value();
    editor.AddIdAndIpToList(id, address);
    dataChanged = true;
    ShowList();
    const int k = editor.comboFilterIDs.ListIndex();
    // The comparison tells whether the selected entry is the ID just typed. If not, the fields
    // stay as the operator left them.
    if (k >= 0 && editor.comboFilterIDs.ItemId(k) == id) {
        ShowEntry(k);
        // ShowEntry has just filled the field from the editor, so the address taken before the add
        // is put back.
        textZovaAddr->SetValue(address);
    }
    // A request from the editor to return to the ID field; it is cleared first so that it acts
    // only once.
    if (editor.focusToFilterId) {
        editor.focusToFilterId = false;
        textFilterID->setFocus();
    }
}

// The editor removes its selected entry and settles the new selection, which is then shown unless
// the list is empty. The focus goes back to the list so that another ID can be chosen at once.
void formDiagFilt::buttonDelete_Click()
{
    TakeFields();
    editor.DeleteSelectedId();
    ShowList();
    if (editor.comboFilterIDs.ListIndex() >= 0)
        ShowEntry(editor.comboFilterIDs.ListIndex());
    dataChanged = true;
    comboFilterIDs->setFocus();
}

// Runs for the operator's click and also when ShowEntry switches the option on.
void formDiagFilt::optionDefault_Click()
{
    if (!optionDefault->isChecked())
        return;
    const int k = editor.comboFilterIDs.ListIndex();
    // Showing the entry that is already the default must not count as an edit, or merely browsing
    // the list would bring up the save question on closing.
    if (k == editor.workingFilter.DefaultIndex)
        return;
    dataChanged = true;
    // Changes the working filter only; the shared one waits for CommitAndWrite.
    Diagnostics::SetDefaultEntry(editor.workingFilter, k);
}

// One dialog for both directions, starting at the current file. Opening demands an existing file,
// while saving asks before overwriting one. std::nullopt means cancelled or an empty name, and
// callers then leave everything as it was.
std::optional<std::string> formDiagFilt::ChooseFile(bool saving)
{
    Platform::FileDialogRequest request;
    request.mode = saving ? Platform::FileDialogMode::Save : Platform::FileDialogMode::Open;
    request.title = saving ? "Save Alarm/Filter File" : "Open Alarm/Filter File";
    request.filter = FileFilter;
    request.filterIndex = 2;
    request.defaultExtension = "dia";
    request.fileMustExist = !saving;
    request.overwritePrompt = saving;
    request.initialFolder = General::GetPathPart(editor.filterFileName);
    request.fileName = General::GetFileNamePart(editor.filterFileName);
    std::optional<std::string> chosen = Platform::FileDialog(request);
    if (!chosen || chosen->empty())
        return std::nullopt;
    return chosen;
}

// Reads the chosen file and starts editing again from it, so edits not yet saved are replaced
// without a question.
void formDiagFilt::buttonOpen_Click()
{
    const std::optional<std::string> chosen = ChooseFile(false);
    if (!chosen)
        return;
    editor.filterFileName = *chosen;
    ShowFileName();
    editor.ReadAlarmFilterFile(editor.filterFileName);
    // Taken after the read, as in Form_Load, so that the list and the fields show what the shared
    // filter holds now.
    editor.workingFilter = Diagnostics::StationFilter;
    editor.FillIdList();
    ShowList();
    if (editor.comboFilterIDs.ListIndex() >= 0)
        ShowEntry(editor.comboFilterIDs.ListIndex());
    // Unlike Form_Load, this clamps the shared limits themselves, and the working copy is taken
    // from the clamped values.
    Diagnostics::ClampAlarmLimits(Diagnostics::AlarmLimits);
    editor.workingLimits = Diagnostics::AlarmLimits;
    editor.ShowAlarmLimits(editor.workingLimits);
    ShowLimits();
    dataChanged = false;
}

// The order matters: the fields go to the editor, the editor commits them, and the limits are
// shown again from the working copy before the file is written. The operator thus sees the limits
// as the commit left them.
void formDiagFilt::CommitAndWrite()
{
    TakeFields();
    editor.CommitEdits();
    editor.ShowAlarmLimits(editor.workingLimits);
    ShowLimits();
    editor.WriteAlarmFilterFile(editor.filterFileName);
    ShowFileName();
}

// Writes to the current file only if it exists already; otherwise, as with the default name before
// a first save, the operator is asked for a name.
void formDiagFilt::buttonSave_Click()
{
    if (!ReportFile::FileExists(editor.filterFileName))
        buttonSaveAs_Click();
    else
        CommitAndWrite();
    dataChanged = false;
}

// The chosen name becomes the current file for later saves and for the label. Cancelling the
// dialog keeps the old name and writes nothing.
void formDiagFilt::buttonSaveAs_Click()
{
    const std::optional<std::string> chosen = ChooseFile(true);
    if (!chosen)
        return;
    editor.filterFileName = *chosen;
    CommitAndWrite();
}

// Saves nothing by itself: closing leads to Form_QueryUnload, which asks about unsaved changes.
void formDiagFilt::buttonOK_Click()
{
    Unload();
}

void formDiagFilt::buttonCancel_Click()
{
    // Cleared before Unload so that Form_QueryUnload closes without its question; the working
    // copies are left uncommitted.
    dataChanged = false;
    Unload();
}
