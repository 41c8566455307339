// The link object: one serial port (or, by its routing, a socket) through which the program
// talks to a modem, with its settings, transmit path, receive decoding, subscriptions of
// windows, line states and statistics. Two instances live for the whole run: PrimaryComm and
// SecondaryComm (module ComGen, below).
//
// Everything runs on the one GUI thread: the serial control's communication event
// (commCtrl_OnComm), the 50 ms polling tick (timerCtrl_Timer) and calls from windows. Waits
// are counted in ticks of the polling timer (ticks = seconds x 20). Failures the operator must
// see are message boxes titled "Com Port Error"; everything else that fails is skipped.
#pragma once

#include "link/commsubscriber.h"
#include "link/expectedunit.h"
#include "link/qsp.h"
#include "link/rings.h"
#include "link/rxreader.h"
#include "link/srecord.h"
#include "link/syncesc.h"
#include "foundation/general.h"
#include "platform/serialcontrol.h"
#include "platform/socketcontrol.h"

#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Transmit modes (txModeValue, workingTxMode): 0..5 Sync/Esc or Buffered with no, RTS/CTS
// or flow-control handshaking, 6 the Zova text mode, 7..12 S-record (7, 9, 11) or QSP
// (8, 10, 12) with no handshaking, RTS keying or RTS/CTS flow control.
inline constexpr std::int32_t TxModeQsp = 8; // the mode of every modem command

// The route a link takes, decided from its working routing flags: TCP before UDP before
// serial.
enum class CommLinkKind { Serial, Tcp, Udp };

class classComm {
public:
    classComm();
    ~classComm();
    classComm(const classComm&) = delete;
    classComm& operator=(const classComm&) = delete;

    // ---- Configured settings (read and written by any caller; applied at open) ----------
    bool comPortOpen = false;
    std::int16_t portNumber = 1;
    std::int16_t syncChar = 186;
    std::int16_t escChar = 218;
    bool dtrEnabled = false;
    std::int32_t baudRate = 9600;
    std::int16_t dataBits = 8;
    std::int16_t stopBits = 1;
    std::string parityStr = "n";
    std::int32_t txModeValue = 1;
    bool ignoreDCD = true;
    std::int16_t ipResponseInterval = 1500;
    std::int32_t qspBaudRate = 9600;
    double dcdTimeoutTime = 1.5;
    double ctsTimeoutTime = 1.0;
    bool tcpUseIpPort = false;
    bool tcpUseZovaPort = false;
    std::string tcpRemoteHost = "127.0.0.1";
    std::int32_t tcpRemotePort = 23;
    std::int32_t tcpLocalPort = 23;
    bool udpUseIpPort = false;
    std::string udpRemoteHost = "127.0.0.1";
    std::int32_t udpRemotePort = 23;
    std::int32_t udpLocalPort = 23;
    bool icmpWasOpen = false;
    bool icmpIsOpen = false;
    std::string icmpRemoteHost = "127.0.0.1";
    std::int32_t icmpRemotePort = 0;
    std::int32_t icmpLocalPort = 0;

    // ---- Binding and persistence ---------------------------------------------------------
    // Binds the serial control and the polling timer (the timer's tick calls
    // timerCtrl_Timer; it may be null when a test drives the tick), resets the configured
    // values to their defaults with the given identifier (0 Primary, 1 Secondary) and port.
    void InitCommCtrl(std::unique_ptr<Platform::SerialControl> newCommCtrl, std::int16_t tmpID,
                      std::int16_t tmpPortNumber, QTimer* newTimerCtrl);
    // Reads / writes this link's keys in sectionName of the settings file fileName.
    void RestoreClassParameters(const std::string& fileName, const std::string& sectionName);
    void SaveClassParameters(const std::string& fileName, const std::string& sectionName);

    // The route in force (the one place that decides it).
    CommLinkKind LinkKind() const;
    std::int16_t InstanceId() const { return instanceId; }
    std::int16_t RingBase() const { return ringBase; }

    // ---- Opening, closing and reconfiguring ------------------------------------------------
    bool OpenCommPort(bool doIpPreparation);
    void CloseCommPort();
    bool GetCommPortOpen() const;
    // After the serial device was lost while windows held the link, or their link's port
    // could not be opened: opens it afresh with the line settings that were in force, as a
    // window's opening would. Quiet while the device is still away (the loss or the failure
    // has been reported). True when the link is open. The polling tick looks for the device
    // this way twice a second, so every window of the link hears of its return
    // (LinkDeviceChanged) within a second, in front or not.
    bool ReopenAfterLoss();
    void ResetPort();
    void OverrideSettings(std::int32_t newBaudRate, bool tmpExtendedLengthMode,
                          std::int16_t newDataBits, std::int16_t newStopBits,
                          const std::string& newParityStr);
    void RestoreSettings(bool tmpExtendedLengthMode);
    void OverrideHandshaking(std::int32_t newTxMode, bool tmpSimulatedQspProtocol,
                             std::int16_t tmpSimulatedQspFunction);
    void RestoreHandshaking();
    std::int32_t GetWorkingBaudRate() const { return workingBaudRate; }
    std::int32_t GetWorkingTxMode() const { return workingTxMode; }
    // Whether the link runs over TCP to the modem's IP port / its Zova port right now.
    bool GetWorkingTcpUseIpPort() const { return workingTcpUseIpPort; }
    bool GetWorkingTcpUseZovaPort() const { return workingTcpUseZovaPort; }

    // ---- QSP settings and baud search ------------------------------------------------------
    std::int32_t FindNextQspBaud();
    void SetQspBaudRate(std::int32_t tmpBaudRate);
    void OverrideQspSettings();

