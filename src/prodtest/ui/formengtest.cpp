#include "prodtest/ui/formengtest.h"

#include "app/appstate.h"
#include "diagnostics/levelconv.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "link/ui/heldlinebox.h"
#include "modem/ui/commandretryrule.h"
#include "paramui/ui/guarded.h"
#include "platform/dde.h"
#include "prodtest/ui/consolewidgets.h"
#include "radio/channelparms.h"
#include "radio/fcsettings.h"
#include "radio/imageradio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

using namespace TestConsole;
using ConsoleWidgets::MakeLabel;
using ConsoleWidgets::SelectedItemData;

namespace {

constexpr const char* kHelpTexts[] = {
    "Pg Up/Dn:", "Adj Up/Dn x 1", "Ctrl Pg Up/Dn:", "Adj Up/Dn x 10",
    "F5: Tx on Tx Freq", "F6: Rx on Rx Freq", "F8: Send Freqs",
};

std::int32_t ToHz(double value)
{
    return Convert::CLng(value).value_or(0);
}

} // namespace

formEngTest::formEngTest() : TestConsoleWindow("formEngTest", ConsoleKind::Engineering)
{
    setWindowTitle("Engineer Test");
    for (int type = 0; type < 3; ++type)
        comboRadioType->addItem(QString::fromLatin1(type == 0 ? "M610" : type == 1 ? "M620" : "M690"), type);
    for (int range = 0; range <= 9; ++range)
        comboRadioRange->addItem(QString::number(range), range);
    comboRadioType->setCurrentIndex(-1);
    comboRadioRange->setCurrentIndex(-1);
    for (const char* text : kHelpTexts)
        labelHelp.push_back(MakeLabel(*this, "labelHelp", text));
    checkTest = new QCheckBox("Test&1", this);
    checkTest->setObjectName("checkTest");
    checkTest->setChecked(true);
    checkDdeEnable = new QCheckBox("&DDE En:", this);
    checkDdeEnable->setObjectName("checkDdeEnable");
    Layout();

    connect(checkTest, &QCheckBox::toggled, this,
            [this](bool) { ParmUi::Guarded("checkTest_Click", [this] { checkTest_Click(); }); });
    connect(checkDdeEnable, &QCheckBox::toggled, this, [this](bool) {
        ParmUi::Guarded("checkDdeEnable_Click", [this] { checkDdeEnable_Click(); });
    });
}

formEngTest::~formEngTest() = default;

void formEngTest::Layout()
{
    auto* settings = new QGridLayout;
    settings->addWidget(SettingsCaption("Radio:", comboRadioType), 0, 0);
    settings->addWidget(comboRadioType, 0, 1);
    settings->addWidget(SettingsCaption("Range:", comboRadioRange), 1, 0);
    settings->addWidget(comboRadioRange, 1, 1);
    settings->addWidget(SettingsCaption("&Rx Freq:", textRxFreq), 2, 0);
    settings->addWidget(textRxFreq, 2, 1);
    settings->addWidget(SettingsCaption("&Tx Freq:", textTxFreq), 3, 0);
    settings->addWidget(textTxFreq, 3, 1);
    settings->addWidget(SettingsCaption("Tx Mo&de:", comboTransmitMode), 4, 0);
    settings->addWidget(comboTransmitMode, 4, 1);
    settings->addWidget(SettingsCaption("Carr&ier:", scrollRssiThreshold), 5, 0);
    settings->addWidget(scrollRssiThreshold, 5, 1);
    settings->addWidget(labelRssiThreshold, 6, 1);
    settings->addWidget(frameSa702xSynth, 7, 0, 1, 2);
    AddDirectAdjustRow(settings, 8, "&Direct Adjust:");
    LayoutConsole(settings, {checkTest, checkDdeEnable});
}

// ---- Load, parameters, unload ------------------------------------------------------------------

void formEngTest::ClearPendingFlags()
{
    TestConsoleWindow::ClearPendingFlags();
    pendingApplyFreqsDacs = false;
}

