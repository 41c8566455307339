/*
 * Searches for the receive gain at which the measured peak level meets the goal, then offers to
 * write it to the unit. The deck is tuned with the gain in the field, four peak readings are
 * taken, and EvaluateSeries either accepts the gain or puts a new one into the field and tunes
 * again. The state of the search is readingCount: 0 to 3 while a series is filling, 4 when none is
 * running. Peaks are requested on every diagnostics tick either way, so the meter stays live, but
 * they are stored only within a series. A gain whose save has to wait is kept in gainFound_ until
 * it can be written.
 */
#include "calibration/ui/formrxgain.h"

#include "calibration/calreadings.h"
#include "calibration/rxgaincalc.h"
#include "calibration/ui/calwindowkit.h"
#include "diagnostics/levelconv.h"
#include "diagnostics/replyparsers.h"
#include "foundation/convert.h"
#include "foundation/modes.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"
#include "modem/ui/modemwindowkit.h"
#include "paramui/parmjobs.h"
#include "platform/dialogs.h"
#include "radio/imageradio.h"
#include "radio/radionames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using CalWindowKit::MakeLabel;
using CalWindowKit::SetLabel;

namespace {

TextNum* MakeField(QWidget* parent, const char* name, int type, const char* format, double maximum,
                   int length, double step, double pageStep)
{
    auto* field = new TextNum(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setNumtype(type);
    field->setNumformat(format);
    field->setNummax(maximum);
    // The length counts the decimal point too: 3 for "5.0", 4 for "0.05", 7 for "999.999".
    field->setMaxlength(length);
    field->SetSteps(step, pageStep);
    QObject::connect(field, &TextNum::BeginDrag, field, [field] { field->Drag(); });
    QObject::connect(field, &TextNum::DragDrop, field,
                     [field](QWidget* source, QPoint) { DragCopy::DropText(field, source); });
    return field;
}

} // namespace

// The two deck steps are handed to the base class, whose DeckBlockReply and DeckBlockTimeout deal
// with them. That leaves GainStepPeak as the one measuring step handled here.
formRxGain::formRxGain()
    : CalCommandWindow("formRxGain", CalFrameOptions(1, true, false),
                       {GainStepDeckBlock0, GainStepDeckBlock1})
{
    setWindowTitle("Auto Rx Gain Adjust");

    textAutoRxGainVpp =
        MakeField(this, "textAutoRxGainVpp", TextNum::TypeDecimal, "0.0", 5.0, 3, 0.1, 1.0);
    textDeltaVpp = MakeField(this, "textDeltaVpp", TextNum::TypeDecimal, "0.00", 5.0, 4, 0.01, 0.1);
    textAdjustFactor =
        MakeField(this, "textAdjustFactor", TextNum::TypeDecimal, "0.000", 999.999, 7, 0.001, 0.1);
    textGainAdj = MakeField(this, "textGainAdj", TextNum::TypeWhole, "", 255, 3, 1, 10);
    const char* captions[4] = {"&Rx Level Vpp Goal:", "Delta to Complete (V):", "Adjust Factor (V):",
                               "Rx Gain Adj:"};
    TextNum* fields[4] = {textAutoRxGainVpp, textDeltaVpp, textAdjustFactor, textGainAdj};
    auto* inputs = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        labelRxGain[static_cast<std::size_t>(i)] = MakeLabel(this, "labelRxGain", captions[i]);
        labelRxGain[static_cast<std::size_t>(i)]->setBuddy(fields[i]);
        inputs->addWidget(labelRxGain[static_cast<std::size_t>(i)], i, 0);
        inputs->addWidget(fields[i], i, 1);
    }

    labelProg = MakeLabel(this, "labelProg", "Getting Modem Settings...");
    labelFreq = MakeLabel(this, "labelFreq", "Please Wait");
    labelTitleLevel = MakeLabel(this, "labelTitleLevel", "Rx Level");
    labelCurrentLevel = MakeLabel(this, "labelCurrentLevel", "0.0 Vpp");
    panelCurrentLevel = new Panel3D(this);
    panelCurrentLevel->setObjectName("panelCurrentLevel");
    panelCurrentLevel->setMinimumSize(200, 20);
    labelLevel = MakeLabel(this, "labelLevel", "......................");
    buttonOK = ModemWindowKit::MakeButton(*this, "buttonOK", "&OK");
    buttonCancel = ModemWindowKit::MakeButton(*this, "buttonCancel", "&Cancel");

    auto* meter = new QVBoxLayout;
    meter->addWidget(labelTitleLevel);
    meter->addWidget(labelCurrentLevel);
    meter->addWidget(panelCurrentLevel);
    auto* top = new QHBoxLayout;
    top->addLayout(inputs);
    top->addLayout(meter);
    LayOutWindow(top, {buttonOK, buttonCancel});