    // ---- Transmit path ---------------------------------------------------------------------
    void SendBreak(std::int16_t action);
    // The hold where bytes leave the link: while a window holds the link for its job alone,
    // only that window, the windows it admits and the link's own work (its acknowledgements)
    // send over it. Whatever else asks (another window, whose code runs now:
    // ComGen::ActingWindow, or no window at all: a partner program's request, a timer or a
    // queued call of no window, the main window) is refused here, the operator is told once
    // (ComGen::TellHoldRefusal) and nothing of it leaves; false then. Every send asks it; a
    // window that shows what it sends asks it first.
    bool SenderMaySend() const;
    // The same hold for the line's settings: while the link is held, a change of its rate,
    // framing, transmit mode or open state that the holder (or a window it admits, or the
    // link itself) does not ask for is refused, with the hold's box; false then. The link's
    // own setters ask it where they would change the line; a window whose control asks for
    // such a change asks it first, so that the control can keep its old state.
    bool SettingsMayChange() const;
    // SettingsMayChange for a setter of the socket routes (host, ports, the routing through
    // the IP or Zova port): asked only where the value would change.
    bool RouteMayChange(bool changes) const;
    std::int32_t SendBuffer(const General::ByteBuffer& buf, std::int32_t length,
                            std::int32_t tmpTxMode);
    void SendCharacter(std::int16_t dataChar, std::int32_t tmpTxMode);
    std::int32_t SendString(std::string_view tmpStr, std::int32_t tmpTxMode);
    std::int16_t GetTxTimeInTicks(std::int16_t tmpBytesSent) const;
    double GetBytesPerSecond() const;
    // How old a line end in the text of a QSP frame in progress may grow before the lines in
    // front of it go to the line windows (the frame may be cut short with report lines behind
    // it; it stays open and is delivered whole if it ends validly): 0.06 s on a serial link,
    // whose characters come at its rate; 0.15 s on a socket, whose packets may come that far
    // apart. Only while a window subscribes to lines.
    double GetHeldLineAge() const;
    std::int32_t GetMaxBytes2Tx() const;

    // ---- Frames ----------------------------------------------------------------------------
    // A QSP frame (or, over the Zova port, the text and CR LF).
    std::string MessQsp(std::string_view srcStr, std::int64_t srcID, std::int16_t srcFunc,
                        std::int16_t srcPort) const;
    // Binary frames of the message srcBuf(0 .. messLen-1) into dstBuf; returns its length.
    // For RS485, srcBuf(1..4) are places for the addresses and are not read.
    std::int16_t MessSyncEsc(General::ByteBuffer& dstBuf, const General::ByteBuffer& srcBuf,
                             std::int16_t messLen) const;
    std::int16_t MessSyncEscRS485(General::ByteBuffer& dstBuf, std::int32_t dstAddr,
                                  const General::ByteBuffer& srcBuf, std::int16_t messLen) const;
    // The hexadecimal body of one S-record (dataBuf(0 .. messLen-1) at tmpAddr).
    std::string MessSRecord(std::int32_t tmpAddr, const General::ByteBuffer& dataBuf,
                            std::int16_t messLen) const;
    void SendOpcodeOnlyMessage(std::int16_t tmpOpCode, std::int32_t tmpTxMode,
                               std::int32_t dstAddr);
    void SendOpcodeAndByteMessage(std::int16_t tmpOpCode, std::int16_t tmpData,
                                  std::int32_t tmpTxMode, std::int32_t dstAddr);
    void SendOpcodeAndIntegerMessage(std::int16_t tmpOpCode, std::int32_t tmpData,
                                     std::int32_t tmpTxMode, std::int32_t dstAddr);
    void SendOpcodeAndLongMessage(std::int16_t tmpOpCode, std::uint32_t tmpData,
                                  std::int32_t tmpTxMode, std::int32_t dstAddr);
    std::int16_t SendOpcodeAndDataMessage(std::int16_t tmpOpCode, const General::ByteBuffer& tmpData,
                                          std::int16_t dataLen, std::int32_t tmpTxMode,
                                          std::int32_t dstAddr);
    // The frames' length field; a change asks SettingsMayChange.
    void SetExtendedLengthMode(bool tmpFlag);
    std::int16_t GetCompensatedSyncChar() const;
    std::int16_t GetCompensatedEscChar() const;
    // One line of this link's CR/LF line ring (position 0..32).
    const std::string& GetCrLfLine(int position) const { return rxReader.Line(position); }

    // ---- Receive delivery ------------------------------------------------------------------
    // While on, every received chunk reaches the subscribed windows as it arrives: the receive
    // pacing is off (the threshold stays at 1, nothing waits for the polling tick) and the
    // serial driver is asked to pass received characters on at once where it can. For a
    // stop-and-wait exchange, whose every short reply would otherwise wait. Off puts the
    // driver back as it was; the choice holds across closing and reopening the port.
    void SetImmediateReceive(bool on);
    bool GetImmediateReceive() const { return immediateReceive; }

    // ---- Line signals and statistics -------------------------------------------------------
    bool GetDCD() const;
    bool GetCTS() const;
    // A modem is attached. Asking is how every job starts, so a device lost while windows held
    // the link is opened afresh first (ReopenAfterLoss).
    bool GetDSR();
    bool GetRTS() const;
    bool GetDTR() const;
    // How often the DSR input fell so far. A job that notes it (and DeviceChangeCount) when it
    // starts knows, before each command, whether it still talks to the unit it began with,
    // even where the window hears of the change only later (its callback is held while a box
    // of its own is open).
    std::uint32_t DsrDrops() const { return dsrDrops; }
    std::uint32_t GetTxBytes() const;
    std::uint32_t GetRxBytes() const;
    std::uint32_t GetFramingErrors() const;
    std::uint32_t GetDribbleBytes() const;
    bool ClearCommStats();

    // ---- RTS and DTR control -----------------------------------------------------------------
    void SetRtsSignal(bool tmpFlag);
    void ToggleRtsSignal(float tmpDelay);
    void SetDtrSignal(bool tmpFlag);
    void ToggleDtrSignal(float tmpDelay);
    // The serial control's Zmodem upload, passed through (the control has none here: false).
    bool ZmodemUpload(const std::string& uploadFilename);
    std::int16_t GetZmodemStatus() const;
    void SetZmodemStatus(std::int16_t statusFlag);