void formEngTest::OwnLoad()
{
    ResetSharedControls();
    {
        const QSignalBlocker blockType(comboRadioType);
        const QSignalBlocker blockRange(comboRadioRange);
        const QSignalBlocker blockTest(checkTest);
        const QSignalBlocker blockDde(checkDdeEnable);
        comboRadioType->setCurrentIndex(-1);
        comboRadioRange->setCurrentIndex(-1);
        checkTest->setChecked(true); // DTR is not set at load
        checkDdeEnable->setChecked(false);
    }
    LoadShared();
    textRxFreq->SetValue(AppState::EngRxFreq);
    textTxFreq->SetValue(AppState::EngTxFreq);
}

void formEngTest::TakeParms()
{
    DidararIVSynthesizer::GetChannelRadioParms(radioParms, modemParms, 0);
    if (const auto hz = FieldHz(*textTxFreq))
        radioParms.TxFreq = *hz;
    if (const auto hz = FieldHz(*textRxFreq))
        radioParms.RxFreq = *hz;
    // The scroll bar shows the modem's threshold within its limits; RssiThresh keeps it.
    scrollRssiThreshold->setValue(Convert::Clamp<int>(radioParms.RssiThresh, scrollRssiThreshold->minimum(),
                                                      scrollRssiThreshold->maximum()));
    ConsoleWidgets::SelectOption(radioParms.Sa7026Synth ? *optionSa7026Synth : *optionSa7025Synth);
    ShowRadioSettings();
}

bool formEngTest::Form_Unload()
{
    AppState::EngRxFreq = ToHz(textRxFreq->Value());
    AppState::EngTxFreq = ToHz(textTxFreq->Value());
    return TestConsoleWindow::Form_Unload();
}

void formEngTest::RestoreFormParameters(const std::string& fileName, const std::string& sectionName)
{
    ToolWindow::RestoreFormParameters(fileName, sectionName);
    const auto readHz = [&](const char* key, double& value) {
        const auto current = Convert::CLng(value).value_or(0);
        if (const auto hz = Convert::ParseInt32(General::ReadIni(fileName, sectionName, key, current)))
            value = *hz;
    };
    readHz("Rx Freq", AppState::EngRxFreq);
    readHz("Tx Freq", AppState::EngTxFreq);
}

void formEngTest::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    if (!wasLoaded)
        return;
    ToolWindow::SaveFormParameters(fileName, sectionName);
    General::WriteIni(fileName, sectionName, "Rx Freq", ToHz(AppState::EngRxFreq));
    General::WriteIni(fileName, sectionName, "Tx Freq", ToHz(AppState::EngTxFreq));
}

// ---- Step routines -----------------------------------------------------------------------------

void formEngTest::TakeChannelFromControls(bool recomputeDacs)
{
    ChannelRadioParms& r = radioParms;
    const auto type = SelectedItemData(*comboRadioType);
    const auto range = SelectedItemData(*comboRadioRange);
    if (type)
        r.RadioType = *type;
    if (range)
        r.RadioRange = *range;
    r.RssiThresh = static_cast<std::int16_t>(scrollRssiThreshold->value());
    if (const auto hz = FieldHz(*textRxFreq))
        r.RxFreq = *hz;
    if (recomputeDacs)
        r.FrontSet = DidararIVSynthesizer::InterpolateDac(r.RxFreq, r.RadioType, r.RadioRange, false, r.FrontAdj);
    if (const auto hz = FieldHz(*textTxFreq))
        r.TxFreq = *hz;
    if (recomputeDacs)
        r.ModSet = DidararIVSynthesizer::InterpolateDac(r.TxFreq, r.RadioType, r.RadioRange, true, r.ModAdj);
    r.UserPwrSet = 255;
    if (recomputeDacs)
        r.PwrSet = DidararIVSynthesizer::InterpolateDac(r.TxFreq, r.RadioType, r.RadioRange, true, r.PwrAdj);
    r.PwrMeter = 0;
    r.Sa7026Synth = optionSa7026Synth->isChecked();
    r.TxSelect = transmitting;
    textTxFreq->SetValue(r.TxFreq);
    textRxFreq->SetValue(r.RxFreq);
}

void formEngTest::ApplyTestFrequencies(bool recomputeDacs)
{
    bool& pending = recomputeDacs ? pendingApplyFreqsDacs : pendingApplyFreqs;
    if (!MaySendNow(pending))
        return;
    TakeChannelFromControls(recomputeDacs);
    DidararIVSynthesizer::UpdateFcAdjust(radioParms, &CnFcCaption(), true, recomputeDacs, false, 0);
    SendAndAwait(StateApplyTxOff, [this] { SendText("TXOFF"); });
    ShowRadioSettings();
    pending = false;
}

