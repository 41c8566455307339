/*
 * Sets the LED colours of the unit from radio buttons and sends them as one code in a "LED "
 * command. Checking an option repaints its indicator and calls SendLedCommand, which sends and
 * waits; RxQspData ends the wait on an OK reply, and timerResponse_Timer resends or gives up.
 * ledState steers this: only ledIdle lets a new code go out, and ledUpdating keeps options checked
 * by the program itself from sending. A second timer, timerTestLed, runs a wipe cycle through the
 * same path.
 */
#include "calibration/ui/formtestleds.h"

#include "calibration/ui/calwindowkit.h"
#include "foundation/ui/panel3d.h"
#include "modem/zoruvurtx.h"
#include "link/linkhold.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Calibration;

namespace {

// The place of a caption is the value of its LedColour: GetSelectedColour casts the button's index
// straight to the enum, so the two orders must stay alike.
constexpr const char* ColourCaptions[4] = {"Yellow", "Red", "Green", "Off"};
constexpr const char* PairCaptions[5] = {"Run / Pwr", "CS / Syn", "Rx / Tx", "RD / TD", "LED Test"};
// Two captions for each pair, upper then lower: pair 1 takes entries 2 and 3, "CS" and "Syn".
constexpr const char* GeneralCaptions[8] = {"Run", "Pwr", "CS", "Syn", "Rx", "Tx", "RD", "TD"};

// Clears every option of a group (an exclusive group cannot be cleared option by option).
void ClearOptions(std::initializer_list<QRadioButton*> options)
{
    for (QRadioButton* option : options)
        option->setAutoExclusive(false);
    for (QRadioButton* option : options)
        option->setChecked(false);
    // Exclusivity comes back last, so that a later choice again unchecks the others of its group.
    for (QRadioButton* option : options)
        option->setAutoExclusive(true);
}

} // namespace