    // ---- Subscriptions -----------------------------------------------------------------------
    // Join: opens a closed link first (after closing it when tmpClosePort1st); a window whose
    // link could not be opened is not added. Returns whether the list holds a window.
    bool RegisterForDecodedData(CommSubscriber* Frm, bool tmpClosePort1st);
    bool RegisterForDecodedDataRS485(CommSubscriber* Frm, bool tmpClosePort1st);
    bool RegisterForQspData(CommSubscriber* Frm, bool tmpClosePort1st);
    bool RegisterForSRecord(CommSubscriber* Frm, bool tmpClosePort1st);
    bool RegisterForRawData(CommSubscriber* Frm, bool tmpClosePort1st);
    bool RegisterForRxCrLf(CommSubscriber* Frm, bool tmpClosePort1st);
    bool RegisterForTxComplete(CommSubscriber* Frm, bool tmpClosePort1st);
    bool RegisterForRxBreak(CommSubscriber* Frm, bool tmpClosePort1st);
    bool RegisterForCtsChange(CommSubscriber* Frm, bool tmpClosePort1st);
    bool RegisterForDcdChange(CommSubscriber* Frm, bool tmpClosePort1st);
    bool RegisterForDsrChange(CommSubscriber* Frm, bool tmpClosePort1st);
    bool RegisterForCtsTimeout(CommSubscriber* Frm, bool tmpClosePort1st);
    // Leave: returns whether the window was in the list; closes the link when no data
    // subscriber is left (a forced link returns to its forced settings instead).
    bool DeRegisterForDecodedData(CommSubscriber* Frm);
    bool DeRegisterForDecodedDataRS485(CommSubscriber* Frm);
    bool DeRegisterForQspData(CommSubscriber* Frm);
    bool DeRegisterForSRecord(CommSubscriber* Frm);
    bool DeRegisterForRawData(CommSubscriber* Frm);
    bool DeRegisterForRxCrLf(CommSubscriber* Frm);
    bool DeRegisterForTxComplete(CommSubscriber* Frm);
    bool DeRegisterForRxBreak(CommSubscriber* Frm);
    bool DeRegisterForCtsChange(CommSubscriber* Frm);
    bool DeRegisterForDcdChange(CommSubscriber* Frm);
    bool DeRegisterForDsrChange(CommSubscriber* Frm);
    bool DeRegisterForCtsTimeout(CommSubscriber* Frm);
    void DeRegisterForAll(CommSubscriber* Frm);
    bool AnyCommFormRegistered();
    // The first job (CommSubscriber::LinkJob) that a window in any of the link's lists,
    // serial or socket, has under way; "" when none has.
    std::string RunningJob() const;
    // How many times the unit at the far end may have changed with no line event (the
    // serial device lost, or opened again after a loss or on another port), counted when it
    // happens. A window whose own callback is running hears LinkDeviceChanged only after it
    // returns; comparing this count with the one taken when it read its unit tells it at once.
    std::uint32_t DeviceChangeCount() const { return deviceChangeCount; }
    // The number of the QSP frame whose delivery to the subscribers runs now (counted from 1
    // as each received frame's delivery begins): every window told of one frame sees the same.
    std::uint64_t QspFrameNumber() const { return qspFrameNumber; }
    // Which link object this is, of all made in the run (counted from 1): what was said over
    // an earlier one is not this one's.
    std::uint64_t LinkNumber() const { return linkNumber; }
    // How many parameter writes went out to the unit behind the link so far (a write's
    // command sent, answered or not). A window holding a set read before a write by another
    // job knows from it that the unit's values may differ from its set.
    std::uint32_t ParmWritesSent() const { return parmWritesSent; }
    void NoteParmWriteSent() { ++parmWritesSent; }
    // The short ID last written to the unit behind the link (the origin address of its
    // Device 0 list), and how many such writes went out so far: a request made of the unit
    // while another job renumbers it is answered under the new number.
    std::uint32_t ShortIdWrites() const { return shortIdWrites; }
    std::int16_t ShortIdWritten() const { return shortIdWritten; }
    void NoteShortIdWritten(std::int16_t id)
    {
        shortIdWritten = id;
        ++shortIdWrites;
    }
    // The unit behind the link confirmed its transmitter off (it acknowledged a "TXOFF" or a
    // station reset that teller sent, the command numbered commandOrder in the order of the
    // windows' sends): every other window of any of the link's lists hears it once through
    // LinkTransmitterOff. A restart frame from the unit (function QspFuncRestart, whoever
    // awaits it) tells it too, for every command sent before the frame came: a unit that
    // restarts is not transmitting. The unit on the cable is then settled for every unit left
    // keyed that it is not known to be (KeyedUnitsLeft): nothing asks about it again until the
    // next line event.
    void TellTransmitterOff(const CommSubscriber* teller, std::uint64_t commandOrder);