void formEngTest::RunPendingApplyFreqsDacs()
{
    if (pendingApplyFreqsDacs) {
        pendingApplyFreqsDacs = false;
        ApplyTestFrequencies(true);
    }
}

void formEngTest::FillDeckSettings()
{
    // The DAC settings go as they stand: the adjust keys changed them before.
    TakeChannelFromControls(false);
    DidararIVSynthesizer::UpdateFcAdjust(radioParms, &CnFcCaption(), true, false, false, 0);
}

void formEngTest::UpdateFcForKeying()
{
    DidararIVSynthesizer::UpdateFcAdjust(radioParms, &CnFcCaption(), true, false, false, 0);
}

void formEngTest::ShowRadioSettings()
{
    ConsoleWidgets::SelectByItemData(*comboRadioType, radioParms.RadioType);
    ConsoleWidgets::SelectByItemData(*comboRadioRange, radioParms.RadioRange);
    TestConsoleWindow::ShowRadioSettings();
}

// ---- Adjustments -------------------------------------------------------------------------------

std::int16_t* formEngTest::MemberOf(AdjustKind kind, bool txFcSide)
{
    ChannelRadioParms& r = radioParms;
    switch (kind) {
    case adjPower:
        return &r.PwrSet;
    case adjPowerCal:
        return &r.PwrCalAdj;
    case adjModFlatness:
        return &r.ModSet;
    case adjTxDeviation:
        return &r.DevSet;
    case adjRxGain:
        return &r.GainSet;
    case adjRssiCal:
        return &r.RssiCalAdj;
    case adjFrontEnd:
        return &r.FrontSet;
    case adjFreqWarp:
        return &r.FreqWarpAdj;
    case adjCnFc:
        return txFcSide ? &r.TxFcSet : &r.RxFcSet;
    }
    return nullptr;
}

std::int16_t* formEngTest::AdjustSource(AdjustKind kind, AdjustInput input)
{
    return AdjustTarget(kind, input);
}

std::int16_t* formEngTest::AdjustTarget(AdjustKind kind, AdjustInput input)
{
    // The keys follow the channel's transmit selection, the Send button the keying state.
    return MemberOf(kind, input == AdjustInput::Keys ? radioParms.TxSelect : transmitting);
}

std::int16_t* formEngTest::DdeAdjustTarget(AdjustKind kind, std::int16_t /*pairCode*/)
{
    return MemberOf(kind, transmitting);
}

// ---- Keys and controls -------------------------------------------------------------------------

void formEngTest::Form_KeyDown(int& keyCode, int shift)
{
    const int state = shift & 7;
    // A key that acts on the unit waits behind a partner's requests made before it.
    const bool stepKey = (keyCode == KeyCodes::KeyPageUp || keyCode == KeyCodes::KeyPageDown) &&
                         (state == 0 || state == KeyCodes::CtrlMask);
    const bool functionKey =
        state == 0 && (keyCode == KeyCodes::KeyF5 || keyCode == KeyCodes::KeyF6 || keyCode == KeyCodes::KeyF1 + 7);
    if ((stepKey || functionKey) && !ControllerMode() && KeepOperatorKey(keyCode, shift)) {
        keyCode = 0;
        return;
    }
    switch (keyCode) {
    case KeyCodes::KeyPageUp:
    case KeyCodes::KeyPageDown: {
        if (state != 0 && state != KeyCodes::CtrlMask)
            return;
        const bool up = keyCode == KeyCodes::KeyPageUp;
        const bool ctrl = state == KeyCodes::CtrlMask;
        keyCode = 0;
        AdjustByStep(up ? (ctrl ? 10 : 1) : (ctrl ? 246 : 255));
        return;
    }
    case KeyCodes::KeyF5:
        if (state != 0)
            return;
        keyCode = 0;
        if (ControllerMode()) {
            // The partner's transmitter is asked for, not this cable's unit: no activation,
            // read, adjustment or return of that unit keys it because of this key. The meter
            // shows the partner transmitting once it answers that it keyed its unit ("OK Tx");
            // a refusal ("NO Tx") leaves it showing what the partner last told. The partner
            // may key as soon as it reads the line: letting go of it tells it "TXOFF" from now.
            keyedPartner = true;
            SetDdeSource("TXON " + std::to_string(SelectedTransmitMode()));
        } else {
            SendTxOn();
        }
        return;
    case KeyCodes::KeyF6:
        if (state != 0)
            return;
        keyCode = 0;
        if (ControllerMode()) {
            keyedPartner = false;
            partnerTransmitting = false;
            UpdateLevelMeter();
            SetDdeSource("TXOFF");
            // A unit on this cable that the operator keyed before controller mode began is
            // unkeyed too: after F6 no transmitter this console keyed is left on.
            if (transmitting || transmitterKeyed)
                SendTxOff();
        } else {
            SendTxOff();
        }
        return;
    case KeyCodes::KeyF1 + 7: // F8
        if (state != 0)
            return;
        keyCode = 0;
        if (ControllerMode())
            SetDdeSource("Freq=" + textRxFreq->Text());
        else
            ApplyTestFrequencies(false);
        return;
    case KeyCodes::KeyF9:
        if (state != 0)
            return;
        keyCode = 0;
        ReadModemParms();
        return;
    default:
        return;
    }
}