formTestLEDs::formTestLEDs()
{
    setObjectName("formTestLEDs");
    setWindowTitle("Test LEDs");

    for (std::size_t f = 0; f < frameLed.size(); ++f) {
        frameLed[f] = new QGroupBox(QString::fromLatin1(PairCaptions[f]), this);
        frameLed[f]->setObjectName("frameLed");
    }
    auto* pairRow = new QHBoxLayout;
    for (int pair = 0; pair < LedPairs; ++pair) {
        QGroupBox* frame = frameLed[static_cast<std::size_t>(pair)];
        auto* column = new QVBoxLayout(frame);
        const QString name = QStringLiteral("optionLed%1").arg(pair);
        for (int colour = 0; colour < 4; ++colour) {
            // Qt makes radio buttons exclusive among those with the same parent, so a frame for
            // each pair keeps the groups independent.
            auto* option = new QRadioButton(QString::fromLatin1(ColourCaptions[colour]), frame);
            option->setObjectName(name);
            column->addWidget(option);
            optionLed[static_cast<std::size_t>(pair)][static_cast<std::size_t>(colour)] = option;
            // toggled, unlike clicked, also fires when the program checks an option, which the
            // indicators rely on in SelectAllFromCode and StepPairColour. It fires for the option
            // being unchecked too, hence the test.
            connect(option, &QRadioButton::toggled, this, [this, pair](bool checked) {
                if (checked)
                    optionLed_Click(pair);
            });
        }
        pairRow->addWidget(frame);
    }

    QGroupBox* panelFrame = frameLed[4];
    auto* panelColumn = new QVBoxLayout(panelFrame);
    auto makePanelOption = [this, panelFrame, panelColumn](const char* name, const char* caption,
                                                             void (formTestLEDs::*handler)()) {
        auto* option = new QRadioButton(QString::fromLatin1(caption), panelFrame);
        option->setObjectName(QString::fromLatin1(name));
        panelColumn->addWidget(option);
        connect(option, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                (this->*handler)();
        });
        return option;
    };
    optionLedTestYel = makePanelOption("optionLedTestYel", "Yellow", &formTestLEDs::optionLedTestYel_Click);
    optionLedTestRed = makePanelOption("optionLedTestRed", "Red", &formTestLEDs::optionLedTestRed_Click);
    optionLedTestGrn = makePanelOption("optionLedTestGrn", "Green", &formTestLEDs::optionLedTestGrn_Click);
    optionLedTestOff = makePanelOption("optionLedTestOff", "Off", &formTestLEDs::optionLedTestOff_Click);

    auto* indicators = new QGridLayout;
    for (int pair = 0; pair < LedPairs; ++pair) {
        auto* upper = new QLabel(QString::fromLatin1(GeneralCaptions[pair * 2]), this);
        auto* lower = new QLabel(QString::fromLatin1(GeneralCaptions[pair * 2 + 1]), this);
        upper->setObjectName("labelGeneral");
        lower->setObjectName("labelGeneral");
        labelGeneral[static_cast<std::size_t>(pair * 2)] = upper;
        labelGeneral[static_cast<std::size_t>(pair * 2 + 1)] = lower;
        auto* ribbon = new Ribbon(this);
        ribbon->setObjectName("ribbonLed");
        ribbonLed[static_cast<std::size_t>(pair)] = ribbon;
        connect(ribbon, &Ribbon::clicked, this, [this, pair] { ribbonLed_Click(pair); });
        indicators->addWidget(upper, 0, pair, Qt::AlignHCenter);
        indicators->addWidget(ribbon, 1, pair, Qt::AlignHCenter);
        indicators->addWidget(lower, 2, pair, Qt::AlignHCenter);
    }

    buttonLedStart = ModemWindowKit::MakeButton(*this, "buttonLedStart", "St&art");
    buttonLedStop = ModemWindowKit::MakeButton(*this, "buttonLedStop", "St&op");
    buttonClose = ModemWindowKit::MakeButton(*this, "buttonClose", "&Close");
    CalWindowKit::BindDefaultAndCancel(nullptr, buttonClose);
    auto* cycleButtons = new QVBoxLayout;
    cycleButtons->addWidget(buttonLedStart);
    cycleButtons->addWidget(buttonLedStop);
    auto* lower = new QHBoxLayout;
    lower->addWidget(panelFrame);
    lower->addLayout(cycleButtons);
    lower->addLayout(indicators);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(buttonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pairRow);
    layout->addLayout(lower);
    layout->addLayout(closeRow);

    connect(buttonLedStart, &QPushButton::clicked, this, [this] { buttonLedStart_Click(); });
    connect(buttonLedStop, &QPushButton::clicked, this, [this] { buttonLedStop_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
    connect(timerTestLed, &QTimer::timeout, this, [this] { timerTestLed_Timer(); });
}

formTestLEDs::~formTestLEDs() = default;

// ---- Load, activation, unload --------------------------------------------------------------

void formTestLEDs::Form_Load()
{
    ledState = ledIdle;
    rule.cmdStep = 0;
    timerResponse->stop();
    timerTestLed->stop();
    {
        // No option is selected when the window opens; nothing is sent.
        const std::int32_t previous = ledState;
        ledState = ledUpdating;
        for (auto& group : optionLed)
            ClearOptions({group[0], group[1], group[2], group[3]});
        ClearOptions({optionLedTestYel, optionLedTestRed, optionLedTestGrn, optionLedTestOff});
        ledState = previous;
    }
    // The indicators take their initial look again: released, in their design colour.
    for (Ribbon* ribbon : ribbonLed) {
        ribbon->SetValue(false);
        ribbon->SetBackColor(Ribbon::DesignBackColor());
    }
    rule.Load(*this, false);
    // Each sequence has a double use: timerTestLed_Timer walks through entries 0 to 7, and the
    // whole-panel options send entry 4.
    yellowWipe = YellowWipe();
    redWipe = RedWipe();
    greenWipe = GreenWipe();
}

void formTestLEDs::Form_Activate()
{
    if (!loaded)
        return;
    // Every code goes out from this window while it is the active one.
    // While another window holds the link the window stays as it is and sends nothing.
    if (!ComGen::JobMayStart(*this))
        return;
    rule.Activate();
    // SendCode uses this address for each code, so it is worked out again at every activation that
    // gets this far.
    ledDstId = CommandRetryRule::Link().GetWorkingTcpUseZovaPort() ? NoUnitAddress : 0;
}

bool formTestLEDs::Form_Unload()
{
    CommandRetryRule::Link().DeRegisterForAll(this);
    return true;
}

// ---- Codes and selections ------------------------------------------------------------------

LedColour formTestLEDs::GetSelectedColour(int pair) const
{
    if (pair < 0 || pair >= LedPairs)
        return LedYellow;
    const auto& group = optionLed[static_cast<std::size_t>(pair)];
    for (int colour = 0; colour < 4; ++colour) {
        if (group[static_cast<std::size_t>(colour)]->isChecked())
            return static_cast<LedColour>(colour);
    }
    // With no option checked the pair counts as yellow. Right after opening, choosing Red for pair
    // 0 therefore sends red for it and yellow for the other three.
    return LedYellow;
}

// Read afresh from the options at each call, so a resend carries what is selected at that time.
std::int16_t formTestLEDs::GetLedCode() const
{
    std::array<LedColour, LedPairs> colours{};
    for (int pair = 0; pair < LedPairs; ++pair)
        colours[static_cast<std::size_t>(pair)] = GetSelectedColour(pair);
    return LedCodeOf(colours);
}

void formTestLEDs::SelectPairFromCode(int pair, std::int16_t code)
{
    // A code that gives no colour for this pair leaves its option as it is.
    if (const auto colour = LedColourFromCode(pair, code))
        optionLed[static_cast<std::size_t>(pair)][static_cast<std::size_t>(*colour)]->setChecked(true);
}

void formTestLEDs::SelectAllFromCode(std::int16_t code)
{
    // Checking a new option runs optionLed_Click, which repaints the indicator; this state stops
    // its send, so the caller sends one code for all pairs together.
    ledState = ledUpdating;
    for (int pair = 0; pair < LedPairs; ++pair)
        SelectPairFromCode(pair, code);
    // Ends idle whatever the state was before, which lets the caller's SendLedCommand pass even
    // while an earlier code awaits its reply.
    ledState = ledIdle;
}

void formTestLEDs::StepPairColour(int pair)
{
    // Adding 3 modulo 4 steps back by one without going negative: Red (1) gives 4 % 4 = 0, Yellow,
    // and Yellow (0) gives 3, Off.
    const int colour = (GetSelectedColour(pair) + 3) % 4;
    optionLed[static_cast<std::size_t>(pair)][static_cast<std::size_t>(colour)]->setChecked(true);
}

void formTestLEDs::ShowLedColour(int pair)
{
    if (pair < 0 || pair >= LedPairs)
        return;
    const LedRgb rgb = LedIndicatorRgb(GetSelectedColour(pair));
    ribbonLed[static_cast<std::size_t>(pair)]->SetBackColor(QColor(rgb.red, rgb.green, rgb.blue));
}

// ---- Sending and replies -------------------------------------------------------------------

void formTestLEDs::SendCode(std::int16_t code, bool resend)
{
    rule.NoteSend(ledDstId, resend);
    const LineTurn::Scope turn = rule.Sending();
    ZoruvurTx::SendCommandByte("LED ", code, ledDstId, QspFuncText);
}

void formTestLEDs::SendLedCommand()
{
    if (ledState != ledIdle)
        return;
    // A whole-panel choice sends while an earlier code still awaits its ":Ok": that code's
    // reply answers nothing of this one. The rule's step marks a code outstanding.
    rule.AbandonStep();
    SendCode(GetLedCode(), false);
    rule.cmdStep = ledAwaitReply;
    ledState = ledAwaitReply;
    // Each new code gets the full number of resends.
    retryCount = 0;
    rule.StartTimer();
}

void formTestLEDs::RxQspData(std::int16_t rxQspIndex)
{
    if (ledState != ledAwaitReply)
        return;
    const QspRxEntry* entry = FindQspRxEntry(rxQspIndex);
    // Only an OK reply that the rule accepts ends the wait; anything else leaves the timer running
    // towards a resend.
    if (entry == nullptr || !rule.TakesReply(*entry) || !CommandRetryRule::IsOkReply(*entry))
        return;
    rule.StopTimer();
    rule.cmdStep = 0;
    ledState = ledIdle;
}

bool formTestLEDs::TimersMayAct() const
{
    return CommandRetryRule::TimeoutGateOpen(*this, IsActiveChild(), true);
}

void formTestLEDs::timerResponse_Timer()
{
    if (!loaded || !rule.ResponseTickMayAct(*this, IsActiveChild(), true))
        return;
    rule.StopTimer();
    if (ledState != ledAwaitReply)
        return;
    // The first send is not counted, so a silent unit is sent the code MaxResends + 1 times before
    // the message appears.
    if (retryCount < CommandRetryRule::MaxResends) {
        SendCode(GetLedCode(), true);
        retryCount = static_cast<std::int16_t>(retryCount + 1);
        rule.StartTimer();
        CommandRetryRule::IncrementTestNumber(true);
        return;
    }
    // ledState still reads ledAwaitReply during this call, so a wipe tick in that time sends
    // nothing; going idle afterwards lets the operator or the cycle go on.
    CommandRetryRule::ShowNotResponding(NotRespondingMessage);
    rule.cmdStep = 0;
    ledState = ledIdle;
}

// ---- Options, indicators and the wipe cycle ------------------------------------------------

void formTestLEDs::optionLed_Click(int pair)
{
    ShowLedColour(pair);
    SendLedCommand();
}

void formTestLEDs::ribbonLed_Click(int pair)
{
    if (pair < 0 || pair >= LedPairs || ledState != ledIdle)
        return;
    // StepPairColour checks an option and so runs optionLed_Click; this state mutes that send and
    // leaves the one below.
    ledState = ledUpdating;
    StepPairColour(pair);
    ledState = ledIdle;
    SendLedCommand();
}

void formTestLEDs::WholePanel(std::int16_t code)
{
    // While the cycle runs, the options only choose the colour of the wipe and timerTestLed_Timer
    // does the sending. The test also keeps the cycle's own setChecked calls from sending a
    // whole-panel code.
    if (timerTestLed->isActive())
        return;
    SelectAllFromCode(code);
    SendLedCommand();
}

void formTestLEDs::optionLedTestYel_Click() { WholePanel(yellowWipe[4]); }
void formTestLEDs::optionLedTestRed_Click() { WholePanel(redWipe[4]); }
void formTestLEDs::optionLedTestGrn_Click() { WholePanel(greenWipe[4]); }
void formTestLEDs::optionLedTestOff_Click() { WholePanel(LedAllOff); }

void formTestLEDs::buttonLedStart_Click()
{
    // cycleStep is not reset, so the wipe goes on from the step where it stopped.
    timerTestLed->start();
}

void formTestLEDs::buttonLedStop_Click()
{
    timerTestLed->stop();
}

void formTestLEDs::timerTestLed_Timer()
{
    // A tick during a wait is dropped before cycleStep moves, so a slow reply delays the wipe but
    // skips none of its steps.
    if (!loaded || !TimersMayAct() || ledState != ledIdle)
        return;
    cycleStep = static_cast<std::int16_t>((cycleStep + 1) & 7);
    // The mask wraps step 7 to 0, so the colour changes once in eight steps: yellow, red, green
    // and back to yellow. From Off, or with nothing chosen, it goes to yellow.
    if (cycleStep == 0) {
        if (optionLedTestYel->isChecked())
            optionLedTestRed->setChecked(true);
        else if (optionLedTestRed->isChecked())
            optionLedTestGrn->setChecked(true);
        else
            optionLedTestYel->setChecked(true);
    }
    const std::size_t step = static_cast<std::size_t>(cycleStep);
    // Green also stands in when Off or nothing is chosen, until the step reaches 0 and Yellow is
    // checked.
    std::int16_t code = greenWipe[step];
    if (optionLedTestYel->isChecked())
        code = yellowWipe[step];
    else if (optionLedTestRed->isChecked())
        code = redWipe[step];
    // The options have to follow the wipe first, because SendLedCommand builds its code from them
    // and not from this value.
    SelectAllFromCode(code);
    SendLedCommand();
}

void formTestLEDs::buttonClose_Click()
{
    Unload();
}