    // ---- Units left keyed ----------------------------------------------------------------
    // A unit that a window keyed and that window let go of before the unit was switched off
    // (the window closed while the unit was away, or another unit came back in its place): the
    // unit is remembered here, by what tells it (its serial number and the link's counts when
    // the window read it), for as long as the program runs. Whichever read next finds it on
    // this link switches its transmitter off (formParmsGetCurrent); the unit's confirmed
    // switch-off, or its restart, while it is known to be the unit on the cable ends the mark.
    //
    // What is known of the unit on the cable stands until the next line event (the link's
    // counts change): found to be the marked unit, or settled for the mark (the operator said
    // it is not that unit, or it confirmed its transmitter off or restarted, so that whichever
    // unit it is, it is not transmitting). A unit settled so is not asked about again for
    // that mark, whichever window reads it next.
    struct KeyedUnitLeft {
        ExpectedUnit unit;
        // The link's counts when a read last found this unit on the cable; none while it has
        // not been found since it was left.
        std::optional<LinkEventCounts> foundAt;
        // The link's counts when the unit on the cable was last settled for this mark.
        std::optional<LinkEventCounts> settledAt;
        // Nothing more is owed to this mark by the unit on the cable at `counts`.
        bool Known(LinkEventCounts counts) const { return foundAt == counts || settledAt == counts; }
        // The caption of the window that keyed the unit (the program's quit names it).
        std::string keyedBy;
        // The window that let go of the unit while it stays open and reads the unit's return
        // itself while it does (CommSubscriber::ReadsReturnItself); none once it has left the
        // link.
        CommSubscriber* letGoBy = nullptr;
    };
    // `settledAt`: the counts of a return whose unit the operator said is not this one;
    // `keyedBy`: the caption of the window that keyed it; `letGoBy`: that window, when it
    // stays open (see KeyedUnitLeft::letGoBy).
    void RememberKeyedUnit(const ExpectedUnit& unit, std::optional<LinkEventCounts> settledAt = std::nullopt,
                           std::string keyedBy = {}, CommSubscriber* letGoBy = nullptr);
    const std::vector<KeyedUnitLeft>& KeyedUnitsLeft() const { return keyedUnitsLeft; }
    // A read that started when the link's counts were `readStart` found the unit of that mark
    // (by its serial number, or by the operator's answer): it is the unit on the cable.
    void NoteKeyedUnitFound(std::size_t index, LinkEventCounts readStart);
    // The operator said that the unit read from `readStart` on is not the unit of that mark.
    void NoteKeyedUnitNotFound(std::size_t index, LinkEventCounts readStart);
    // ---- Keyings held ----------------------------------------------------------------------
    // The keeper of keyed units: every keying of the unit on this link is entered here at the
    // operator's key, by the window that keyed (HoldKeying), with the link's counts when that
    // window last knew the unit on the cable as the unit keyed. It stays while the window holds
    // it (CommSubscriber::HoldsKeying: until the unit confirmed the switch-off or restarted)
    // and the window is on the link; a window that lets go of its unit before that leaves it
    // to the units left keyed above. After a line event, the keeper's watch
    // (KeyedUnitWatch) has the unit read back and switched off, whichever window is in front.
    struct KeyingHeld {
        CommSubscriber* window = nullptr;
        // The unit keyed, as the window read it.
        ExpectedUnit unit;
        // The link's counts when the unit on the cable was last known to be the unit keyed,
        // or to be told from it by a read after a line event.
        LinkEventCounts knownAt;
    };
    // Enters the window's keying of `unit`, or notes that the unit on the cable is again known
    // to be the unit it keyed (it read that unit, or keyed it again): its counts become the
    // link's counts now.
    void HoldKeying(CommSubscriber* window, const ExpectedUnit& unit);
    // A read that started at `readStart` told the unit on the cable for the window's keying
    // (found it, switched it off, or found another serial number): nothing more is owed to
    // that keying by this return.
    void NoteKeyingRead(const CommSubscriber* window, LinkEventCounts readStart);
    void EndKeyingHeld(const CommSubscriber* window);
    // A read that started at `readStart` found the unit with serial number `foundSerial` on the
    // cable. Each window still on the link whose keyed unit's serial number differs from it
    // hears so (CommSubscriber::LinkKeyedUnitNotOnCable): a keying it holds that had a line
    // event since its unit was last known on the cable, and a unit it let go of keyed
    // (KeyedUnitLeft::letGoBy) of which nothing is known at this return. Every read of the
    // unit on the cable calls it, whoever asked for the read.
    void TellKeyedUnitsNotOnCable(LinkEventCounts readStart, std::uint32_t foundSerial);
    // The keyings still held (entries whose window let go of them, or left the link, are
    // dropped first).
    const std::vector<KeyingHeld>& KeyingsHeld();
    // The first job of a window on the link apart from the keyings held
    // (CommSubscriber::LinkJobBesidesKeying); "" when none has one.
    std::string RunningJobBesidesKeyings() const;
    // The job (CommSubscriber::ExclusiveLinkJob) that a window other than `asking`, in any of
    // the link's lists, holds this link for alone; "" when none does.
    std::string ExclusiveJob(const CommSubscriber* asking) const;
    // The window that holds the link so, or nullptr.
    CommSubscriber* ExclusiveHolder(const CommSubscriber* asking) const;
    // Whether the window is in any of the link's lists, serial or socket.
    bool Serves(const CommSubscriber* window) const;
    void ForceCommPortOpen(std::int32_t tmpTxModeVal, std::int32_t tmpBaudRate,
                           std::int16_t tmpDataBits, std::int16_t tmpStopBits,
                           const std::string& tmpParityStr);

    // ---- TCP (classcomm_tcp.cpp) -------------------------------------------------------------
    // The link over TCP to the modem's IP port or its Zova port (6666), and a free TCP
    // endpoint for windows. Ports are 0..65535 here; the control holds them signed 16-bit.
    void InitTcpCtrl(std::unique_ptr<Platform::SocketControl> newTcpCtrl);
    // Applies the working host and ports to the control (for a connection, or for
    // listening); false when one of them could not be applied.
    bool SetupTcpConnection(bool makingConnection);
    // Issues the connect; false when it could not even be issued.
    bool MakeTcpConnection(bool tmpBlocking);
    bool OpenTcp(const std::string& tmpRemoteHost, std::int32_t tmpRemotePort,
                 std::int32_t tmpLocalPort, bool showErrors);
    bool ConnectTcp(const std::string& tmpRemoteHost, std::int32_t tmpRemotePort,
                    std::int32_t tmpLocalPort, bool tmpBlocking, bool showErrors);
    void DisconnectTcp();
    bool GetTcpConnected() const;
    bool GetTcpWasConnected() const { return tcpWasConnected; }
    bool GetTcpListening() const { return tcpListening; }
    std::string GetTcpLocalName();
    std::string GetTcpLocalAddr();
    std::int32_t GetTcpLocalPort();
    std::int32_t GetWorkingTcpLocalPort() const { return workingTcpLocalPort; }
    std::string GetTcpPeerName();
    std::string GetTcpPeerAddr();
    std::int32_t GetTcpPeerPort();
    std::string GetTcpHostName();
    std::string GetTcpHostAddr();
    std::int32_t GetTcpRemotePort();
    std::int32_t GetWorkingTcpRemotePort() const { return workingTcpRemotePort; }
    void SetTcpLocalPort(std::int32_t tmpPort);
    void SetTcpHostName(const std::string& tmpHost);
    void SetTcpHostAddr(const std::string& tmpHost);
    void SetTcpRemotePort(std::int32_t tmpPort);
    void ResetTcpWorkingHostAndPorts();
    void OverrideTcpUseIpPort(const std::string& newRemoteHost, std::int32_t newRemotePort,
                              std::int32_t newLocalPort, bool newTcpUseIpPort,
                              std::int32_t tmpOverridingPort);
    void RestoreTcpUseIpPort();
    void OverrideTcpUseZovaPort(const std::string& newRemoteHost, std::int32_t newRemotePort,
                                std::int32_t newLocalPort, bool newTcpUseZovaPort,
                                std::int32_t tmpOverridingPort);
    void RestoreTcpUseZovaPort();
    bool RegisterForTcpData(CommSubscriber* Frm, bool tmpClosePort1st, bool tmpMakeConnection);
    bool DeRegisterForTcpData(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered);
    bool RegisterForTcpConnect(CommSubscriber* Frm, bool tmpClosePort1st, bool tmpMakeConnection);
    bool DeRegisterForTcpConnect(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered);
    void DeRegisterForAllTcp(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered);
    // Sends tmpBuf(0 .. tmpLen-1) / the first tmpLen characters of tmpStr (an empty text as
    // a CR, which tmpStr then holds); false when nothing was sent.
    bool SendBufTcp(const General::ByteBuffer& tmpBuf, std::int32_t tmpLen);
    bool SendStrTcp(std::string& tmpStr, std::int32_t tmpLen);

