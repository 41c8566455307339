// "Online Diagnostics": collects the reports that units send on their own and shows them live.
// Reports reach it on the Primary link as QSP frames of function "g" (the 8-byte binary
// report), as CR/LF text lines (the comma-separated report) or, for a unit reached over its
// Zova port, as UDP datagrams from port 47802 once the operator has sent "start". Accepted
// reports go into a ring of the last 4096, shown in a grid one row per unit or one row per
// report, optionally restricted to chosen unit IDs, and can be saved to a text log
// (formonline_grid.cpp). One global instance: GlobalWindow<formOnLine>().
#pragma once

#include "diagnostics/diagrecords.h"
#include "diagnostics/reportstore.h"
#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/swapports.h"
#include "modem/lineturn.h"
#include "modem/ui/modemwindowkit.h"
#include "paramui/parmservices.h"

#include <cstdint>
#include <optional>
#include <string>

class Panel3D;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class OnlineGridModel;
class QTableView;
class QTimer;
class TextNum;

class formOnLine final : public ToolWindow,
                         public CommSubscriber,
                         public ComGen::LinkCheckingWindow,
                         public ParmsSubscriber {
    Q_OBJECT

public:
    // The window's step state (OnlineMonitorState).
    enum class MonitorState : std::int32_t {
        Monitoring = 0,
        ReadingParms = 1,
        ParmsRead = 2,
        DsrLost = 3,
        AwaitingRestart = 4,
        AwaitingLockState = 5,
        AwaitingStopAck = 6,
    };
    // How reports reach the window, decided from the Primary link's working routing.
    enum class LinkMode { Zova, IpPort, Serial };

    static constexpr const char* SectionName = "Online Diagnostics Window";
    static constexpr const char* Caption = "Online Diagnostics";
    static constexpr const char* DefaultLogName = "OnDiags.txt";
    static constexpr const char* SaveTitle = "Save Online Diagnostics File As";
    static constexpr std::int32_t FeedPort = 47802;
    static constexpr int DesignResponseInterval = 1500; // ms
    static constexpr int DesignGridRows = 17;
    // Twips added to the grid and the window for the engineering column.
    static constexpr int EngineerColumnTwips = 1170;
    // The grid shows the reports that arrived at most this often; a report after a longer
    // quiet spell shows at once.
    static constexpr int RefreshIntervalMs = 250;

    formOnLine();
    ~formOnLine() override;

    // ---- Controls ---------------------------------------------------------------------
    QTableView* gridRxData = nullptr;
    OnlineGridModel* gridModel = nullptr; // the grid's rows, owned by the window
    QRadioButton* optionDisplaySlot = nullptr;
    QRadioButton* optionDisplayScroll = nullptr;
    QRadioButton* optionIdSelected = nullptr;
    QRadioButton* optionIdList = nullptr;
    QRadioButton* optionIdOff = nullptr;
    QComboBox* comboFilterIDs = nullptr;
    Panel3D* panelProgress = nullptr;
    QLabel* labelTestCount = nullptr;
    QPushButton* buttonClear = nullptr;
    QPushButton* buttonSave = nullptr;
    QCheckBox* checkPause = nullptr;
    QCheckBox* checkQspMode = nullptr;
    QPushButton* buttonStartOnlineZova = nullptr;
    QPushButton* buttonStopOnlineZova = nullptr;
    QPushButton* buttonClose = nullptr;
    TextNum* textLocalId = nullptr;
    QTimer* timerResponse =
        ModemWindowKit::MakeTimer(*this, "timerResponse", DesignResponseInterval);
    // Brings the grid's view up to date with the reports written since it last was.
    QTimer* timerRefresh = nullptr;

    // ---- State ------------------------------------------------------------------------
    MonitorState monitorState = MonitorState::ReadingParms;
    std::int16_t retryCount = 0;
    bool parmsKnown = false;
    std::uint32_t unitIpAddress = 0;
    std::string unitIpText;
    std::int16_t lastPortNumber = 0;
    std::string lastTcpHost;
    std::string lastHostAddress;
    bool idListSaved = false;
    bool idSelectedSaved = false;
    bool slottedSaved = false;
    // UDP datagrams dropped because another host than the feed's unit sent them.
    std::int64_t foreignDatagrams = 0;

    // ---- Report store and grid (formonline_grid.cpp) ----------------------------------
    Diagnostics::OnlineReportStore store;
    std::int16_t nextRow = 0;
    std::int16_t initialRows = DesignGridRows;
    double displayCount = 0.0;
    std::string logFileName;

    // ---- Settings ---------------------------------------------------------------------
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    // ---- Window events ----------------------------------------------------------------
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;

    // ---- Controls' events -------------------------------------------------------------
    void timerResponse_Timer();
    void timerRefresh_Timer();
    void buttonStartOnlineZova_Click();
    void buttonStopOnlineZova_Click();
    void checkQspMode_Click();
    void buttonClose_Click();
    void buttonClear_Click();
    void buttonSave_Click();
    void optionDisplayScroll_Click();
    void optionDisplaySlot_Click();
    void optionIdOff_Click();
    void optionIdSelected_Click();
    void optionIdList_Click();
    void comboFilterIDs_Click();

    // ---- Link and parameter-service callbacks -----------------------------------------
    void RxQspData(std::int16_t rxQspIndex) override;
    void RxCrLfData(std::string rxStr) override;
    void RxUdpData(std::string& rxStr, std::string tmpPeerAddrStr, std::int16_t tmpPeerPort) override;
    void RxDsrChange(bool& dsrFlag) override;
    // The exchanges with the modem are the job: waiting for the lock state after the start
    // command and for the stop command's acknowledgement. Monitoring only listens, the wait
    // after DSR came back only counts ticks before the read, and an activation after a port
    // change starts it anew.
    std::string LinkJob() const override
    {
        switch (monitorState) {
        case MonitorState::AwaitingLockState:
        case MonitorState::AwaitingStopAck:
            return CaptionText();
        default:
            return {};
        }
    }
    void RxSRecordData(std::int16_t rxSRecordIndex) override;
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;
    bool SubscriberLoaded() const override { return loaded; }
    void SubscriberTakeFocus() override { SetFocusToWindow(); }

    // ---- Store, grid and filter -------------------------------------------------------
    void StoreRecord(const OnlineDiagRecord& record);
    void DisplayRecord(const OnlineDiagRecord& record);
    std::int16_t FindSlotRow(std::int32_t unitId) const;
    bool PassesIdFilter(std::int32_t unitId) const;
    void SetupGrid();
    void ClearGrid();
    void RedisplayAll();
    void FillFilterCombo();

    LinkMode CurrentLinkMode() const;
    // The grid's cell text as written (empty outside the grid); the view shows it at the next
    // refresh.
    std::string CellText(int row, int column) const;
    // The grid's rows as written.
    int GridRowCount() const;
    // Shows what was written to the grid now: the rows and cells that changed are redrawn,
    // and the newest row is scrolled into view.
    void RefreshGrid();

private:
    // The LOCKSTATE request of the QSP mode on the Primary line's turn: it goes out when the
    // line is free, its response timer runs from when it went out, and only the reply the
    // turn gives it ends the wait. Reports need no turn (they come unasked), nor does the UDP
    // feed (it is not the Primary line).
    class LockStateRequest final : public LineTurn::Requester {
    public:
        explicit LockStateRequest(const formOnLine& window) : window_(window) {}
        ~LockStateRequest();
        LockStateRequest(const LockStateRequest&) = delete;
        LockStateRequest& operator=(const LockStateRequest&) = delete;

        // Sends "LOCKSTATE" and starts the response timer, or owes its start while the
        // request waits for its turn.
        void Send();
        // Starts the response timer (a resend's), or owes it while the request waits.
        void StartTimer();
        // Whether a received text reply is the window's: false when it answers another
        // requester's request or is owed to one. A reply the window no longer waits for (it
        // gave the wait up) is taken here, so that it answers no later request.
        bool Takes(const QspRxEntry& entry);
        // After a handler that may have ended the wait: a request that has not gone out yet
        // is dropped, and the line is looked at again.
        void Settle();
        // The window unloads: its request leaves the line's turn.
        void Leave();
        // The window loads: nothing of an earlier opening is awaited.
        void Reset();

        // LineTurn::Requester
        bool AwaitsReply() const override;
        void Sent() override;
        void TurnGiven() override;
        double ResponseSeconds() const override;
        bool OwesReply() const override;
        bool OwesOk() const override { return false; }
        void ReplyNotComing() override { replyOut_ = false; }

    private:
        bool Awaiting() const;

        const formOnLine& window_;
        bool timerOwed_ = false; // the timer starts when the kept request goes out
        bool replyOut_ = false;  // a LOCKSTATE went out and its reply has not come
    };

    void RequestParameters();
    std::uint32_t UnitIpAddress(std::int32_t unitId) const;
    bool ConnectZovaPort(std::int32_t unitId);
    void ApplyStopRouting();
    void CountFailedReport();
    Diagnostics::IdFilterMode FilterMode() const;
    void SetCell(int row, int column, const std::string& text);
    void AppendGridRow();
    // Asks for a refresh of the grid's view: at once after a quiet spell, else when the
    // refresh interval since the last one has passed. One timer run per batch of reports.
    void ScheduleRefresh();
    void WidenColumnsForText();
    void ApplyDesignState();
    void WriteLog();

    // The scrolled display keeps its newest row in view at the bottom, whatever the grid's
    // height, for as long as the operator has not scrolled that row out of view; scrolled
    // back to it, the grid follows again.
    void FollowNewestRow();
    void GridRangeChanged();
    void GridScrolled();
    bool ShownNewestRowInView() const;

    // When the view was last refreshed for reports (the clock's seconds since midnight);
    // none before the first since the window was loaded or cleared.
    std::optional<double> lastRefresh_;
    // The grid's first visible row once the view is refreshed (the slotted display after a
    // redisplay).
    std::optional<int> pendingTopRow_;
    // The scrolled display follows its newest row (see FollowNewestRow).
    bool followNewest_ = true;
    // The newest report row the view shows (-1: none), and the rows dropped at the grid's
    // top since the view was last refreshed.
    int shownNewestRow_ = -1;
    int droppedSinceRefresh_ = 0;
    // The grid is being scrolled by the window itself, not by the operator.
    bool scrollingGrid_ = false;
    // Declared after the timer and the state it reads, so that both outlive it.
    LockStateRequest lockState_{*this};
};
