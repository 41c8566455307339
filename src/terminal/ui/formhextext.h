// The terminal window: watch the raw traffic of one link and type to it, as text or as hex
// bytes. One class, eight instances, one per TerminalKind (TerminalWindows creates them).
// A loaded window is bound to its link object, its route (the link's own route, or the
// Primary link's TCP or UDP socket) and its display style until it unloads.
//
// Receiving: the link's callbacks append to the receive pane (text, or each byte as two hex
// digits and a blank); QSP frames and S-records while a test switch is on get monitor lines.
// Sending: Enter or Send runs SendTxData, which frames the entry line as the kind and the
// transmit mode say and echoes it. The socket kinds carry a column of socket fields with a
// connect button; every kind serves a DDE topic ("EngTerminal" and the link word) and can
// link its destination to a partner program.
#pragma once

#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/swapports.h"
#include "platform/dde.h"
#include "terminal/terminalkinds.h"

#include <cstdint>
#include <optional>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class RichTextBox;
class TerminalTextBox;
class TextNum;
class classComm;

class formHexText final : public ToolWindow,
                          public CommSubscriber,
                          public ComGen::LinkCheckingWindow,
                          private Platform::Dde::TopicHandler {
    Q_OBJECT

public:
    formHexText();
    ~formHexText() override;

    // Layout constants (twips).
    static constexpr int QspPanelWidth = 1260;
    static constexpr int SocketColumnWidth = 1755;
    static constexpr int SerialMinWidth = 6135;
    static constexpr int SerialQspMinWidth = 7395;
    static constexpr int SocketMinWidth = 7890;
    static constexpr int MinHeight = 6210;
    // Entry line lengths of the text and hex kinds.
    static constexpr int TextEntryMaxLength = 16384;
    static constexpr int HexEntryMaxLength = 24576;
    // Default ports of the socket kinds.
    static constexpr std::int32_t TcpDefaultPort = 23;
    static constexpr std::int32_t UdpDefaultPort = 56026;

    // ---- Public members --------------------------------------------------------------------
    // The TerminalKind, set by the main window before the window first loads.
    std::int32_t thisFormType = 0;

    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    // Link callbacks.
    void RxDecodedData(std::int16_t& rxOpCode, std::int16_t& rxLength, RxDataArray& rxData) override;
    void RxQspData(std::int16_t rxQspIndex) override;
    void RxSRecordData(std::int16_t rxSRecordIndex) override;
    void RxRawData(std::string& rxStr) override;
    void RxCrLfData(std::string rxStr) override;
    void RxTcpData(std::string& rxStr, std::string tmpPeerAddrStr, std::int16_t tmpPeerPort) override;
    void TcpConnect(bool tmpConnected) override;
    void RxUdpData(std::string& rxStr, std::string tmpPeerAddrStr, std::int16_t tmpPeerPort) override;

    // Appends text at the end of the receive pane, untrimmed (for other windows).
    void RxSpecial(const std::string& rxStr);

    // ---- Window events ------------------------------------------------------------------------
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_Resize();

    // ---- Control events -----------------------------------------------------------------------
    void buttonSend_Click();
    void buttonClearRx_Click();
    void buttonClearTx_Click();
    void buttonClose_Click();
    void buttonTcpUdp_Click();
    void textTxData_KeyPress(int& keyAscii);
    void textTxData_Change();
    void checkQspTest_Click();
    void checkSRecordTest_Click();
    void checkDdeEnable_Click();
    void textLocalPort_KeyPress(int& keyAscii);
    void textLocalPort_LostFocus();
    void textRemoteHost_KeyPress(int& keyAscii);
    void textRemotePort_KeyPress(int& keyAscii);
    void timerTcpDelay_Timer();
    void labelDdeDst_Change();
    // DDE events of the window: a partner's execute command (cancel 0 accepts it), and the
    // end of a partner's conversation.
    void Form_LinkExecute(const std::string& CmdStr, int& Cancel);
    void Form_LinkClose();

    // ---- Controls -----------------------------------------------------------------------------
    RichTextBox* textRxedData = nullptr;
    RichTextBox* textTxedData = nullptr;
    QLabel* labelTxData = nullptr;
    TerminalTextBox* textTxData = nullptr;
    QFrame* pictureButtons = nullptr;
    QPushButton* buttonSend = nullptr;
    QPushButton* buttonClearRx = nullptr;
    QPushButton* buttonClearTx = nullptr;
    QPushButton* buttonClose = nullptr;
    QCheckBox* checkPause = nullptr;
    QCheckBox* checkPacketNumbers = nullptr;
    QCheckBox* checkQspTest = nullptr;
    QCheckBox* checkSRecordTest = nullptr;
    QCheckBox* checkDdeEnable = nullptr;
    QLabel* labelQspID = nullptr;
    TextNum* textQspID = nullptr;
    QLabel* labelQspPort = nullptr;
    TextNum* textQspPort = nullptr;
    QLabel* labelQspFunc = nullptr;
    TextNum* textQspFunc = nullptr;
    QLabel* labelLocalAddr = nullptr;
    TerminalTextBox* textLocalAddr = nullptr;
    QLabel* labelLocalPort = nullptr;
    TextNum* textLocalPort = nullptr;
    QLabel* labelRemoteHost = nullptr;
    TerminalTextBox* textRemoteHost = nullptr;
    QLabel* labelRemotePort = nullptr;
    TextNum* textRemotePort = nullptr;
    QPushButton* buttonTcpUdp = nullptr;
    QTimer* timerTcpDelay = nullptr;
    QLabel* labelDdeDst = nullptr;
    QLabel* labelDdeSrc = nullptr;

    // The window sizer: the smallest size the operator may give the window (twips).
    struct SizerControl {
        int minTrackWidth = SerialMinWidth;
        int minTrackHeight = MinHeight;
    } sizerControl;

    // ---- State (read by tests) ------------------------------------------------------------------
    std::int16_t windowWidth = 0;
    std::int16_t windowHeight = 0;
    const std::string& FormTitle() const { return formTitle; }
    bool AsciiMode() const { return asciiMode; }
    classComm* CommLink() const { return commLink; }
    const std::string& LocalAddr() const { return localAddr; }
    std::int32_t LocalPort() const { return localPort; }
    std::int32_t RemotePort() const { return remotePort; }
    const std::string& RemoteHost() const { return remoteHost; }
    std::int32_t RxSkipCount() const { return rxSkipCount; }
    // The DDE destination link: mode 0 none, 1 automatic.
    int DdeDstLinkMode() const { return ddeDstLinkMode; }
    const std::string& DdeDstLinkTopic() const { return ddeDstLinkTopic; }
    const std::string& DdeDstLinkItem() const { return ddeDstLinkItem; }
    const std::string& DdeTopic() const { return ddeSource.Topic(); }
    // The window's outer width and height in twips.
    int FrameWidthTwips() const;
    int FrameHeightTwips() const;
    // Sets the destination caption (its change event runs when the text differs).
    void SetDdeDstCaption(const std::string& caption);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building and design state
    void BuildControls();
    void ConnectControls();
    void ResetControls();
    std::optional<TerminalKindInfo> Info() const { return KindInfo(thisFormType); }
    bool IsSocketKind() const;
    bool IsTcpKind() const;
    bool IsUdpKind() const;
    bool IsSerialKind() const;
    QWidget* Frame() const;
    void ResizeFrameTwips(int widthTwips, int heightTwips);
    void ApplySizer();
    void SetQspPanelShown(bool shown);
    void SetEntryText(const std::string& text, std::int32_t caret);

    // Receiving
    bool Paused() const;
    void AppendRx(const std::string& text, bool normalise);
    void AppendRxHex(const std::string& bytes);
    void WritePeerHeader(const std::string& peer);

    // Sending
    void SendTxData();
    void Echo(const std::string& text);

    // Socket column
    void TakeFields();
    void OpenSocket();
    void ToggleConnection();
    void ShowAddresses();
    void SetSocketFieldsLocked(bool locked);

    // DDE
    void SetDdeSource(const std::string& text);
    void LinkDdeDestination();
    bool SetDdeDstLink(const std::string& topic, const std::string& item);
    void DropDdeDstLink();
    bool DdeExecute(const std::string& command) override;
    bool DdePoke(const std::string& item, const std::string& data) override;
    std::optional<std::string> DdeItemValue(const std::string& item) override;
    void DdeConversationClosed() override;

    std::string formTitle;
    bool asciiMode = true;
    classComm* commLink = nullptr;
    std::string localAddr;
    std::int32_t localPort = 0;
    std::int32_t remotePort = 0;
    std::string remoteHost = "127.0.0.1";
    std::string lastShownPeer;
    std::string lastRxPeer;
    std::int32_t rxSkipCount = 0;
    bool inEntryRules = false;

    // DDE
    std::string ddeApp;
    std::string ddeTopic;
    std::string ddeItem;
    bool ddeLinkMade = false;
    std::string lastDdeSource;
    std::string ddeDstLinkTopic;
    std::string ddeDstLinkItem;
    int ddeDstLinkMode = 0;
    Platform::Dde::Link ddeDstLink;
    Platform::Dde::Source ddeSource{*this};
};