    // ---- UDP (classcomm_udp.cpp) -------------------------------------------------------------
    void InitUdpCtrl(std::unique_ptr<Platform::SocketControl> newUdpCtrl);
    bool SetupUdpConnection();
    bool OpenUdp(const std::string& tmpRemoteHost, std::int32_t tmpRemotePort,
                 std::int32_t tmpLocalPort);
    void CloseUdp();
    bool GetUdpOpened() const { return udpOpened; }
    std::string GetUdpLocalName();
    std::string GetUdpLocalAddr();
    std::int32_t GetUdpLocalPort();
    std::string GetUdpPeerName();
    std::string GetUdpPeerAddr();
    std::int32_t GetUdpPeerPort();
    std::string GetUdpHostName();
    std::string GetUdpHostAddr();
    std::int32_t GetUdpRemotePort();
    std::int32_t GetWorkingUdpLocalPort() const { return workingUdpLocalPort; }
    std::int32_t GetWorkingUdpRemotePort() const { return workingUdpRemotePort; }
    bool GetWorkingUdpUseIpPort() const { return workingUdpUseIpPort; }
    void SetUdpLocalPort(std::int32_t tmpPort);
    void SetUdpHostName(const std::string& tmpHost);
    void SetUdpHostAddr(const std::string& tmpHost);
    void SetUdpRemotePort(std::int32_t tmpPort);
    void ResetUdpWorkingHostAndPorts();
    void OverrideUdpUseIpPort(const std::string& newRemoteHost, std::int32_t newRemotePort,
                              std::int32_t newLocalPort, bool newUdpUseIpPort,
                              std::int32_t tmpOverridingPort);
    void RestoreUdpUseIpPort();
    bool RegisterForUdpData(CommSubscriber* Frm, bool tmpClosePort1st, bool tmpMakeConnection);
    bool DeRegisterForUdpData(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered);
    void DeRegisterForAllUdp(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered);
    // One datagram to the working host and port; false when it did not go out. A failure is
    // reported (error event, message box, one re-open) once per run of failed sends; the next
    // datagram that goes out ends the run.
    bool SendBufUdp(const General::ByteBuffer& tmpBuf, std::int32_t tmpLen);
    bool SendStrUdp(std::string& tmpStr, std::int32_t tmpLen);
    // Whether a datagram from peerAddr comes from configuredHost (dotted text or a host name,
    // a name compared with the address the socket resolved for the working host). No host
    // configured ("" or 0.0.0.0) takes every sender.
    bool IsUdpPeerOf(const std::string& configuredHost, const std::string& peerAddr);
    static bool IsAnyUdpHost(const std::string& configuredHost);

    // ---- ICMP (classcomm_icmp.cpp) ------------------------------------------------------------
    void InitIcmpCtrl(std::unique_ptr<Platform::SocketControl> newIcmpCtrl);
    bool SetupIcmpConnection();
    bool OpenIcmp(bool useWorking);
    void CloseIcmp();
    bool GetIcmpOpened() const { return icmpIsOpen; }
    std::string GetIcmpLocalName();
    std::string GetIcmpLocalAddr();
    std::string GetIcmpPeerName();
    std::string GetIcmpPeerAddr();
    std::string GetIcmpHostName();
    std::string GetIcmpHostAddr();
    std::int32_t GetIcmpLocalPort();
    std::int32_t GetIcmpPeerPort();
    std::int32_t GetIcmpRemotePort();
    void SetIcmpHostName(const std::string& tmpHost);
    void SetIcmpHostAddr(const std::string& tmpHost);
    void SetIcmpRemotePort(std::int32_t tmpPort);
    void SetIcmpLocalPort(std::int32_t tmpPort);
    bool RegisterForIcmpData(CommSubscriber* Frm, bool tmpClosePort1st, bool tmpMakeConnection);
    bool DeRegisterForIcmpData(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered);
    void DeRegisterForAllIcmp(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered);
    // One ICMP message to the current host; false when it did not go out.
    bool SendBufIcmp(const General::ByteBuffer& tmpBuf, std::int32_t tmpLen);
    bool SendStrIcmp(const std::string& tmpStr, std::int32_t tmpLen);

    // ---- Event handlers ----------------------------------------------------------------------
    // The serial control's communication event (the code is read from the control).
    void commCtrl_OnComm() noexcept;
    // The 50 ms polling tick.
    void timerCtrl_Timer() noexcept;
    // Events of the TCP, UDP and ICMP controls.
    void tcpCtrl_Accept(std::int16_t requestID) noexcept;
    void tcpCtrl_Connect() noexcept;
    void tcpCtrl_Disconnect() noexcept;
    void tcpCtrl_Error(std::int16_t number, const std::string& description) noexcept;
    void tcpCtrl_Read() noexcept;
    void tcpCtrl_Write() noexcept;
    void udpCtrl_Accept(std::int16_t requestID) noexcept;
    void udpCtrl_Disconnect() noexcept;
    void udpCtrl_Error(std::int16_t number, const std::string& description) noexcept;
    void udpCtrl_Read() noexcept;
    void icmpCtrl_Accept(std::int16_t requestID) noexcept;
    void icmpCtrl_Disconnect() noexcept;
    void icmpCtrl_Error(std::int16_t number, const std::string& description) noexcept;
    void icmpCtrl_Read() noexcept;