void formEngTest::checkTest_Click()
{
    classComm& link = CommandRetryRule::Link();
    if (!LinkHoldGate::LineBoxMayChange(*checkTest, link, link.GetDTR()))
        return;
    link.SetDtrSignal(checkTest->isChecked());
}

// ---- DDE ---------------------------------------------------------------------------------------

bool formEngTest::ControllerMode() const
{
    return checkDdeEnable->isChecked() && ddeDstLinkMode != 0;
}

bool formEngTest::IgnoresPartner() const
{
    return checkDdeEnable->isChecked();
}

void formEngTest::ClearDdeEnable()
{
    checkDdeEnable->setChecked(false);
}

void formEngTest::checkDdeEnable_Click()
{
    if (checkDdeEnable->isChecked())
        LinkToPartner();
    else
        CloseDdeDstLink();
    // The level meter follows the keying of whichever unit the console now drives.
    UpdateLevelMeter();
}

void formEngTest::LinkToPartner()
{
    // Link to the answer item of the engineering console of a running copy of the program.
    if (!SetDdeDstLink(VersionInfo::ProductName, DdeTopic, AnswerItem)) {
        DropDdeLink();
        return;
    }
    // The partner links back to this console's answer item, under the name this copy serves,
    // and takes the item's text at once: a command passed to an earlier partner (a "TXON")
    // must not reach this one, so the item starts empty.
    lastDdeAnswer.clear();
    labelDdeSrc->clear();
    const std::string request = "App=" + Platform::Dde::ApplicationName() + " Topic=" + DdeTopic +
                                " Item=" + AnswerItem;
    ddeDstLink.Execute(request);
    labelTest->setText(ConsoleWidgets::ToQt(request));
    // The partner tells its keying now and whenever it changes without this console, so that
    // the console shows what the partner does, not what it last passed on.
    ddeDstLink.Execute("TXSTATE");
}

void formEngTest::DdeFrequency(std::int32_t freqHz)
{
    textTxFreq->SetValue(freqHz);
    textRxFreq->SetValue(freqHz);
    ApplyTestFrequencies(true);
}

void formEngTest::AnswerPowerReading(float watts, const std::string& /*frameText*/)
{
    if (!DdeLinked() || checkDdeEnable->isChecked())
        return;
    double shown = watts;
    // A controller console (it asked for keying reports) shows the reading on its own meter,
    // in its own unit: it is told watts.
    if (checkDbmPwr->isChecked() && !ddeKeyingReports) {
        const std::int16_t tenths = Convert::CInt(static_cast<double>(watts) * 10.0).value_or(0);
        shown = Diagnostics::WattsToDbm(tenths);
    }
    // A single-precision value: at most seven significant digits.
    const double single = static_cast<float>(shown);
    SetDdeSource("ddePower=" + Convert::CStr(Convert::RoundSignificant(single, 7)));
}

void formEngTest::AnswerRssiReading(std::int16_t dbm, const std::string& /*frameText*/)
{
    if (!DdeLinked() || checkDdeEnable->isChecked())
        return;
    SetDdeSource("ddeRSSI=" + Convert::CStr(dbm));
}