    connect(buttonOK, &QPushButton::clicked, this, [this] { buttonOK_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
}

formRxGain::~formRxGain() = default;

// ---- Frame hooks ---------------------------------------------------------------------------

void formRxGain::ClearPendingFlags()
{
    CalCommandWindow::ClearPendingFlags();
    pendingPeak = false;
}

void formRxGain::EnableFields(bool on)
{
    // Locked during a search because EvaluateSeries reads goal, delta, factor and gain from the
    // fields on every pass: an edit halfway would change the terms of the search.
    for (TextNum* field : {textAutoRxGainVpp, textDeltaVpp, textAdjustFactor, textGainAdj})
        field->setEnabled(on);
}

void formRxGain::OwnLoad()
{
    ResetOpening(false);
    SetLabel(labelCurrentLevel, "0.0 Vpp");
    panelCurrentLevel->SetFloodPercent(0);
    tunePoint = 1;
    // 4 means no series is running: the meter shows peaks at once, but none is stored until OK
    // sets the count to 0.
    readingCount = 4;
    clampCount = 0;
    gainFound_.reset();
    textAutoRxGainVpp->SetValue(autoRxGainVpp);
    textDeltaVpp->SetValue(0.05);
    textAdjustFactor->SetValue(64);
    // Outside engineer mode the fields only show values; the search itself still writes the gain
    // into its field.
    EnableFields(EngineerMode);
}

void formRxGain::TakeChannel()
{
    // Starts from channel 0 of the unit's set and lays the test point over it, so settings from an
    // earlier unit or pass don't remain in calChannel.
    DidararIVSynthesizer::GetChannelRadioParms(calChannel, modemParms, 0);
    Calibration::ApplyTestPoint(calChannel, TestRadSpecs, tunePoint, rxFreqOffset, txFreqOffset);
    // While its save is owed the field shows the gain found, the gain OK writes.
    textGainAdj->SetValue(SaveOwed() && gainFound_ ? *gainFound_ : calChannel.GainAdj);
    SetLabel(labelProg, "Set Signal Generator to");
    SetLabel(labelFreq, RadioGeneral::FormatMHzUnit(calChannel.RxFreq));
}

void formRxGain::StopMeasuring()
{
    // The series and the gain found so far go (the search runs again from the unit's gain):
    // the read sets the gain field anew.
    readingCount = 4;
    clampCount = 0;
    EnableFields(EngineerMode);
}

bool formRxGain::HoldsReadings() const
{
    // A half-filled series never counts as something to keep, since it can be measured again from
    // the unit's gain.
    return false;
}

void formRxGain::DropAllReadings()
{
    gainFound_.reset();
}

// A series is measured again from the unit's gain after a line event: only a save owed is
// set aside, with the gain it writes.
std::any formRxGain::PointsAside()
{
    return KeepFieldsAside(gainFound_);
}

void formRxGain::PointsBack(const std::any& points)
{
    PutFieldsBack(points, gainFound_);
}

void formRxGain::RunPendingRequests()
{
    CalCommandWindow::RunPendingRequests();
    if (pendingPeak) {
        // Cleared before the request, because RequestPeak passes the same flag on and may set it
        // again; clearing it afterwards would lose that request.
        pendingPeak = false;
        RequestPeak();
    }
}

std::string formRxGain::MeasurementSummary() const
{
    return "Rx Gain Adj " + std::to_string(GainFieldValue());
}

void formRxGain::DiagnosticsTick()
{
    RequestPeak();
}

std::int16_t formRxGain::GainFieldValue() const
{
    // A field that doesn't convert to a 16-bit number falls back to the channel's gain, so tuning,
    // evaluation and saving always have a value to work with.
    return Convert::CInt(textGainAdj->Value()).value_or(calChannel.GainAdj);
}

// ---- Requests ------------------------------------------------------------------------------

void formRxGain::StartTuneDeck()
{
    Calibration::ApplyTestPoint(calChannel, TestRadSpecs, tunePoint, rxFreqOffset, txFreqOffset);
    // The gain comes from the field, not from the unit, which is how each new value the search
    // tries reaches the deck. Transmit is deselected, as only reception is measured.
    calChannel.GainAdj = GainFieldValue();
    calChannel.TxSelect = false;
    DidararIVSynthesizer::SetChannelFromTable(calChannel, calChannel.RxFreq, calChannel.TxFreq,
                                              tunePoint);
    SendDeckBlocks();
    // The deck this window took over from the test console that opened it may still have its
    // transmitter keyed: "TXOFF" goes out before the window closes.
    txOffBeforeClose = true;
}

void formRxGain::RequestPeak()
{
    RequestReading("GETPEAK", GainStepPeak, pendingPeak);
}

// ---- Replies -------------------------------------------------------------------------------

void formRxGain::RxQspData(std::int16_t rxQspIndex)
{
    // Order matters: replies that belong to closing are taken first, then the entry is checked for
    // null before it is used, and deck block replies are used up before the peak step is looked
    // at.
    if (TakeClosingReply(rxQspIndex))
        return;
    const QspRxEntry* entry = ReplyEntry(rxQspIndex);
    if (entry == nullptr || !IsTextReply(*entry) || DeckBlockReply(*entry))
        return;
    if (stepState == GainStepPeak) {
        if (const auto volts = CollectReply<float>(*entry, Diagnostics::ParsePeakReply, -1.0f))
            TakePeak(*volts);
    }
}

void formRxGain::TakePeak(float volts)
{
    SetLabel(labelCurrentLevel, Convert::FormatNumber(volts, "0.0 V"));
    panelCurrentLevel->SetFloodPercent(Diagnostics::PercentOfSingleB(volts));
    // The exchange is closed before the reading is evaluated, because EvaluateSeries may tune the
    // deck or unload the window.
    SetIdle();
    // After OK the count runs 0, 1, 2, 3; the fourth reading makes it 4, which starts the
    // evaluation and also shuts this gate, so later peaks only move the meter.
    if (readingCount < 0 || readingCount >= 4)
        return;
    readings[static_cast<std::size_t>(readingCount)] = volts;
    ++readingCount;
    if (readingCount == 4)
        EvaluateSeries();
}

void formRxGain::EvaluateSeries()
{
    const Calibration::RxGainResult result =
        Calibration::EvaluateRxGain(readings, textAutoRxGainVpp->Value(), textDeltaVpp->Value(),
                                    textAdjustFactor->Value(), GainFieldValue());
    if (result.complete) {
        Complete();
        return;
    }
    // Counts clamped results over the whole search, not only consecutive ones: a pass without
    // clamping doesn't reset it. OK, StopMeasuring and a new load do.
    if (result.clamped)
        ++clampCount;
    // Must come before SendTuneDeck, since the deck is tuned with the value in this field.
    textGainAdj->SetValue(result.gain);
    if (clampCount >= ClampLimit) {
        Platform::MsgBox(NoSolutionMessage);
        // Set directly instead of through SetIdle, which would start pending requests just as the
        // window closes. Nothing is saved on this path.
        stepState = GainStepIdle;
        Unload();
        return;
    }
    SendTuneDeck();
    // Opened again only after the new tuning was requested; until then the count is still 4 and no
    // peak can enter the next series.
    readingCount = 0;
}

void formRxGain::Complete()
{
    EnableFields(EngineerMode);
    buttonOK->setEnabled(true);
    buttonOK->setFocus();
    const std::int16_t gain = GainFieldValue();
    // The gain found, with the deck's settings at the test point, reaches the radio section and
    // every channel of the unit's set.
    const MeasuredPart gainInSet = [gain, point = tunePoint](ModemParmImage& set) {
        ChannelRadioParms channel;
        DidararIVSynthesizer::GetChannelRadioParms(channel, set, 0);
        channel.GainAdj = gain;
        DidararIVSynthesizer::SetChannelFromTable(channel, channel.RxFreq, channel.TxFreq, point);
        DidararIVSynthesizer::PutChannelRadioParms(set, channel);
    };
    // If the save has to wait, the operator isn't asked now. The stored gain lets TakeChannel show
    // it again and PointsAside carry it over a line event.
    if (OweSaveWhileUnitTaken(ParmJob::WriteTuneSettings, gainInSet)) {
        gainFound_ = gain;
        return;
    }
    const bool save = Platform::MsgBox("Do you want to Save the Rx Gain Adjust?", Platform::MsgButtons::OKCancel) ==
                      Platform::MsgResult::OK;
    stepState = GainStepIdle;
    if (save)
        gainFound_ = gain;
    ProgramAndClose(save, ParmJob::WriteTuneSettings, gainInSet);
}

// ---- Time-outs -----------------------------------------------------------------------------

void formRxGain::ResponseTimeout()
{
    if (DeckBlockTimeout())
        return;
    if (stepState == GainStepPeak) {
        ResendOrGiveUp(
            [this] {
                // The step goes back to idle first, so that the repeated request is sent rather
                // than held back behind the one that got no answer.
                stepState = GainStepIdle;
                RequestPeak();
            },
            [this] {
                // Giving up on a peak shows no message; it hands OK back so that the operator can
                // start the search again.
                buttonOK->setEnabled(true);
                buttonOK->setFocus();
                SetIdle();
            },
            false);
    }
}

// ---- Buttons -------------------------------------------------------------------------------

void formRxGain::buttonOK_Click()
{
    // While a save is owed, OK means writing that gain, not starting a new search that would
    // replace it.
    if (RetryOwedSave())
        return;
    // The series tunes the deck with each gain it tries: refused at once while another
    // window's writing job has the unit, the gain shown left as it is.
    if (!OperatorWriteMayStart())
        return;
    ReleaseHeldStart();
    // No tuning is sent here: the first series measures the deck as it is tuned now, and only its
    // evaluation changes the gain. OK stays disabled until the search completes or a peak goes
    // unanswered.
    readingCount = 0;
    clampCount = 0;
    buttonOK->setEnabled(false);
    EnableFields(false);
}

void formRxGain::buttonCancel_Click()
{
    Unload();
}