    // ---- Test seams ----------------------------------------------------------------------------
    // The busy wait used for the drain of a keyed transmission, the RTS hold-off and the RTS
    // and DTR pulses (seconds, whether window events may run meanwhile). Default:
    // General::Delay. An empty function restores the default.
    void SetWaitFunction(std::function<void(float, bool)> wait);
    // The serial control in use (null before InitCommCtrl).
    Platform::SerialControl* CommCtrl() const { return commCtrl.get(); }
    // The socket controls in use (null before their Init...Ctrl).
    Platform::SocketControl* TcpCtrl() const { return tcpCtrl.get(); }
    Platform::SocketControl* UdpCtrl() const { return udpCtrl.get(); }
    Platform::SocketControl* IcmpCtrl() const { return icmpCtrl.get(); }
    // Characters accepted for the serial port but not yet handed to it.
    const std::string& PendingTxText() const { return pendingTx.Text(); }
    std::int32_t DcdWaitTicks() const { return dcdWaitTicks; }
    std::int32_t CtsWaitTicks() const { return ctsWaitTicks; }
    std::int32_t CtsBusyTicks() const { return ctsBusyTicks; }
    std::int32_t TxWindowSize() const { return txWindowSize; }
    bool ExtendedLengthMode() const { return extendedLengthMode; }
    bool SimulatedQspProtocol() const { return simulatedQspProtocol; }
    bool ForcedOpen() const { return forcedOpen; }

    // Removes a window from every list of every live link object, without any close test
    // (used when a window object is destroyed).
    static void ForgetSubscriber(CommSubscriber* window);

private:
    friend class ClassCommTestAccess;

    enum ListId : int {
        decodedDataForms,
        decodedDataRS485Forms,
        qspDataForms,
        rawDataForms,
        txCompleteForms,
        rxBreakForms,
        sRecordForms,
        rxCrLfForms,
        ctsChangeForms,
        dcdChangeForms,
        dsrChangeForms,
        ctsTimeoutForms,
        kSerialListCount
    };
    static constexpr int kDataListCount = 8; // the lists that keep a link open

    void ResetState();

    // Opening and settings
    bool ApplyTxMode(std::int32_t tmpTxMode);
    bool ApplyWorkingSettings();
    std::string WorkingSettingsString() const;
    void ShowPortError(const std::string& phrase, const std::string& description) const;
    bool SerialOverride(std::int32_t newBaudRate, bool tmpExtendedLengthMode,
                        std::int16_t newDataBits, std::int16_t newStopBits,
                        const std::string& newParityStr, const std::string& failurePhrase);
    void BuildQspBaudList();

    // Whether the code running now (ComGen::ActingWindow) may act on the line while it may be
    // held; a refusal is told (SenderMaySend, SettingsMayChange).
    bool HolderAdmitsActor() const;

    // Transmit
    // Characters on their way to the line, each with the window that sent it (the acting
    // window's link object when it was sent; nullptr for the link's own and no window's).
    class OwnedText {
    public:
        OwnedText() = default;
        OwnedText(std::string_view text, const CommSubscriber* owner) { Append(text, owner); }
        const std::string& Text() const { return text_; }
        bool Empty() const { return text_.empty(); }
        void Append(std::string_view text, const CommSubscriber* owner);
        void Append(const OwnedText& more);
        // Drops the first count characters.
        void DropFront(std::size_t count);
        // Drops every character the window sent; false when it had sent none.
        bool DropSentBy(const CommSubscriber* owner);
        void Clear();

    private:
        struct Part {
            std::size_t length;
            const CommSubscriber* owner;
        };
        std::string text_;
        std::vector<Part> parts_; // in order; their lengths add up to text_'s
    };
    // The window whose code sends now, as the owner of what it sends.
    static const CommSubscriber* Sender();
    // SendString past the hold, for text with its senders (parked text sent again).
    std::int32_t SendOwned(OwnedText text, std::int32_t tmpTxMode);
    std::int32_t SendWithRtsCts(OwnedText text);
    std::int32_t WriteRaw(OwnedText text);
    void ClearPendingTx() { pendingTx.Clear(); }
    void AppendPendingTx(const OwnedText& text) { pendingTx.Append(text); }
    OwnedText TakePendingTx();
    bool FlushPendingTx();
    // A window left this link (it is in none of its lists any more, or it is destroyed): what
    // it sent that still waits for the carrier to drop or for CTS goes with it, and a wait
    // that holds nothing else ends without a time-out: none is said for a window that is gone.
    void DropWaitingTextOf(const CommSubscriber* window);
    // DropWaitingTextOf once the window has left the last of this link's lists.
    void NoteLeaving(const CommSubscriber* window);
    float GetRtsHoldOffTime() const;
    std::int32_t GetTxWindowSize() const;
    std::int32_t SecondsToTicks(double seconds) const;
    struct DrainLooks {
        int looks = 0;
        int firstCount = 0;
    };
    // Each returns nothing (std::nullopt / false) when this link went away while it waited.
    std::optional<DrainLooks> LetOutputLeave(bool pauseWhenEmpty);
    // Every change of how an open serial line carries characters (rate and framing, closing
    // the port, which puts the device's own settings back) first lets the output on its way
    // leave at the settings it was sent with. Handshaking and the RTS/DTR outputs change no
    // character on the line; a keyed transmission drops RTS only once its output has left.
    [[nodiscard]] bool LetOutputLeaveBeforeLineChange();
    [[nodiscard]] bool WaitRepainting(float seconds);
    void RunHeldWork() noexcept;
    [[nodiscard]] bool DropRtsWhenOutputHasLeft(bool pauseWhenEmpty);
    [[nodiscard]] bool EndKeyedTransmission();
    void ClearTransmitState();
    void Wait(float seconds, bool yieldEvents);
    static bool IsKeyedMode(std::int32_t mode);

