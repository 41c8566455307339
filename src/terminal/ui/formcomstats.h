// The "Port Statistics" window: for both link objects side by side, whether the link is open,
// its working baud rate, its four counters and its five line signals, refreshed every 50 ms,
// with one button per link that zeroes its counters. It only reads: it subscribes to nothing
// and its signal boxes snap back to the line state when clicked. One global instance.
#pragma once

#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class classComm;

class formComStats final : public ToolWindow, public CommSubscriber {
    Q_OBJECT

public:
    formComStats();
    ~formComStats() override;

    // The fixed private address whose peer the engineering caption marks with "!".
    static constexpr const char* MarkedPeerAddress = "192.168.1.1";
    static constexpr int PollingIntervalMs = 50;

    // The controls of one link's frame; object names carry "Primary" or "Secondary".
    struct LinkFrame {
        QGroupBox* framePort = nullptr;
        QLabel* labelBaudRate = nullptr;
        QLabel* labelBytesTxed = nullptr;
        QLabel* labelBytesRxed = nullptr;
        QLabel* labelFramingErrors = nullptr;
        QLabel* labelDribbleBytes = nullptr;
        QLabel* labelDribbleBytesDescription = nullptr;
        QCheckBox* checkDcd = nullptr;
        QCheckBox* checkDsr = nullptr;
        QCheckBox* checkCts = nullptr;
        QCheckBox* checkRts = nullptr;
        QCheckBox* checkDtr = nullptr;
        QPushButton* buttonClear = nullptr;
    };

    LinkFrame primary;
    LinkFrame secondary;
    QPushButton* buttonClose = nullptr;
    QTimer* timerPolling = nullptr;

    void Form_Load() override;
    void timerPolling_Timer();
    void buttonClearPrimary_Click();
    void buttonClearSecondary_Click();
    void buttonClose_Click();
    // Any of the ten signal boxes clicked: it shows its line again.
    void checkSignal_Click(QCheckBox* box);

private:
    void BuildFrame(LinkFrame& frame, const char* linkWord, const char* caption);
    void ShowFrameCaption(LinkFrame& frame, classComm& link, const char* prefix, std::int16_t& shownPort);
    void ShowValues(LinkFrame& frame, classComm& link, bool restoreCaption);
    void ShowCounters(LinkFrame& frame, classComm& link);
    void ClearStats(LinkFrame& frame, classComm& link);
    bool SignalOf(const QCheckBox* box, bool& known);

    std::int16_t shownPrimaryPort = 0;
    std::int16_t shownSecondaryPort = 0;
    std::string baseCaption = "Port Statistics";
};
