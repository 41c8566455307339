/*
 * Builds the link test window in code, hands the operator's choices to the engine and shows the
 * counters and quality texts the engine keeps. Settings travel in a circle: RestoreFormParameters
 * fills the fields, Form_Load copies them to the controls, Form_Unload reads them back and
 * SaveFormParameters writes them, so a restore has to come before the load and a save after the
 * unload. Closing goes through engine.CloseTest; while another window's job holds the unit, the
 * caption shows the wait and UnitWriteJobOver tries the close again.
 */
#include "linktests/ui/formlinktst.h"

#include "diagnostics/stationfilter.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/reportfile.h"
#include "foundation/ui/mainwindowseam.h"
#include "foundation/ui/textnum.h"
#include "linktests/reportfile.h"
#include "linktests/ui/testwindowkit.h"
#include "modem/globalx.h"
#include "modem/ui/unitwriter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace LinkTestWindows;

formLinkTst::formLinkTst()
{
    setObjectName("formLinkTst");
    setWindowTitle(LinkTestEngine::Caption);
    // This path is also the fallback RestoreFormParameters hands to ReadIni, so it stands until a
    // saved or chosen one replaces it.
    linkTestFile = LinkTests::DefaultReportPath("LinkTst.txt");

    frameRadioModemSource = new QGroupBox("Remote Select:", this);
    frameRadioModemSource->setObjectName("frameRadioModemSource");
    comboRemoteIDs = new QComboBox(frameRadioModemSource);
    comboRemoteIDs->setObjectName("comboRemoteIDs");
    // The operator may type an ID that is not listed; NoInsert keeps typed text from becoming a
    // list entry, so the list holds just what FillRemoteList put there.
    comboRemoteIDs->setEditable(true);
    comboRemoteIDs->setInsertPolicy(QComboBox::NoInsert);
    textLocalId = new TextNum(frameRadioModemSource);
    textLocalId->setObjectName("textLocalId");
    textNumOfBlocks = MakeCountField(*this, "textNumOfBlocks");
    // The 40 steps of 0.25 s give a delay of up to 10 s; Form_Load clamps the saved step count to
    // the same range.
    scrollBlockDelay = MakeScrollBar(*this, "scrollBlockDelay", 0, 40, 1, 10);
    labelBlockDelay = MakeValueLabel(*this, "labelBlockDelay", "0.00 S");
    labelBlocksTxed = MakeValueLabel(*this, "labelBlocksTxed", "0");
    labelResponsesRxed = MakeValueLabel(*this, "labelResponsesRxed", "0");
    labelBlocksRxed = MakeValueLabel(*this, "labelBlocksRxed", "0");
    labelLinkQualityToRemote = MakeValueLabel(*this, "labelLinkQualityToRemote", "0.000 %");
    labelLinkQualityFromRemote = MakeValueLabel(*this, "labelLinkQualityFromRemote", "0.000 %");
    labelOverallLinkQuality = MakeValueLabel(*this, "labelOverallLinkQuality", "0.000 %");
    buttonStart = MakeButton(*this, "buttonStart", "&Start");
    buttonPause = MakeButton(*this, "buttonPause", "P&ause");
    buttonClear = MakeButton(*this, "buttonClear", "C&lear");
    buttonClose = MakeButton(*this, "buttonClose", "&Close");
    buttonSave = MakeButton(*this, "buttonSave", "Sa&ve");

    auto* remoteGrid = new QGridLayout(frameRadioModemSource);
    AddRow(*remoteGrid, 0, MakeCaption(*frameRadioModemSource, "&Remote ID:"), comboRemoteIDs);
    AddRow(*remoteGrid, 1, MakeCaption(*frameRadioModemSource, "&Local ID:"), textLocalId);

    auto* grid = new QGridLayout;
    AddRow(*grid, 0, MakeCaption(*this, "# of Bloc&ks to Send:"), textNumOfBlocks);
    AddScrollRow(*grid, 1, MakeCaption(*this, "Block &Delay (s):"), scrollBlockDelay, labelBlockDelay);
    AddRow(*grid, 2, MakeCaption(*this, "Blocks Tx'ed to Remote:"), labelBlocksTxed);
    AddRow(*grid, 3, MakeCaption(*this, "Responses from Remote:"), labelResponsesRxed);
    AddRow(*grid, 4, MakeCaption(*this, "Blocks Rx'ed from Remote:"), labelBlocksRxed);
    AddRow(*grid, 5, MakeCaption(*this, "Link Quality to Remote:"), labelLinkQualityToRemote);
    AddRow(*grid, 6, MakeCaption(*this, "Link Quality from Remote:"), labelLinkQualityFromRemote);
    AddRow(*grid, 7, MakeCaption(*this, "Overall Link Quality:"), labelOverallLinkQuality);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frameRadioModemSource);
    layout->addLayout(grid);
    layout->addLayout(ButtonRow({buttonStart, buttonPause, buttonClear, buttonSave, buttonClose}));

    engine.timerResponse.setObjectName("timerResponse");
    engine.timerTestTx.setObjectName("timerTestTx");
    RegisterTimer(&engine.timerResponse);
    RegisterTimer(&engine.timerTestTx);

    // With the window as context object, Qt drops these connections when it is destroyed, so no
    // lambda runs on a window that is gone.
    connect(buttonStart, &QPushButton::clicked, this, [this] { buttonStart_Click(); });
    connect(buttonPause, &QPushButton::clicked, this, [this] { buttonPause_Click(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(buttonSave, &QPushButton::clicked, this, [this] { buttonSave_Click(); });
    connect(scrollBlockDelay, &QScrollBar::valueChanged, this, [this] { scrollBlockDelay_Change(); });
}

formLinkTst::~formLinkTst() = default;

// ---- Settings ------------------------------------------------------------------------------

void formLinkTst::RestoreFormParameters(const std::string& fileName, const std::string& sectionName)
{
    ToolWindow::RestoreFormParameters(fileName, sectionName);
    // The present value is the fallback, and text that does not parse or does not fit a 64-bit
    // integer leaves blocksToSend as it was.
    if (const auto blocks = Convert::ParseNumber(General::ReadIni(
            fileName, sectionName, "Blocks", static_cast<double>(engine.blocksToSend))))
        if (const auto whole = Convert::CLngLng(*blocks))
            engine.blocksToSend = *whole;
    // The range is not checked here: a stored 60 is kept as 60 until Form_Load clamps it to 40.
    if (const auto steps = Convert::ParseInt16(
            General::ReadIni(fileName, sectionName, "Block Delay", blockDelaySteps)))
        blockDelaySteps = *steps;
    linkTestFile = General::ReadIni(fileName, sectionName, "Link Test File", linkTestFile);
}

void formLinkTst::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    // A window that was never loaded writes nothing, which leaves the stored entries as they are.
    if (!wasLoaded)
        return;
    ToolWindow::SaveFormParameters(fileName, sectionName);
    General::WriteIni(fileName, sectionName, "Blocks", static_cast<double>(engine.blocksToSend));
    General::WriteIni(fileName, sectionName, "Block Delay", blockDelaySteps);
    General::WriteIni(fileName, sectionName, "Link Test File", linkTestFile);
}

// ---- Load, activation, unload ------------------------------------------------------------------

void formLinkTst::Form_Load()
{
    // The controls as designed.
    comboRemoteIDs->clear();
    // These limits hold until ShowLocalParms replaces the maximum and the length with those of the
    // unit that was read.
    textLocalId->setNumtype(TextNum::TypeWhole);
    textLocalId->setNummin(1);
    textLocalId->setNummax(254);
    textLocalId->setMaxlength(3);
    textLocalId->setLocked(true);
    textLocalId->setText("1");

    engine.Load();
    textNumOfBlocks->SetValue(static_cast<double>(engine.blocksToSend));
    {
        // Going to 0 is kept silent so that no change handler runs for a position that is replaced
        // at once.
        const QSignalBlocker quiet(scrollBlockDelay);
        scrollBlockDelay->setValue(0);
    }
    scrollBlockDelay->setValue(std::clamp<int>(blockDelaySteps, 0, 40));
    // Qt sends no valueChanged when the value stays the same, so with a saved delay of 0 this call
    // is what sets blockDelayMs and the label. For other values it repeats the handler harmlessly.
    scrollBlockDelay_Change();
}

void formLinkTst::Form_Activate()
{
    if (!loaded)
        return;
    // loaded is read again after Activate, so the list is not filled if the window was unloaded
    // during that call.
    if (engine.Activate() && loaded)
        FillRemoteList();
}

// False refuses the unload. The close box is refused here and the closing left to the engine; an
// unload for another reason goes through.
bool formLinkTst::Form_QueryUnload(UnloadMode unloadMode)
{
    if (unloadMode == UnloadMode::ControlMenu) {
        // The close box ends the test the way the Close button does.
        engine.CloseTest();
        return false;
    }
    return true;
}

bool formLinkTst::Form_Unload()
{
    // Puts the real caption back, so a window loaded again does not start with the wait text.
    if (closeWaitsForUnit_) {
        setWindowTitle(ToWidget(*closeWaitsForUnit_));
        closeWaitsForUnit_.reset();
    }
    // The reset the test ended with ends with the window: told once the unload is over.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { MainWindowSeam::Current().UnitWriteJobEnded(); });
    engine.Unload();
    engine.blocksToSend = static_cast<std::int64_t>(std::floor(textNumOfBlocks->Value()));
    blockDelaySteps = static_cast<std::int16_t>(scrollBlockDelay->value());
    ++parmsRequest_; // an answer still on its way finds the window gone
    return true;
}

// Tells whether the unit may be reset now. If another window's job holds it, the answer is false
// and the caption names that job; UnitWriteJobOver takes the close up again later.
bool formLinkTst::UnitFreeForReset()
{
    const ToolWindow* holder = UnitWriter::JobHolder(this);
    if (holder == nullptr)
        return true;
    // Saved on the first refusal only: on a second one the caption already carries the wait text,
    // which would otherwise be stored as the real caption.
    if (!closeWaitsForUnit_)
        closeWaitsForUnit_ = CaptionText();
    setWindowTitle(ToWidget(*closeWaitsForUnit_ + UnitWriter::WaitText(holder->UnitWriteJob())));
    return false;
}

// The job name other windows see while the engine resets the unit; an empty string means no job.
// The saved caption is preferred, so that the name does not include this window's own wait text.
std::string formLinkTst::UnitWriteJob() const
{
    return loaded && engine.ResetsUnit() ? (closeWaitsForUnit_ ? *closeWaitsForUnit_ : CaptionText()) : std::string();
}

void formLinkTst::UnitWriteJobOver()
{
    if (!closeWaitsForUnit_ || !loaded)
        return;
    // The exchange empties closeWaitsForUnit_ and restores the caption before CloseTest runs. If
    // the unit is taken again, UnitFreeForReset then saves the real caption afresh; in the other
    // order it would lose it or keep a stale one.
    setWindowTitle(ToWidget(*std::exchange(closeWaitsForUnit_, std::nullopt)));
    engine.CloseTest(); // waits again where another job took the unit meanwhile
}

// ---- Controls ------------------------------------------------------------------------------------

void formLinkTst::buttonClose_Click()
{
    // The controls go back to idle before CloseTest, because the window can stay open for a while
    // when the close has to wait for the unit.
    engine.testState = LinkTestState::Idle;
    EnableSetup(true);
    engine.CloseTest();
}

void formLinkTst::scrollBlockDelay_Change()
{
    // One step is 250 ms: position 6 gives blockDelayMs 1500 and the label "1.50 S".
    const int value = scrollBlockDelay->value();
    engine.blockDelayMs = value * 250;
    labelBlockDelay->setText(ToWidget(Convert::FormatNumber(value * 0.25, "0.00 S")));
}

// Start, Save and the settings are enabled when idle, Pause when not. The focus moves last, since
// Qt does not give it to a disabled button.
void formLinkTst::EnableSetup(bool idle)
{
    buttonStart->setEnabled(idle);
    buttonSave->setEnabled(idle);
    textNumOfBlocks->setEnabled(idle);
    scrollBlockDelay->setEnabled(idle);
    buttonPause->setEnabled(!idle);
    (idle ? buttonStart : buttonPause)->setFocus(Qt::OtherFocusReason);
}

void formLinkTst::FillRemoteList()
{
    // The position is remembered, not the ID: with entry 4 chosen and only two IDs left, the clamp
    // selects entry 1. The -1 of an empty list becomes 0.
    const int remembered = comboRemoteIDs->currentIndex();
    comboRemoteIDs->clear();
    const auto localId = Convert::CInt(textLocalId->Value()).value_or(0);
    const StationFilterTable& filter = Diagnostics::StationFilter;
    // Count is held to the size of Entries, so a count beyond the table cannot index past its end.
    const int count = std::clamp<int>(filter.Count, 0, static_cast<int>(filter.Entries.size()));
    for (int i = 0; i < count; ++i) {
        const std::int16_t id = filter.Entries[static_cast<std::size_t>(i)].StationId;
        if (id == localId || !GlobalX::ValidateShortId(id, 1023, false))
            continue;
        // The ID is stored as item data as well as text, and this lookup keeps a station that
        // appears twice in the filter from being listed twice.
        if (comboRemoteIDs->findData(static_cast<int>(id)) < 0)
            comboRemoteIDs->addItem(QString::number(id), static_cast<int>(id));
    }
    if (comboRemoteIDs->count() > 0)
        comboRemoteIDs->setCurrentIndex(std::clamp(remembered, 0, comboRemoteIDs->count() - 1));
}

// ---- Report -----------------------------------------------------------------------------------------

std::string formLinkTst::ReportRow(const std::string& timeStamp) const
{
    using LinkTests::DropLast;
    using LinkTests::RightAlign;
    // The values come from the controls, so the row matches what is on the screen. DropLast takes
    // the " %" off: "98.500 %" becomes "98.500" with five blanks in front in its 11 columns. A
    // changed width needs the same change in ReportHeader.
    return RightAlign(Convert::CStr(textLocalId->Value()), 7) +
           RightAlign(FromWidget(comboRemoteIDs->currentText()), 10) +
           RightAlign(FromWidget(labelBlocksTxed->text()), 13) +
           RightAlign(FromWidget(labelResponsesRxed->text()), 12) +
           RightAlign(FromWidget(labelBlocksRxed->text()), 13) +
           RightAlign(DropLast(FromWidget(labelLinkQualityToRemote->text()), 2), 11) +
           RightAlign(DropLast(FromWidget(labelLinkQualityFromRemote->text()), 2), 13) +
           RightAlign(DropLast(FromWidget(labelOverallLinkQuality->text()), 2), 10) +
           RightAlign(timeStamp, 22);
}

void formLinkTst::buttonSave_Click()
{
    const std::string title = "Save Link Test File As";
    const std::optional<std::string> path = ReportFile::ChooseFile(title, linkTestFile);
    if (!path)
        return;
    // The path is kept even if the mode question is then cancelled, so the next save starts from
    // it.
    linkTestFile = *path;
    const std::optional<ReportFile::Mode> mode = ReportFile::AskMode(*path, title);
    if (!mode)
        return;
    ReportFile::WriteLines(*path, *mode, {ReportHeader}, {ReportRow(LinkTests::ReportTimeStamp())});
}

// ---- The engine's host -------------------------------------------------------------------------------

void formLinkTst::ShowCounters()
{
    labelBlocksTxed->setText(ToWidget(Convert::CStr(engine.blocksTxed)));
    labelResponsesRxed->setText(ToWidget(Convert::CStr(engine.responsesRxed)));
    labelBlocksRxed->setText(ToWidget(Convert::CStr(engine.blocksRxed)));
    labelLinkQualityToRemote->setText(ToWidget(engine.qualityToRemoteText));
    labelLinkQualityFromRemote->setText(ToWidget(engine.qualityFromRemoteText));
    labelOverallLinkQuality->setText(ToWidget(engine.overallQualityText));
}

void formLinkTst::RequestLocalParms()
{
    // Each read gets its own number, raised before the call so that even an answer given during it
    // matches. If read 8 follows read 7, a late answer to 7 is dropped; Form_Unload raises the
    // number too.
    const std::uint32_t request = ++parmsRequest_;
    const bool asked = MainWindowSeam::Current().ReadCurrentParms(
        *this, 1, MainWindowSeam::Start::Now, [this, request](bool& parmsWereFound, bool& typeMismatch) {
            if (request == parmsRequest_ && loaded)
                UpdateParms(parmsWereFound, typeMismatch);
        });
    if (!asked) {
        // No parameter service: the read ends without a set, as a failed read does.
        engine.UpdateParms(false, false);
    }
}

void formLinkTst::UpdateParms(bool parmsWereFound, bool typeMismatch)
{
    if (loaded)
        engine.UpdateParms(parmsWereFound, typeMismatch);
}

std::int64_t formLinkTst::BlocksToSendField()
{
    // A negative entry counts as 0 and a fraction is cut off: 12.9 sends 12 blocks.
    return static_cast<std::int64_t>(std::floor(std::max(textNumOfBlocks->Value(), 0.0)));
}

std::optional<UnitAddress> formLinkTst::RemoteIdField()
{
    const auto number = Convert::ParseNumber(FromWidget(comboRemoteIDs->currentText()));
    // The range is tested before the cast, because converting a double that does not fit the
    // integer type is undefined in C++. Entries such as "-1", "12.5" and "4294967296" give no
    // address; a typed ID need not be in the list.
    if (!number || *number < 0 || *number > 4294967295.0 || *number != std::floor(*number))
        return std::nullopt;
    return static_cast<UnitAddress>(*number);
}

void formLinkTst::ShowLocalParms(const ModemParmImage& parms)
{
    // The limits go in before the value, so an ID above the 254 set in Form_Load is already within
    // range when it is shown.
    const GlobalX::ShortIdEntryLimits limits = GlobalX::ShortIdLimits(parms.Identity);
    textLocalId->setNummax(limits.maximum);
    textLocalId->setMaxlength(limits.maxLength);
    textLocalId->SetValue(parms.Identity.shortId);
}

void formLinkTst::IncrementTestNumber(bool count)
{
    MainWindowSeam::Current().IncrementTestNumber(count);
}