    // Receive and events
    std::uint16_t DecodeSyncEsc(std::string_view chunk);
    std::uint16_t DecodeSyncEscRS485(std::string_view chunk);
    std::uint16_t DecodeQsp(std::string_view chunk);
    std::uint16_t DecodeSRecord(std::string_view chunk) { return sRecordDecoder.Decode(chunk); }
    void ProcessRx(std::string& rxStr);
    // The reading of QSP frames and text lines runs while windows subscribe to either.
    bool ReadsFramesAndLines() const;
    // From the polling tick of an open link: hands the lines held in a frame in progress to
    // the line windows once their line end has reached its age.
    void ShowHeldLinesAtTick();
    void DecodeRxChunk(const std::string& rxStr);
    // Queues the deliveries of what the reading of frames and lines completed.
    void QueueReading(LinkCodec::RxReading& reading);
    // Queues the delivery of the QSP entry at a ring index, behind its ACK when acknowledge.
    void QueueQspEntry(int index, bool acknowledge);
    // The held-line age of the reading: set while a window subscribes to lines.
    void SetReaderLineAge();
    bool RunRxSteps();
    void PostRxSteps();
    void ProcessTxComplete();
    void OnCommEvent(int code);
    void TimerTick();
    void ReadAndProcessInput();
    void SerialDeviceLost(const std::string& reason);
    // Makes call on every window of every list, once each; false when a window's callback
    // ended this link.
    bool TellEveryWindowOnce(const std::function<void(CommSubscriber&)>& call);
    // Calls LinkDeviceChanged on every window of every list, once each.
    bool TellDeviceChanged(bool present);
    // TellDeviceChanged(present) from the event loop.
    void PostDeviceChanged(bool present);
    // A window holds the link open (a data list is not empty), or it is forced open.
    bool HeldOpen() const;
    // The serial port could not be opened. Said once per cause: while windows hold the link,
    // the link counts as having lost its device (the windows hear it once and send nothing to
    // it), the same failure again says nothing, and the polling tick watches for the port.
    void SerialPortCannotOpen(const std::string& description);
    // Says a condition of the link (a port that cannot be opened, a carrier or CTS time-out)
    // in its "Com Port Error" box, unless this link's box with the same text is open now: the
    // box runs the event loop and the polling tick goes on under it, so a cause that comes
    // again meanwhile (a window that keeps sending) would otherwise open a box inside the
    // first, and another inside that. What the condition does to the line is done by the
    // caller before it is said. False when nothing was shown (or the link ended under it).
    bool SayCondition(const std::string& text);
    // From the polling tick of a link whose device is away: twice a second, opens it when it
    // is back (ReopenAfterLoss), so windows waiting for their unit hear of it whether or not
    // anything sends or asks the line.
    void WatchForDevice();
    // A serial port was opened: after a lost device, or on a port other than the one opened
    // before, the unit there may be another one (PostDeviceChanged).
    void NoteSerialPortOpened();
    // The first non-empty job that jobOf names for a window of any of the link's lists,
    // serial or socket, in list order; "" when there is none.
    std::string FirstJob(const std::function<std::string(const CommSubscriber&)>& jobOf) const;
    // The first window of the link's lists, in the same order, that matches; nullptr if none.
    CommSubscriber* FirstWindow(const std::function<bool(const CommSubscriber&)>& matches) const;
    void LineChanged(ListId list, void (CommSubscriber::*callback)(bool&), bool newState,
                     bool& cache);
    // LineChanged for the DSR input, counting its falls.
    void DsrChanged(bool newState);
    // Calls every window of the list (SubscriberList::Deliver); false when a window's
    // callback ended this link.
    bool Deliver(ListId list, SubscriberList::Call call);
    bool Deliver(SubscriberList& list, SubscriberList::Call call);
    LinkCodec::SyncEscFraming Framing() const;

    // Statistics
    static void AddSaturating(std::uint32_t& counter, std::uint32_t count);
    void AddTxBytes(std::uint32_t count) { AddSaturating(txBytes, count); }
    void AddRxBytes(std::uint32_t count) { AddSaturating(rxBytes, count); }
    void AddFramingErrors(std::uint32_t count) { AddSaturating(framingErrors, count); }
    void AddDribbleBytes(std::uint32_t count) { AddSaturating(dribbleBytes, count); }

    // Subscriptions
    bool Join(ListId list, CommSubscriber* Frm, bool tmpClosePort1st);
    bool Leave(ListId list, CommSubscriber* Frm);

    // Sockets
    bool ApplyTcpHostName(const std::string& tmpHost);
    bool ApplyTcpRemotePort(std::int32_t tmpPort);
    bool ApplyTcpLocalPort(std::int32_t tmpPort);
    bool SameTcpEndpoint(const std::string& host, std::int32_t remotePort,
                         std::int32_t localPort) const;
    void OverrideTcpRouting(bool& workingFlag, const std::string& newRemoteHost,
                            std::int32_t newRemotePort, std::int32_t newLocalPort, bool newFlag);
    void RestoreTcpRouting(bool& workingFlag, bool configuredFlag, std::int32_t expectedRemotePort);
    void PrepareZovaEndpoint();
    bool OpenSocketRoute();
    void CloseSocketRoute();
    std::int32_t WriteSocketRoute(std::string& text);
    bool ApplyUdpHostName(const std::string& tmpHost);
    bool ApplyUdpRemotePort(std::int32_t tmpPort);
    bool ApplyUdpLocalPort(std::int32_t tmpPort);

    // Identity and bound controls
    std::int16_t instanceId = 0;
    std::int16_t ringBase = 0;
    std::unique_ptr<Platform::SerialControl> commCtrl;
    QPointer<QTimer> timerCtrl;
    std::unique_ptr<QObject> eventContext;

    // Working serial settings
    std::int32_t workingBaudRate = 9600;
    std::int16_t workingDataBits = 8;
    std::int16_t workingStopBits = 1;
    std::string workingParityStr = "n";
    std::int32_t workingTxMode = 1;
    bool workingIgnoreDCD = false;

    // Forced-open settings
    bool forcedOpen = false;
    std::int32_t forcedTxMode = 1;
    std::int32_t forcedBaudRate = 9600;
    std::int16_t forcedDataBits = 8;
    std::int16_t forcedStopBits = 1;
    std::string forcedParityStr = "n";

    // Socket routing in force
    bool workingTcpUseIpPort = false;
    bool workingTcpUseZovaPort = false;
    bool workingUdpUseIpPort = false;
    std::string workingTcpRemoteHost;
    std::int32_t workingTcpRemotePort = 0;
    std::int32_t workingTcpLocalPort = 0;
    std::string workingUdpRemoteHost;
    std::int32_t workingUdpRemotePort = 0;
    std::int32_t workingUdpLocalPort = 0;
    std::string workingIcmpRemoteHost;
    std::int32_t workingIcmpRemotePort = 0;
    std::int32_t workingIcmpLocalPort = 0;
    // Kept with each override, cleared by its restore; nothing depends on them.
    std::int32_t ipOverridingPort = 0;
    std::int32_t zovaOverridingPort = 0;
    std::int32_t udpOverridingPort = 0;

