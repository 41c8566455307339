// The parameter editor under the offscreen platform: its field bindings both ways, the
// interlocks between its controls, the value labels and the validation of the channel
// frequencies.
#include "parmui_fixture.h"

#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"
#include "paramui/ui/formradioparms.h"
#include "paramui/editorcodes.h"
#include "paramui/ui/parmwindows.h"
#include "params/parmfile.h"
#include "radio/imageradio.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <tuple>

namespace {

// The tests below share one editor window. Open shows a set in it, the test works its controls,
// and the result is read either from editParms, which GatherParms fills, or from UserParms, which
// a successful SaveChanges or a click on OK replaces. An unedited set has to come back equal, so a
// field the editor loses or alters fails the comparison of the whole image.
class Editor : public ParmWindowTest {
protected:
    // A sixteen-channel Zoruvur-MX (2.21) set whose every edited value has a control.
    static ModemParmImage SixteenChannelImage()
    {
        ModemParmImage image = DefaultImage();
        ModemIdentity& id = image.Identity;
        id.modelWord = "Zoruvur-MX";
        id.modelCode = 2;
        id.major = 2;
        id.minor = 21;
        id.versionNumber = 221;
        id.comment = "North tank";
        id.shortId = 517;
        Device0Parms& d0 = image.Dev0;
        // The same number as shortId above: the editor has one Short ID field and gathers it into
        // both places, so a set where they differed would not come back equal.
        d0.OriginAddress = 517;
        d0.ZoruvurMCompatibility = false;
        d0.SelectiveDataDelivery = true;
        d0.TxDiagnostics = true;
        d0.MasterMode = false;
        d0.ExtendedTxTurnOn = 15;
        d0.ActivityTimeout = 30;
        d0.SuspendPeriod = 10;
        d0.NetBaudRate = 3;
        d0.CsmaMode = true;
        d0.CsmaDiscardMode = false;
        d0.TxOnly = false;
        d0.RxOnly = true;
        d0.InvertData = false;
        d0.ExternalIo = 0x41;          // channel select on line 1, receive test point on 2
        d0.TxControlledFanValue = 0;   // shown as "0" while line 1 is not the fan
        d0.SelectedChannelIndex = 0;   // not offered while a channel select is chosen
        d0.ChannelScanTimeValue = 0;
        d0.ChannelSelectVoltageValue = 35;
        d0.TxTimeout = 45;
        Device1Parms& d1 = image.Dev1;
        d1.DoxMode = true;
        d1.DcdSwitched = false;
        d1.DteBaudRate = 14;
        d1.ParityBits = 3;
        d1.StopBits = 1;
        d1.DataBits = 3;
        d1.DataForwardTimer = 15;
        d1.TxBreakCharacter = true;
        d1.DeferredDataDelivery = 50;
        image.Cwid = {12, "ABC9"};
        image.Tune.RssiThresh = 40;
        // A different power for each channel, 200 to 215, so that a value gathered into the wrong
        // channel makes the images differ.
        for (int c = 0; c < ChannelCount; ++c)
            image.Freq[static_cast<std::size_t>(c)].UserPwrSet = static_cast<std::int16_t>(200 + c);
        return image;
    }

