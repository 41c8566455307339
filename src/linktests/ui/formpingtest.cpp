/*
 * Connects the ping window's fields to the engine that sends the blocks and measures the answers.
 * Form_Load loads the engine and copies its stored settings into the fields, and Form_Unload
 * copies the fields back before the engine unloads. In between, changes of data type, packet count
 * and block delay reach the engine at once, while the address and block count are read from their
 * fields when needed. ShowLabels and EnableSettings carry the engine's results and the idle or
 * running state back to the window.
 */
#include "linktests/ui/formpingtest.h"

#include "foundation/ui/dialogkeys.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "linktests/ui/testwindowkit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using namespace LinkTestWindows;

formPingTest::formPingTest()
{
    setObjectName("formPingTest");
    setWindowTitle("Ping");

    textRemoteAddr = new DragTextBox(this);
    textRemoteAddr->setObjectName("textRemoteAddr");
    textRemoteAddr->setText(PingTestEngine::DefaultRemoteAddress);
    comboArrayType = new QComboBox(this);
    comboArrayType->setObjectName("comboArrayType");
    // Each entry stores its position as item data, which comboArrayType_Click casts to
    // PingDataType. The captions must therefore stay in the order of that type's values.
    const char* types[] = {"Binary Pattern", "Random Binary Data", "ASCII Pattern", "ASCII Number Pattern"};
    for (int i = 0; i < 4; ++i)
        comboArrayType->addItem(QString::fromLatin1(types[i]), i);
    // Adding the first entry made it current; this returns the box to no selection until Form_Load
    // picks a type.
    comboArrayType->setCurrentIndex(-1);
    scrollNumPackets = MakeScrollBar(*this, "scrollNumPackets", 1, 256, 1, 16);
    labelNumPackets = MakeValueLabel(*this, "labelNumPackets", "1");
    labelPacketSize = MakeValueLabel(*this, "labelPacketSize", "16");
    labelBlockSize = MakeValueLabel(*this, "labelBlockSize", "16");
    textNumOfBlocks = MakeCountField(*this, "textNumOfBlocks");
    scrollBlockDelay = MakeScrollBar(*this, "scrollBlockDelay", 0, 80, 1, 10);
    labelBlockDelay = MakeValueLabel(*this, "labelBlockDelay", "0.000 S");
    labelMinTime = MakeValueLabel(*this, "labelMinTime", "0");
    labelMaxTime = MakeValueLabel(*this, "labelMaxTime", "0");
    labelAvgTime = MakeValueLabel(*this, "labelAvgTime", "0");
    labelBlocksTxed = MakeValueLabel(*this, "labelBlocksTxed", "0");
    labelBlocksRxed = MakeValueLabel(*this, "labelBlocksRxed", "0");
    labelPingQuality = MakeValueLabel(*this, "labelPingQuality", "0.000 %");
    buttonStart = MakeButton(*this, "buttonStart", "&Start");
    buttonStart->setDefault(true);
    buttonStop = MakeButton(*this, "buttonStop", "St&op");
    buttonStop->setEnabled(false);
    buttonSave = MakeButton(*this, "buttonSave", "Sa&ve");
    buttonClose = MakeButton(*this, "buttonClose", "&Close");
    DialogKeys::SetCancelButton(*buttonClose);

    auto* grid = new QGridLayout;
    AddRow(*grid, 0, MakeCaption(*this, "&Remote:"), textRemoteAddr);
    AddRow(*grid, 1, MakeCaption(*this, "&Type of Data:"), comboArrayType);
    AddScrollRow(*grid, 2, MakeCaption(*this, "# of P&ackets/Block:"), scrollNumPackets, labelNumPackets);
    AddRow(*grid, 3, MakeCaption(*this, "Packet Size (Bytes):"), labelPacketSize);
    AddRow(*grid, 4, MakeCaption(*this, "Total Bytes/Block:"), labelBlockSize);
    AddRow(*grid, 5, MakeCaption(*this, "# of Bloc&ks to Send:"), textNumOfBlocks);
    AddScrollRow(*grid, 6, MakeCaption(*this, "Block &Delay (s):"), scrollBlockDelay, labelBlockDelay);
    AddRow(*grid, 7, MakeCaption(*this, "Minimum Time (mS):"), labelMinTime);
    AddRow(*grid, 8, MakeCaption(*this, "Maximum Time (mS):"), labelMaxTime);
    AddRow(*grid, 9, MakeCaption(*this, "Average Time (mS):"), labelAvgTime);
    AddRow(*grid, 10, MakeCaption(*this, "Blocks Tx'ed to Remote:"), labelBlocksTxed);
    AddRow(*grid, 11, MakeCaption(*this, "Blocks Rx'ed from Remote:"), labelBlocksRxed);
    AddRow(*grid, 12, MakeCaption(*this, "Ping Quality:"), labelPingQuality);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(ButtonRow({buttonStart, buttonStop, buttonSave, buttonClose}));

    engine.timerResponse.setObjectName("timerResponse");
    engine.timerTestTx.setObjectName("timerTestTx");
    RegisterTimer(&engine.timerResponse);
    RegisterTimer(&engine.timerTestTx);

    // The handlers ignore the signals' arguments and read the widgets themselves, so Form_Load can
    // call one directly as well.
    connect(comboArrayType, &QComboBox::currentIndexChanged, this, [this] { comboArrayType_Click(); });
    connect(scrollNumPackets, &QScrollBar::valueChanged, this, [this] { scrollNumPackets_Change(); });
    connect(scrollBlockDelay, &QScrollBar::valueChanged, this, [this] { scrollBlockDelay_Change(); });
    connect(buttonStart, &QPushButton::clicked, this, [this] { buttonStart_Click(); });
    connect(buttonStop, &QPushButton::clicked, this, [this] { buttonStop_Click(); });
    connect(buttonSave, &QPushButton::clicked, this, [this] { buttonSave_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
}

formPingTest::~formPingTest() = default;

void formPingTest::RestoreFormParameters(const std::string& fileName, const std::string& sectionName)
{
    ToolWindow::RestoreFormParameters(fileName, sectionName);
    engine.RestoreFormParameters(fileName, sectionName);
}

void formPingTest::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    // With wasLoaded unset there are no field values worth keeping, so the stored settings are
    // left alone.
    if (!wasLoaded)
        return;
    ToolWindow::SaveFormParameters(fileName, sectionName);
    engine.SaveFormParameters(fileName, sectionName);
}

// Works in two phases. First the controls return to fixed starting values with their signals held,
// then the loaded settings are put in with signals live, so the change handlers pass them to the
// engine. The labels are shown last, once those handlers have run.
void formPingTest::Form_Load()
{
    {
        // The controls as designed.
        const QSignalBlocker quietType(comboArrayType);
        const QSignalBlocker quietPackets(scrollNumPackets);
        const QSignalBlocker quietDelay(scrollBlockDelay);
        // Clearing the selection makes the later choice a real change. If type 2 were still
        // selected from an earlier load, setting 2 again would send no signal and the engine would
        // not be told.
        comboArrayType->setCurrentIndex(-1);
        scrollNumPackets->setMaximum(256);
        scrollNumPackets->setValue(1);
        scrollBlockDelay->setValue(0);
        buttonStop->setEnabled(false);
    }
    engine.Load();
    textRemoteAddr->setText(ToWidget(engine.remoteAddress));
    textNumOfBlocks->SetValue(engine.blocksToSend);
    // Values outside the scroll bar's range go to the nearest end: 95 becomes 80 and -3 becomes 0.
    scrollBlockDelay->setValue(std::clamp<int>(engine.blockDelayValue, 0, 80));
    // Called directly because a stored delay of 0 equals the starting value, so the scroll bar
    // sends no signal for it.
    scrollBlockDelay_Change();
    // A stored data type outside the list takes the nearest entry, like the other settings.
    comboArrayType->setCurrentIndex(std::clamp<int>(engine.dataTypeIndex, 0, 3));
    // The limit has to rise before the value is set: with the maximum still at 256, a stored count
    // of 600 would be cut to 256.
    scrollNumPackets->setMaximum(1024);
    scrollNumPackets->setValue(std::clamp<int>(engine.numberOfPackets, 1, 1024));
    EnableSettings(true);
    ShowLabels();
}

void formPingTest::Form_Activate()
{
    if (!loaded)
        return;
    // Qt restarts a running timer whose interval is set: a paused test's poll or an outstanding
    // block's time-out keeps its own interval, which the engine sets before every start.
    if (engine.timerResponse.isActive())
        return;
    const int interval = ComGen::PrimaryComm().ipResponseInterval;
    // The response time-out is the primary link's interval but at least 4000: 2500 gives 4000,
    // while 6000 stays 6000. It is read again at each activation, so a changed link setting is
    // picked up when no response timer is running.
    engine.timerResponse.setInterval(interval > 4000 ? interval : 4000);
}

// The fields are copied first so that engine.Unload works with what the window shows now. The
// narrowing casts lose nothing: the delay ends at 80, the packet count at 1024, and the type index
// runs from -1 for no selection to 3.
bool formPingTest::Form_Unload()
{
    engine.remoteAddress = RemoteAddressField();
    engine.blocksToSend = textNumOfBlocks->Value();
    engine.blockDelayValue = static_cast<std::int16_t>(scrollBlockDelay->value());
    engine.dataTypeIndex = static_cast<std::int16_t>(comboArrayType->currentIndex());
    engine.numberOfPackets = static_cast<std::int16_t>(scrollNumPackets->value());
    engine.Unload();
    return true;
}

// The address is passed from the field because this window updates engine.remoteAddress only on
// unload, so the stored one may be behind what the operator has typed.
void formPingTest::buttonSave_Click()
{
    engine.buttonSave_Click(RemoteAddressField());
}

void formPingTest::comboArrayType_Click()
{
    const int index = comboArrayType->currentIndex();
    // Without a selection there is no item data, and its conversion would give 0, which is the
    // first type's value.
    if (index < 0)
        return;
    engine.comboArrayType_Click(static_cast<PingDataType>(comboArrayType->itemData(index).toInt()),
                                scrollNumPackets->value());
}

void formPingTest::scrollNumPackets_Change()
{
    engine.scrollNumPackets_Change(scrollNumPackets->value());
}

void formPingTest::scrollBlockDelay_Change()
{
    engine.scrollBlockDelay_Change(scrollBlockDelay->value());
}

// Also replaces the window title, so the caption set in the constructor lasts only until the first
// call.
void formPingTest::ShowLabels()
{
    const PingTestLabels& l = engine.labels;
    labelMinTime->setText(ToWidget(l.minTime));
    labelMaxTime->setText(ToWidget(l.maxTime));
    labelAvgTime->setText(ToWidget(l.avgTime));
    labelBlocksTxed->setText(ToWidget(l.blocksTxed));
    labelBlocksRxed->setText(ToWidget(l.blocksRxed));
    labelPingQuality->setText(ToWidget(l.pingQuality));
    labelNumPackets->setText(ToWidget(l.numPackets));
    labelPacketSize->setText(ToWidget(l.packetSize));
    labelBlockSize->setText(ToWidget(l.blockSize));
    labelBlockDelay->setText(ToWidget(l.blockDelay));
    setWindowTitle(ToWidget(l.caption));
}

// Settings, Start and Save are locked together while a test runs, and Stop is their opposite.
// Close is left out and stays usable in both states.
void formPingTest::EnableSettings(bool idle)
{
    for (QWidget* control : std::initializer_list<QWidget*>{buttonStart, buttonSave, textRemoteAddr,
                                                            comboArrayType, scrollNumPackets,
                                                            textNumOfBlocks, scrollBlockDelay})
        control->setEnabled(idle);
    // Set before the focus moves, since Qt gives no focus to a disabled button. Focus goes to the
    // button that has just become usable, as the other one is now disabled.
    buttonStop->setEnabled(!idle);
    (idle ? buttonStart : buttonStop)->setFocus(Qt::OtherFocusReason);
}

std::string formPingTest::RemoteAddressField()
{
    return FromWidget(textRemoteAddr->text());
}

double formPingTest::BlocksToSendField()
{
    return textNumOfBlocks->Value();
}