    // Socket state
    bool tcpListening = false;
    bool tcpConnected = false;
    bool tcpWasConnected = false;
    bool tcpTxCompletePending = false;
    bool udpOpened = false;
    // A run of failed datagram sends: set by a failed send, cleared by one that goes out or
    // by opening the socket again. Only its first error event is reported.
    bool udpSendFailing = false;
    bool udpSendFailureReported = false;

    // QSP search and simulation
    std::array<std::int32_t, 3> qspBaudList{};
    std::int16_t qspBaudIndex = 0;
    bool simulatedQspProtocol = false;
    std::int16_t simulatedQspFunction = 0;

    // Binary framing
    bool extendedLengthMode = false;

    // Receive pacing
    std::int16_t rxHoldOffTicks = 0;
    float lastRxEventTime = 0.0F;
    bool immediateReceive = false;
    // The splitter's quiet rule: when the line was last active (seconds since midnight), and
    // the polling ticks since then. Two ticks at least must find the line quiet, so a tick that
    // comes late (the program was busy) does not take characters still waiting to be read
    // for a quiet line.

    // The serial device is away (lost under the open link, or its port could not be opened
    // while windows held the link): the link counts as closed, and sends are dropped quietly
    // once the cause was said (a loss at the first send after it) until it opens or closes.
    bool serialDeviceLost = false;
    std::string serialDeviceLostReason;
    // The failure to open the port last said while the device is away (see
    // SerialPortCannotOpen), and the polling ticks since the tick last looked for the device.
    std::string openFailureSaid;
    // The texts of this link's condition boxes open now (SayCondition).
    std::vector<std::string> conditionsOnScreen;
    int deviceWatchTicks = 0;
    // The serial port this link opened last (0 before its first opening on this control), and
    // whether the windows that held the link through a lost device are owed word of its
    // return (until the link opens again, or closes).
    std::int16_t openedPortNumber = 0;
    bool deviceBackOwed = false;
    std::uint32_t deviceChangeCount = 0;
    std::uint64_t qspFrameNumber = 0;
    std::uint64_t linkNumber = 0;
    std::uint32_t dsrDrops = 0;
    std::uint32_t parmWritesSent = 0;
    std::uint32_t shortIdWrites = 0;
    std::int16_t shortIdWritten = 0;
    // See KeyedUnitsLeft.
    std::vector<KeyedUnitLeft> keyedUnitsLeft;
    // See KeyingsHeld.
    std::vector<KeyingHeld> keyingsHeld;

    // Transmit state
    OwnedText pendingTx;
    std::int32_t parkedTxMode = 0;
    std::int32_t dcdWaitTicks = 0;
    std::int32_t ctsWaitTicks = 0;
    std::int32_t ctsBusyTicks = 0;
    std::int32_t txWindowSize = 0;
    double bytesPerSecond = 0.0;

    // Line-state cache and statistics
    bool rtsState = false;
    bool dtrState = false;
    bool dcdState = false;
    bool dsrState = false;
    bool ctsState = false;
    std::uint32_t txBytes = 0;
    std::uint32_t rxBytes = 0;
    std::uint32_t framingErrors = 0;
    std::uint32_t dribbleBytes = 0;

    // Subscriptions
    std::array<SubscriberList, kSerialListCount> lists;
    SubscriberList tcpDataForms;
    SubscriberList tcpConnectForms;
    SubscriberList udpDataForms;
    SubscriberList icmpDataForms;

    // Decoders (their partial state survives closing and reopening)
    LinkCodec::SyncEscDecoder syncEscDecoder;
    LinkCodec::SyncEscRS485Decoder syncEscRS485Decoder;
    LinkCodec::QspDecoder qspDecoder;
    LinkCodec::SRecordDecoder sRecordDecoder;
    LinkCodec::RxReader rxReader;

    // What received chunks gave, in order of arrival: each acknowledgement and each delivery
    // of a decoded entry. A chunk is decoded (and its steps queued) as it arrives; a step whose
    // window shows a box does not hold up the steps behind it (they run from the event loop
    // the box runs, see PostRxSteps), and each step returns false when this link ended.
    std::deque<std::function<bool()>> rxSteps;
    std::unique_ptr<QObject> rxStepContext = std::make_unique<QObject>();
    bool rxStepsPosted = false;

    std::function<void(float, bool)> waitFunction;

    // While a drain or an RTS hold-off lets the windows repaint, work that reaches this link
    // from the event loop (its own communication events, sends from other windows) is held and
    // runs, in order, once the operation that waited (the send event, the change of settings,
    // the polling tick) has ended.
    int repaintRounds = 0;  // a wait that lets the windows repaint is under way
    int heldWorkScopes = 0; // operations under way that run the held work when they end
    std::deque<std::function<void()>> heldWork;

    // Expires when this object is destroyed: code that waited (and so let the event loop run)
    // looks at it before it touches the object again.
    std::shared_ptr<const bool> lifeToken = std::make_shared<const bool>(true);
    std::weak_ptr<const bool> Life() const { return lifeToken; }

    class HeldWorkScope {
    public:
        explicit HeldWorkScope(classComm& link) : link_(link), life_(link.Life())
        {
            ++link_.heldWorkScopes;
        }
        ~HeldWorkScope()
        {
            if (life_.expired())
                return;
            --link_.heldWorkScopes;
            link_.RunHeldWork();
        }
        HeldWorkScope(const HeldWorkScope&) = delete;
        HeldWorkScope& operator=(const HeldWorkScope&) = delete;

    private:
        classComm& link_;
        std::weak_ptr<const bool> life_;
    };

    // The socket controls (their events reach this object until they go)
    std::unique_ptr<Platform::SocketControl> tcpCtrl;
    std::unique_ptr<Platform::SocketControl> udpCtrl;
    std::unique_ptr<Platform::SocketControl> icmpCtrl;
};

namespace ComGen {
// The two link objects, created on first reference.
classComm& PrimaryComm();
classComm& SecondaryComm();
// Ends both link objects (closing their ports); the next reference creates them anew.
void ReleaseCommObjects();
// Every command a window sends over either link takes the next number of one program-wide
// order (NextSendOrder), so that what the unit heard first can be told apart: it answers in
// order. SendOrderSoFar is the last number handed out (0 before the first).
std::uint64_t NextSendOrder();
std::uint64_t SendOrderSoFar();
} // namespace ComGen