    // Puts the image into UserParms first, since that is where the editor takes the set it shows.
    // The window is a single global one and may still be open from an earlier call in the same
    // test; then UpdateChanges shows the new set in it instead of opening it again. The returned
    // reference is therefore the same object on each call.
    formRadioParms& Open(const ModemParmImage& image)
    {
        UserParms = image;
        formRadioParms& editor = GlobalWindow<formRadioParms>();
        if (editor.loaded)
            editor.UpdateChanges();
        else
            ParmWindows::OpenRadioParms();
        return editor;
    }
};

TEST_F(Editor, ShowAndGatherGiveBackTheSameSet)
{
    const ModemParmImage image = SixteenChannelImage();
    formRadioParms& editor = Open(image);
    ASSERT_TRUE(editor.loaded);
    EXPECT_TRUE(editor.multiChannel);
    EXPECT_EQ(editor.textComment->text(), "North tank");
    // The stored 35 counts tenths of a volt, hence "3.5".
    EXPECT_EQ(editor.labelChanSelectVoltage->text(), "3.5");
    EXPECT_EQ(editor.labelExtPreamble->text(), "15");
    EXPECT_EQ(editor.labelActivityTimeout->text(), "30");
    // The label counts up from -130 dBm: the stored threshold of 40 gives -130 + 40 = -90.
    EXPECT_EQ(editor.labelRssiThreshold->text(), "-90 dBm");
    // isEnabledTo looks at the control and its parents below the given frame, so the answer
    // depends on the interlock alone and not on whether the frame itself is enabled.
    EXPECT_FALSE(editor.comboSelectedChan->isEnabledTo(editor.frameRadioParameters));

    // Scrolling the rows away and back keeps every channel.
    editor.scrollFreqChannels->setValue(5);
    // Row r shows channel index position + r, and captions count from 1: at position 5 row 0 is
    // channel 6 and row 3 is channel 9.
    EXPECT_EQ(editor.labelFreqChanNum[0]->text(), "&6:");
    EXPECT_EQ(editor.labelFreqChanNum[3]->text(), "&9:");
    editor.scrollFreqChannels->setValue(12);
    // Position 12 puts channel 13 in the first row. In two-digit captions the mnemonic mark stands
    // before the last digit.
    EXPECT_EQ(editor.labelFreqChanNum[0]->text(), "1&3:");
    // Row 3 at position 12 is channel index 15, whose power was set to 200 + 15.
    EXPECT_EQ(editor.textPwrSetting[3]->text(), "215");
    editor.scrollFreqChannels->setValue(0);

    // SaveChanges gathers the controls, checks the set and stores it in UserParms. The scrolling
    // above has by then put other channels through the same row fields, so the comparison also
    // covers what the rows wrote back.
    ASSERT_TRUE(editor.SaveChanges());
    EXPECT_EQ(UserParms, image);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// On its page the four rows move over the sixteen channels by the scale (0 to 12, Page Down a
// channel at a time); every channel typed into its row reaches the set on OK. A taller window
// shows the same four rows: its room stays below the frames.
TEST_F(Editor, EveryChannelTypedIntoItsRowReachesTheSet)
{
    // This copy doubles as the expected result: each frequency typed below is also written into
    // it, and the two sets are compared at the end.
    ModemParmImage image = SixteenChannelImage();
    formRadioParms& editor = Open(image);
    editor.tabModemRadioParms->setCurrentIndex(3);
    QApplication::processEvents();
    constexpr int rows = formRadioParms::FreqRows;
    // Sixteen channels less the four rows gives 12 as the last position, where the rows hold
    // channels 13 to 16.
    EXPECT_EQ(editor.scrollFreqChannels->maximum(), 12);
    EXPECT_EQ(editor.scrollFreqChannels->pageStep(), 3);
    EXPECT_TRUE(editor.scrollFreqChannels->isVisible());
    EXPECT_TRUE(editor.textRxFreq[rows - 1]->isVisible());

    // Gives the editor a focus widget, which the key clicks below are sent to; the key has to
    // reach the form from whichever field has the focus.
    editor.textRxFreq[0]->setFocus();
    for (int c = 0; c < ChannelCount; ++c) {
        SCOPED_TRACE(c);
        // Pages down until channel c is among the rows. Channels 0 to 3 need no press; channel 4
        // needs one, which makes channel 1 the first shown and puts channel 4 in row 3, and each
        // later channel again needs one. The limit on presses ends the loop if Page Down stops
        // moving the rows, and the row checks below then fail instead of the test hanging.
        for (int presses = 0; c >= editor.firstChanShown + rows && presses < ChannelCount; ++presses)
            QTest::keyClick(editor.focusWidget(), Qt::Key_PageDown);
        const int row = c - editor.firstChanShown;
        ASSERT_GE(row, 0);
        ASSERT_LT(row, rows);
        ASSERT_EQ(editor.labelFreqChanNum[static_cast<std::size_t>(row)]->text(),
                  QString::fromStdString(RadioParmsCodes::FreqChanCaption(c + 1)));
        TextNum* field = editor.textRxFreq[static_cast<std::size_t>(row)];
        ASSERT_TRUE(field->isVisible());
        field->setFocus();
        // Selects the old frequency so that the typed digits replace it; without this they would
        // be mixed into the text already there.
        field->selectAll();
        QTest::keyClicks(field, QString::number(450.0375 + c, 'f', 4));
        // The field takes MHz and the record holds Hz: for c = 15 the typed 465.0375 must become
        // 465037500.
        image.Freq[static_cast<std::size_t>(c)].RxFreq = 450037500 + c * 1000000;
    }
    EXPECT_EQ(editor.scrollFreqChannels->value(), 12);

    // The window made taller: the same four rows and scale, the focus and the typed values kept.
    QWidget* focus = editor.focusWidget();
    editor.SubWindow()->showMaximized();
    // Lets the resize and the new layout take effect before the scale and rows are checked.
    QApplication::processEvents();
    EXPECT_EQ(editor.scrollFreqChannels->maximum(), 12);
    EXPECT_EQ(editor.scrollFreqChannels->value(), 12);
    EXPECT_EQ(editor.labelFreqChanNum[0]->text(), "1&3:");
    EXPECT_EQ(editor.focusWidget(), focus);
    EXPECT_EQ(editor.textRxFreq[3]->text(), "465.0375");
    QTest::mouseClick(editor.buttonOK, Qt::LeftButton);
    EXPECT_TRUE(boxes.Boxes().empty());
    // OK closes the editor only when the set was accepted, so a refusal shows here before the sets
    // are compared.
    ASSERT_FALSE(editor.loaded);
    EXPECT_EQ(UserParms, image);
}

// Pressing OK without touching anything gives the record back as it came, also where a
// control cannot show the value: no list entry for this model or bandwidth, beyond a scale,
// or a control the model's firmware leaves disabled.
TEST_F(Editor, ShowThenGatherWithoutAnEditKeepsEveryValue)
{
    // One set that the controls cannot show completely. The set function changes a fresh copy of
    // the base image, so no case inherits values from the one before.
    struct Case {
        const char* name;
        bool sixteenChannels; // a Zoruvur-MX 2.21, else the lab unit (2.10, one channel)
        std::function<void(ModemParmImage&)> set;
    };
    const std::vector<Case> cases{
        {"factory defaults, half channel, 19200 and a fan and select voltage not shown", true,
         [](auto& p) {
             // Half channel does not list rate code 8, and with no line given to the fan or the
             // channel select those two values have no live control. All three must survive
             // although the operator cannot see them properly.
             p.Tune.ChanBW = 1;
             p.Dev0.NetBaudRate = 8;
             p.Dev0.ExternalIo = 0;
             p.Dev0.TxControlledFanValue = 10;
             p.Dev0.ChannelSelectVoltageValue = 25;
         }},
        {"9600 on a quarter channel", false, [](auto& p) { p.Tune.ChanBW = 2; p.Dev0.NetBaudRate = 7; }},
        {"quarter channel with the Zoruvur-M compatibility set", false,
         [](auto& p) { p.Tune.ChanBW = 2; p.Dev0.ZoruvurMCompatibility = true; }},
        {"19200 with the Zoruvur-M compatibility", false,
         [](auto& p) { p.Tune.ChanBW = 0; p.Dev0.ZoruvurMCompatibility = true; p.Dev0.NetBaudRate = 8; }},
        {"bandwidth and DTE rate without an entry", false,
         [](auto& p) { p.Tune.ChanBW = 3; p.Dev1.DteBaudRate = 4; }},
        {"radio type and range without an entry", false,
         [](auto& p) { p.Tune.RadioType = 7; p.Tune.RadioRange = 12; }},
        {"data format codes of no entry", false,
         [](auto& p) { p.Dev1.ParityBits = 2; p.Dev1.StopBits = 2; p.Dev1.DataBits = 1; }},
        {"forward timer between the two choices", false, [](auto& p) { p.Dev1.DataForwardTimer = 10; }},
        {"preamble not a multiple of 5", false, [](auto& p) { p.Dev0.ExtendedTxTurnOn = 23; }},
        {"values beyond their scales", false,
         [](auto& p) {
             // A scroll bar clamps what it is given to its own range. The preamble scale, for
             // example, moves in steps of 5 and shows 100 at position 20, so 200 does not fit;
             // storing the clamped position would change the set without an edit.
             p.Dev0.ExtendedTxTurnOn = 200;
             p.Dev0.TxTimeout = 150;
             p.Tune.RssiThresh = 100;
             p.Dev0.ActivityTimeout = 300;
             p.Dev0.SuspendPeriod = 250;
             p.Cwid.interval = 300;
             p.Dev1.DeferredDataDelivery = 250;
         }},
        {"fan timeout below the scale", false,
         [](auto& p) { p.Dev0.ExternalIo = 0x02; p.Dev0.TxControlledFanValue = 3; }},
        {"fan timeout above the scale", false,
         [](auto& p) { p.Dev0.ExternalIo = 0x08; p.Dev0.TxControlledFanValue = 300; }},
        {"sleep enabled with a suspend period", false,
         [](auto& p) { p.Dev0.ActivityTimeout = 0; p.Dev0.SuspendPeriod = 7; }},
        {"master with sleep enabled", false,
         [](auto& p) { p.Dev0.MasterMode = true; p.Dev0.ActivityTimeout = 0; }},
        {"external I/O bits of other meanings", false, [](auto& p) { p.Dev0.ExternalIo = 0x0143; }},
        {"channel select without sixteen channels", false, [](auto& p) { p.Dev0.ExternalIo = 0xC0; }},
        {"transmit-only and receive-only", false, [](auto& p) { p.Dev0.TxOnly = p.Dev0.RxOnly = true; }},
        {"Zoruvur-M with settings it does not offer", false,
         [](auto& p) {
             p.Identity.modelWord = "Zoruvur-M";
             p.Identity.modelCode = 1;
             p.Dev0.ZoruvurMCompatibility = false;
             p.Dev0.TxOnly = true;
             p.Dev0.ExternalIo = 0x1A;
             p.Dev0.NetBaudRate = 8;
             p.Dev0.CsmaMode = true;
             p.Cwid = {20, "X1"};
         }},
        {"no CWID, deferred delivery, CSMA or fan before 2.04", false,
         [](auto& p) {
             p.Identity.minor = 3;
             // The version number is the major version times 100 plus the minor, so it has to
             // change with the minor: 2 * 100 + 3 = 203.
             p.Identity.versionNumber = 203;
             p.Dev0.OriginAddress = p.Identity.shortId = 17;
             p.Cwid = {20, "X1"};
             p.Dev1.DeferredDataDelivery = 40;
             p.Dev0.CsmaMode = true;
             p.Dev0.CsmaDiscardMode = true;
             p.Dev0.ExternalIo = 0x0A;
             p.Dev0.TxControlledFanValue = 60;
         }},
        {"unknown model", false, [](auto& p) { p.Identity.modelCode = 7; }},
        {"selected channel, scan time and select voltage beyond their controls", true,
         [](auto& p) {
             // Without a channel select the selected channel is offered, and with no suspend
             // period the scan time is too. The values that follow therefore meet live controls
             // which have no place for them: index 20 would be channel 21 of sixteen.
             p.Dev0.ExternalIo = 0;
             p.Dev0.SuspendPeriod = 0;
             p.Dev0.SelectedChannelIndex = 20;
             p.Dev0.ChannelScanTimeValue = 1;
             p.Dev0.ChannelSelectVoltageValue = 150;
         }},
        {"select voltage beyond its scale while a channel select is chosen", true,
         [](auto& p) { p.Dev0.ChannelSelectVoltageValue = 150; p.Dev0.ChannelScanTimeValue = 300; }},
        {"a channel without frequencies and a power beyond its field", true,
         [](auto& p) {
             p.Freq[2].RxFreq = 0;
             p.Freq[2].TxFreq = 0;
             p.Freq[3].UserPwrSet = 300;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemParmImage image = c.sixteenChannels ? SixteenChannelImage() : unit;
        c.set(image);
        formRadioParms& editor = Open(image);
        // Gathers straight into editParms and leaves out SaveChanges, which can refuse a set for
        // its frequencies; one case has a channel with none. What is tested here is the exchange
        // with the controls alone.
        editor.GatherParms();
        EXPECT_EQ(editor.editParms, image);
        // The rows scrolled away and back give back every channel as well.
        if (editor.multiChannel) {
            // Position 2 moves channel indexes 0 and 1 out of the rows and puts others into the
            // same fields. In the last case index 2, without frequencies, goes from row 2 to row
            // 0, and index 3, with power 300, from row 3 to row 1; coming back must restore both.
            editor.scrollFreqChannels->setValue(2);
            editor.scrollFreqChannels->setValue(0);
            editor.GatherParms();
            EXPECT_EQ(editor.editParms, image);
        }
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

// What the operator changes reaches the record, with what the change implies.
TEST_F(Editor, EditsStillReachTheRecord)
{
    ModemParmImage image = SixteenChannelImage();
    // The starting values have no exact place in their controls: rate 8 is not listed for half
    // channel, 10 lies between the two timer choices, and 23 is no multiple of 5. Keeping unshown
    // values must not go so far that a real edit of such a field is lost.
    image.Tune.ChanBW = 1;
    image.Dev0.NetBaudRate = 8;
    image.Dev1.DteBaudRate = 4;
    image.Dev1.DataForwardTimer = 10;
    image.Dev0.ExtendedTxTurnOn = 23;
    image.Dev0.TxControlledFanValue = 300;
    formRadioParms& editor = Open(image);

    editor.comboChanBandwidth->setCurrentIndex(0); // full channel lands on 19200
    editor.comboDteBaudRate->setCurrentIndex(editor.comboDteBaudRate->findData(14));
    editor.comboDataFwdTimerFast->setCurrentIndex(1);
    // Position 2 on a scale with steps of 5 stores 10, which replaces the 23 that the scale could
    // not show.
    ASSERT_TRUE(formRadioParms::SetScrollValue(editor.scrollExtTxTurnOn, 2));
    editor.optionExt1FanCtrl->setChecked(true); // the fan timeout shows its scale's value
    editor.comboDataFormat->setCurrentIndex(9);
    editor.GatherParms();

    // References into the editor's own record, so the checks after each later GatherParms see the
    // new values without fetching them again.
    const Device0Parms& d0 = editor.editParms.Dev0;
    const Device1Parms& d1 = editor.editParms.Dev1;
    EXPECT_EQ(editor.editParms.Tune.ChanBW, 0);
    EXPECT_EQ(d0.NetBaudRate, 8);
    EXPECT_EQ(d1.DteBaudRate, 14);
    EXPECT_EQ(d1.DataForwardTimer, 5);
    EXPECT_EQ(d0.ExtendedTxTurnOn, 10);
    EXPECT_EQ(d0.ExternalIo, 0x0A | 0x01);
    // The stored 300 was kept while the fan had no line. Choosing the fan is an edit that brings
    // its scale into use, so the scale's top value, 255, is stored instead.
    EXPECT_EQ(d0.TxControlledFanValue, 255);
    EXPECT_EQ(std::make_tuple(d1.ParityBits, d1.StopBits, d1.DataBits), std::make_tuple(1, 3, 2));

    // An edit the record has taken, undone, goes back into the record as well.
    editor.comboDteBaudRate->setCurrentIndex(editor.comboDteBaudRate->findData(3));
    editor.GatherParms();
    EXPECT_EQ(d1.DteBaudRate, 3);
    editor.comboDteBaudRate->setCurrentIndex(editor.comboDteBaudRate->findData(14));
    editor.GatherParms();
    EXPECT_EQ(d1.DteBaudRate, 14);

    // A select voltage chosen, then its control taken away by another choice: the value
    // chosen stays in the record and comes back with the control.
    editor.optionExt1ChanSelect->setChecked(true);
    ASSERT_TRUE(formRadioParms::SetScrollValue(editor.scrollChanSelectVoltage, 47));
    editor.optionExt1Input->setChecked(true);
    EXPECT_FALSE(editor.scrollChanSelectVoltage->isEnabledTo(editor.frameRadioParameters));
    editor.GatherParms();
    EXPECT_EQ(editor.editParms.Dev0.ChannelSelectVoltageValue, 47);
    editor.optionExt1ChanSelect->setChecked(true);
    EXPECT_EQ(editor.scrollChanSelectVoltage->value(), 47);
}

// A data file with a code that no entry of its list stands for: the list shows the code
// itself, marked, and OK saves it unchanged; choosing any other entry is an edit.
TEST_F(Editor, CodeOutsideItsListIsShownAsItselfAndSavedUnchanged)
{
    using Field = std::function<int(const ModemParmImage&)>;
    // One list with a code it has no entry for. The list member is the object name by which the
    // combo box is found, and field reads the code back from any image, so the same steps serve
    // all five lists.
    struct Case {
        const char* list;
        std::function<void(ModemParmImage&)> set;
        Field field;
        const char* shown;
        int fallback; // the entry that used to stand in for the code (-1: the last)
        // The field's value for the list entry picked instead.
        std::function<int(QComboBox*, int)> codeOf;
    };
    // These lists carry the code as item data, so it can differ from the position in the list. The
    // data format and selected channel cases work it out from the index instead.
    auto itemCode = [](QComboBox* combo, int index) { return combo->itemData(index).toInt(); };
    const std::vector<Case> cases{
        {"comboDteBaudRate", [](auto& p) { p.Dev1.DteBaudRate = 4; },
         [](const auto& p) -> int { return p.Dev1.DteBaudRate; }, "4 (not in list)", -1, itemCode},
        {"comboNetBaudRate", [](auto& p) { p.Tune.ChanBW = 1; p.Dev0.NetBaudRate = 8; },
         [](const auto& p) -> int { return p.Dev0.NetBaudRate; }, "8 (not in list)", -1, itemCode},
        {"comboChanBandwidth", [](auto& p) { p.Tune.ChanBW = 3; },
         [](const auto& p) -> int { return p.Tune.ChanBW; }, "3 (not in list)", 0, itemCode},
        {"comboDataFormat", [](auto& p) { p.Dev1.ParityBits = 2; },
         [](const auto& p) -> int { return p.Dev1.ParityBits; }, "Parity 2, Stop 1, Data 3 (not in list)", 0,
         [](QComboBox*, int index) { return static_cast<int>(RadioParmsCodes::DataFormatOf(index).parityBits); }},
        {"comboSelectedChan", [](auto& p) { p.Dev0.ExternalIo = 0; p.Dev0.SelectedChannelIndex = 20; },
         [](const auto& p) -> int { return p.Dev0.SelectedChannelIndex; }, "21 (not in list)", -1,
         [](QComboBox*, int index) { return index; }},
    };
    const std::string file = Path("outside.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ModemParmImage image = SixteenChannelImage();
        c.set(image);
        ASSERT_TRUE(DidararIVSpecial::SaveParmFile(file, image));
        // Clears the special code from UserParms, so that it can only come back through the file.
        UserParms = DefaultImage();
        ASSERT_TRUE(DidararIVSpecial::LoadParmFile(UserParms, file));
        // The value as loaded from the file, which an OK without an edit must leave in place.
        const int stored = c.field(UserParms);

        ParmWindows::OpenRadioParms();
        formRadioParms& editor = GlobalWindow<formRadioParms>();
        ASSERT_TRUE(editor.loaded);
        auto* combo = editor.findChild<QComboBox*>(c.list);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentText().toStdString(), c.shown);
        QTest::mouseClick(editor.buttonOK, Qt::LeftButton);
        ASSERT_FALSE(editor.loaded);
        EXPECT_EQ(c.field(UserParms), stored);

        // Choosing the entry that used to stand in for the code is an edit.
        ParmWindows::OpenRadioParms();
        ASSERT_TRUE(editor.loaded);
        // The marked entry stands last when there is one, so taking it off the count leaves the
        // indexes of the real entries unchanged. A fallback of -1 then means the last real entry
        // and not the marked one.
        int entries = combo->count();
        if (combo->itemText(entries - 1).endsWith("(not in list)"))
            --entries;
        const int other = c.fallback < 0 ? entries - 1 : c.fallback;
        ASSERT_GE(other, 0);
        combo->setCurrentIndex(other);
        // Read while the editor is still open and its list still shows the entry that was picked.
        const int chosen = c.codeOf(combo, other);
        QTest::mouseClick(editor.buttonOK, Qt::LeftButton);
        ASSERT_FALSE(editor.loaded);
        EXPECT_EQ(c.field(UserParms), chosen);
        // Guards the test itself: if the picked entry had the stored code, the check above would
        // pass even though the edit was ignored.
        EXPECT_NE(chosen, stored);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Editor, QuarterChannelOffersItsSpeedsAndTheEncodeBox)
{
    formRadioParms& editor = Open(unit);
    // Entry 2 is quarter channel. It forces the compatibility choice to its first entry and locks
    // it, and it refills the speed list, landing on the first of two speeds.
    editor.comboChanBandwidth->setCurrentIndex(2);
    EXPECT_EQ(editor.comboZoruvurMCompatibility->currentIndex(), 0);
    EXPECT_FALSE(editor.comboZoruvurMCompatibility->isEnabled());
    ASSERT_EQ(editor.comboNetBaudRate->count(), 2);
    EXPECT_EQ(editor.comboNetBaudRate->itemText(0), "2400 Quarter Chan");
    EXPECT_EQ(editor.comboNetBaudRate->currentIndex(), 0);
    // isHidden reports whether the box itself was hidden; isVisible would also be false whenever
    // its page is not the one in front.
    EXPECT_FALSE(editor.checkInvertData->isHidden());
    editor.comboNetBaudRate->setCurrentIndex(1);
    EXPECT_TRUE(editor.checkInvertData->isHidden());

    // Full channel lands on the fastest speed; the Zoruvur-M compatibility then leaves two.
    editor.comboChanBandwidth->setCurrentIndex(0);
    EXPECT_EQ(editor.comboNetBaudRate->currentText(), "19200 Full Chan");
    editor.comboZoruvurMCompatibility->setCurrentIndex(1);
    // The speed in use, 19200, is no longer offered with the compatibility on, so the choice has
    // to fall to 9600, the faster of the two that remain.
    EXPECT_EQ(editor.comboNetBaudRate->count(), 2);
    EXPECT_EQ(editor.comboNetBaudRate->currentText(), "9600 Full Chan");
}

TEST_F(Editor, ValueLabelsFollowTheirScales)
{
    formRadioParms& editor = Open(SixteenChannelImage());
    struct Row {
        QScrollBar* bar;
        int value;
        QLabel* label;
        const char* text;
    };
    // Each label is worked out from the scroll position: 240 * 50 = 12000 for the suspend period,
    // 20 * 5 = 100 for the preamble, -130 + 90 = -40 for the threshold, 100 / 10 = 10.0 for the
    // voltage.
    const std::vector<Row> rows{
        {editor.scrollSuspendPeriod, 240, editor.labelSuspendPeriod, "12000"},
        {editor.scrollExtTxTurnOn, 20, editor.labelExtPreamble, "100"},
        {editor.scrollRssiThreshold, 0, editor.labelRssiThreshold, "-130 dBm"},
        {editor.scrollRssiThreshold, 90, editor.labelRssiThreshold, "-40 dBm"},
        {editor.scrollChanSelectVoltage, 100, editor.labelChanSelectVoltage, "10.0"},
        {editor.scrollCwidInterval, 0, editor.labelCwidInterval, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_TRUE(formRadioParms::SetScrollValue(row.bar, row.value));
        EXPECT_EQ(row.label->text(), row.text);
    }
    // Relies on the last row of the table, which left the CWID interval at 0: without an interval
    // the CWID text is locked.
    EXPECT_FALSE(editor.textCwid->isEnabledTo(editor.frameModemParms));

    // The scan time is offered to a remote on a sixteen-channel modem without sleep or a
    // channel select.
    editor.optionExt1Input->setChecked(true);
    editor.comboSleepMode->setCurrentIndex(0);
    // The table above left the suspend period at 240, so it has to go back to 0 before the scan
    // time is offered.
    ASSERT_TRUE(formRadioParms::SetScrollValue(editor.scrollSuspendPeriod, 0));
    ASSERT_TRUE(editor.scrollChanScanTime->isEnabledTo(editor.frameRadioParameters));
    // The label is the position times 20, so 3 gives 60 and 250 gives 5000, but position 2 reads
    // "0" and not 40.
    for (const auto& [value, text] : std::vector<std::pair<int, const char*>>{{2, "0"}, {3, "60"}, {250, "5000"}}) {
        ASSERT_TRUE(formRadioParms::SetScrollValue(editor.scrollChanScanTime, value));
        EXPECT_EQ(editor.labelChanScanTime->text(), text);
    }
    editor.GatherParms();
    // The record takes the scroll position, 250, and not the 5000 on the label.
    EXPECT_EQ(editor.editParms.Dev0.ChannelScanTimeValue, 250);
}

TEST_F(Editor, MasterLocksSleepAndChannelScanUntilRemote)
{
    ModemParmImage image = SixteenChannelImage();
    // Removes the channel select and the suspend period, which would otherwise keep the scan time
    // locked from the start.
    image.Dev0.ExternalIo = 0;
    image.Dev0.SuspendPeriod = 0;
    image.Dev0.ChannelScanTimeValue = 9;
    formRadioParms& editor = Open(image);
    ASSERT_TRUE(editor.scrollChanScanTime->isEnabledTo(editor.frameRadioParameters));
    EXPECT_EQ(editor.scrollChanScanTime->value(), 9);

    editor.comboSleepMode->setCurrentIndex(1);
    EXPECT_EQ(editor.labelSuspendPeriod->text(), "100");
    EXPECT_EQ(editor.labelActivityTimeout->text(), "0");
    // Choosing master while sleep is on must also undo the sleep: the mode goes back to its first
    // entry and the activity timeout from 0 to 5, not to the 30 the set came with.
    editor.optionMaster->setChecked(true);
    EXPECT_EQ(editor.comboSleepMode->currentIndex(), 0);
    EXPECT_FALSE(editor.comboSleepMode->isEnabledTo(editor.frameModemParms));
    EXPECT_EQ(editor.labelActivityTimeout->text(), "5");
    EXPECT_FALSE(editor.scrollChanScanTime->isEnabledTo(editor.frameRadioParameters));
    editor.optionRemote->setChecked(true);
    EXPECT_TRUE(editor.comboSleepMode->isEnabledTo(editor.frameModemParms));
    // The scan time of 9 outlives both the sleep choice and the spell as master, when its control
    // was locked.
    EXPECT_EQ(editor.scrollChanScanTime->value(), 9);
}

TEST_F(Editor, FailingFrequencyKeepsUserParmsAndSelectsTheField)
{
    ModemParmImage image = SixteenChannelImage();
    image.Freq[5].RxFreq = 100000000; // far outside the deck's band
    // Questions raised by the frequency check are answered No, so the bad channel is not accepted.
    for (int i = 0; i < 8; ++i)
        boxes.Answer(Platform::MsgResult::No);
    formRadioParms& editor = Open(image);
    // Makes UserParms differ from the set in the editor. Otherwise a failed save that stored the
    // set anyway could not be told from one that left UserParms alone.
    UserParms = unit;

    EXPECT_FALSE(editor.SaveChanges());
    EXPECT_EQ(UserParms, unit);
    EXPECT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(editor.tabModemRadioParms->currentIndex(), 3);
    // Channel index 5 can be the first row, so the scale goes to 5 and the focus to row 0.
    EXPECT_EQ(editor.scrollFreqChannels->value(), 5);
    EXPECT_EQ(editor.focusWidget(), editor.textRxFreq[0]);

    // A channel beyond the scale's last position: the last four rows, the field of its row.
    editor.SelectFrequencyInError(14);
    // Index 14 cannot be the first row because the scale ends at 12, so its field is in row 14 -
    // 12 = 2.
    EXPECT_EQ(editor.scrollFreqChannels->value(), 12);
    EXPECT_EQ(editor.focusWidget(), editor.textTxFreq[2]);
    EXPECT_EQ(editor.labelFreqChanNum[2]->text(), "1&5:");
    // Numbers below 16 mean a transmit frequency, and from 16 on the receive frequency of channel
    // index n - 16. Here 31 is index 15, row 3 at position 12.
    editor.SelectFrequencyInError(16 + 15);
    EXPECT_EQ(editor.focusWidget(), editor.textRxFreq[3]);
    EXPECT_EQ(editor.labelFreqChanNum[3]->text(), "1&6:");

    // The window resized after the selection (as when it is laid out after it opened): the
    // rows and the focus stay on channel 16.
    editor.SubWindow()->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(editor.focusWidget(), editor.textRxFreq[3]);
    EXPECT_EQ(editor.labelFreqChanNum[3]->text(), "1&6:");
    editor.SubWindow()->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(editor.scrollFreqChannels->value(), 12);
    EXPECT_EQ(editor.labelFreqChanNum[3]->text(), "1&6:");
}

TEST_F(Editor, InvalidShortIdIsReportedAndStoredAsOne)
{
    formRadioParms& editor = Open(unit);
    editor.textShortID->setText("255");
    // A bad ID does not stop the gathering: it is reported once, and 1 takes its place in both
    // fields that hold the ID.
    editor.GatherParms();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "An ID of 255 is an Invalid Short ID!");
    EXPECT_EQ(editor.editParms.Identity.shortId, 1);
    EXPECT_EQ(editor.editParms.Dev0.OriginAddress, 1);
}

TEST_F(Editor, EntryFieldsRefuseWhatCannotGoIntoACommand)
{
    formRadioParms& editor = Open(unit);
    for (const auto& [key, kept] : std::vector<std::pair<int, bool>>{{';', false}, {'@', false}, {'A', true}, {'7', true}}) {
        // The handler takes the key by reference and sets it to 0 to refuse it, so it needs a
        // variable it can change.
        int code = key;
        editor.textCwid_KeyPress(code);
        EXPECT_EQ(code != 0, kept) << static_cast<char>(key);
    }
    editor.textComment->setText("");
    editor.textComment->setFocus();
    editor.textComment->insert("Tank\t2\r");
    // Text with a control character is refused as a whole; the tab and the return are not stripped
    // to leave the rest.
    EXPECT_EQ(editor.textComment->text(), "");
    editor.textComment->insert("Tank 2");
    EXPECT_EQ(editor.textComment->text(), "Tank 2");
}

TEST_F(Editor, FrequencyWarpNeedsTheOperatorsConsent)
{
    formRadioParms& editor = Open(unit);
    boxes.Answer(Platform::MsgResult::Cancel);
    editor.checkEnableFreqWarp->setChecked(true);
    // The question comes while the box is being ticked, so by the next line the answer has already
    // taken effect: Cancel takes the tick off again and the warp field stays locked.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().title, "Enable Frequency Warp Adjustment");
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    EXPECT_FALSE(editor.checkEnableFreqWarp->isChecked());
    EXPECT_FALSE(editor.textFreqWarp->isEnabledTo(editor.frameRadioParameters));

    boxes.Answer(Platform::MsgResult::OK);
    editor.checkEnableFreqWarp->setChecked(true);
    EXPECT_TRUE(editor.textFreqWarp->isEnabledTo(editor.frameRadioParameters));
    editor.textFreqWarp->setText("-12");
    editor.GatherParms();
    // The consent is kept in the program's state and not in the parameter set; the warp value
    // itself goes into the channel's record.
    EXPECT_TRUE(AppState::FreqWarpEnabled);
    EXPECT_EQ(editor.editParms.Freq[0].FreqWarpAdj, -12);
}

TEST_F(Editor, PageKeysScrollTheRowsOnlyOnTheFrequencyPage)
{
    formRadioParms& editor = Open(SixteenChannelImage());
    int key = KeyCodes::KeyPageDown;
    // The handler reports through the key variable: unchanged means the key passes on, 0 means it
    // was used up. That is why the same variable can be sent again below but must be set anew
    // after a call that used it.
    editor.Form_KeyDown(key, 0);
    EXPECT_EQ(key, KeyCodes::KeyPageDown); // another page: the key passes on
    editor.tabModemRadioParms->setCurrentIndex(3);
    editor.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(editor.scrollFreqChannels->value(), 1);
    key = KeyCodes::KeyPageUp;
    editor.Form_KeyDown(key, 0);
    key = KeyCodes::KeyPageUp;
    editor.Form_KeyDown(key, 0); // refused below 0, still swallowed
    EXPECT_EQ(key, 0);
    EXPECT_EQ(editor.scrollFreqChannels->value(), 0);
}

} // namespace
