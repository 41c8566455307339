// The link object: opening, closing and reconfiguring the link, the transmit-mode table, and
// the QSP settings with their baud search.
#include "link/classcomm.h"

#include "platform/dialogs.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace {

enum class Follow { Configured, On, Off };

// One row of the transmit-mode table: handshaking, RTS, DTR and the carrier rule.
struct TxModeRow {
    int handshaking;
    bool rts;
    Follow dtr;
    Follow ignoreDcd;
};

TxModeRow TxModeRowOf(std::int32_t mode)
{
    static constexpr std::array<TxModeRow, 13> kRows{{
        {0, false, Follow::Configured, Follow::Configured}, // 0 Sync/Esc with No HS
        {0, false, Follow::Configured, Follow::Configured}, // 1 Buffered with No HS
        {0, false, Follow::Configured, Follow::Configured}, // 2 Sync/Esc with RTS/CTS HS
        {0, false, Follow::Configured, Follow::Configured}, // 3 Buffered with RTS/CTS HS
        {2, true, Follow::Configured, Follow::Configured},  // 4 Sync/Esc with Flow Control HS
        {2, true, Follow::Configured, Follow::Configured},  // 5 Buffered with Flow Control HS
        {0, true, Follow::On, Follow::On},                  // 6 Zova text
        {0, false, Follow::On, Follow::On},                 // 7 S-record
        {0, true, Follow::Configured, Follow::On},          // 8 QSP
        {0, false, Follow::On, Follow::On},                 // 9 S-record, RTS keyed
        {0, true, Follow::Configured, Follow::On},          // 10 QSP, RTS keyed
        {2, true, Follow::On, Follow::On},                  // 11 S-record, flow control
        {2, true, Follow::Configured, Follow::On},          // 12 QSP, flow control
    }};
    if (mode >= 0 && mode < static_cast<std::int32_t>(kRows.size()))
        return kRows[static_cast<std::size_t>(mode)];
    return {0, false, Follow::Off, Follow::Off};
}

constexpr std::array<std::int32_t, 3> kStandardQspRates{9600, 19200, 38400};

} // namespace

void classComm::ShowPortError(const std::string& phrase, const std::string& description) const
{
    Platform::MsgBox(phrase + std::to_string(portNumber) + "\r\n" + description,
                     Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation, "Com Port Error");
}

std::string classComm::WorkingSettingsString() const
{
    return std::to_string(workingBaudRate) + "," + workingParityStr + "," +
           std::to_string(workingDataBits) + "," + std::to_string(workingStopBits);
}

bool classComm::ApplyWorkingSettings()
{
    return commCtrl && commCtrl->SetSettings(WorkingSettingsString());
}

bool classComm::ApplyTxMode(std::int32_t tmpTxMode)
{
    const TxModeRow row = TxModeRowOf(tmpTxMode);
    bool ok = true;
    if (commCtrl) {
        const bool dtr = row.dtr == Follow::Configured ? dtrEnabled : row.dtr == Follow::On;
        ok = commCtrl->SetRTSEnable(row.rts) && ok;
        ok = commCtrl->SetDTREnable(dtr) && ok;
        ok = commCtrl->SetHandshaking(row.handshaking) && ok;
        if (const auto level = commCtrl->RTSEnable())
            rtsState = *level;
        if (const auto level = commCtrl->DTREnable())
            dtrState = *level;
    }
    workingIgnoreDCD = row.ignoreDcd == Follow::Configured ? ignoreDCD : row.ignoreDcd == Follow::On;
    return ok;
}

bool classComm::GetCommPortOpen() const
{
    switch (LinkKind()) {
    case CommLinkKind::Tcp:
        return GetTcpConnected();
    case CommLinkKind::Udp:
        return GetUdpOpened();
    case CommLinkKind::Serial:
        break;
    }
    return comPortOpen;
}

bool classComm::OpenCommPort(bool doIpPreparation)
{
    // Opening applies the configured settings (again, on an open link): the hold's to allow.
    if (!SettingsMayChange())
        return GetCommPortOpen();
    if (doIpPreparation)
        PrepareZovaEndpoint();
    if (LinkKind() != CommLinkKind::Serial)
        return OpenSocketRoute();
    if (!commCtrl) {
        comPortOpen = false;
        ShowPortError("Could Not Open Com Port ", "No serial control is bound to this link");
        return false;
    }

    std::string firstError;
    const auto check = [&](bool ok) {
        if (!ok && firstError.empty()) {
            firstError = commCtrl->LastError();
            if (firstError.empty())
                firstError = "Unknown error";
        }
    };

    // Output still on its way leaves at the settings it was sent with.
    HeldWorkScope heldUntilOpened(*this);
    if (!LetOutputLeaveBeforeLineChange())
        return false;
    check(commCtrl->SetSettings("9600,n,8,1"));
    if (!comPortOpen) {
        check(commCtrl->SetCommPort(portNumber));
        check(commCtrl->SetPortOpen(true));
    }
    ClearCommStats();
    if (forcedOpen) {
        workingBaudRate = forcedBaudRate;
        workingDataBits = forcedDataBits;
        workingStopBits = forcedStopBits;
        workingParityStr = forcedParityStr;
        workingTxMode = forcedTxMode;
    } else {
        workingBaudRate = baudRate;
        workingDataBits = dataBits;
        workingStopBits = stopBits;
        workingParityStr = parityStr;
        workingTxMode = txModeValue;
    }
    check(ApplyWorkingSettings());
    check(commCtrl->SetRTSEnable(false));
    check(commCtrl->SetDTREnable(false));
    check(commCtrl->SetHandshaking(Platform::comNone));
    if (const auto level = commCtrl->RTSEnable())
        rtsState = *level;
    if (const auto level = commCtrl->DTREnable())
        dtrState = *level;

    if (!firstError.empty()) {
        commCtrl->ClearError();
        if (commCtrl->PortOpen())
            commCtrl->SetPortOpen(false);
        comPortOpen = false;
        ClearTransmitState();
        SerialPortCannotOpen(firstError);
        return false;
    }

    comPortOpen = true;
    // A device away (lost, or a port that could not be opened) is back.
    serialDeviceLost = false;
    serialDeviceLostReason.clear();
    openFailureSaid.clear();
    // The rate of the line now in force (the forced one when forced open).
    bytesPerSecond = GetBytesPerSecond();
    ApplyTxMode(workingTxMode);
    if (immediateReceive)
        commCtrl->SetLowLatency(true);
    commCtrl->ClearError();
    ctsState = commCtrl->CTSHolding().value_or(false);
    dcdState = commCtrl->CDHolding().value_or(false);
    dsrState = commCtrl->DSRHolding().value_or(false);
    txWindowSize = GetTxWindowSize();
    NoteSerialPortOpened();
    return true;
}

void classComm::NoteSerialPortOpened()
{
    const bool otherPort = openedPortNumber != 0 && openedPortNumber != portNumber;
    openedPortNumber = portNumber;
    if (std::exchange(deviceBackOwed, false) || otherPort) {
        ++deviceChangeCount;
        PostDeviceChanged(true);
    }
}

bool classComm::HeldOpen() const
{
    bool held = forcedOpen;
    for (int list = 0; list < kDataListCount && !held; ++list)
        held = !lists[static_cast<std::size_t>(list)].Empty();
    return held;
}

// Each send of a window's poll, each window joining and each activation would otherwise
// raise a box of its own, one inside the event loop of the last while it is open. The cause
// is said once; the windows hear that the device is away, as when it is lost, and stop
// sending to it until they hear it is back.
void classComm::SerialPortCannotOpen(const std::string& description)
{
    const std::string text =
        "Could Not Open Com Port " + std::to_string(portNumber) + "\r\n" + description;
    const bool saidAlready = serialDeviceLost && text == openFailureSaid;
    const bool enterAway = !serialDeviceLost && HeldOpen();
    if (enterAway) {
        serialDeviceLost = true;
        serialDeviceLostReason.clear(); // said here
        deviceBackOwed = true;
        deviceWatchTicks = 0;
        ++deviceChangeCount;
        PostDeviceChanged(false);
    }
    if (serialDeviceLost) {
        openFailureSaid = text;
        serialDeviceLostReason.clear(); // this says why nothing can be sent
    }
    if (!saidAlready)
        SayCondition(text);
}

bool classComm::SayCondition(const std::string& text)
{
    auto& onScreen = conditionsOnScreen;
    if (std::find(onScreen.begin(), onScreen.end(), text) != onScreen.end())
        return false;
    // The text is on screen until its box returns, however it returns.
    struct OnScreen {
        std::weak_ptr<const bool> life;
        std::vector<std::string>& texts;
        std::string text;
        OnScreen(std::weak_ptr<const bool> l, std::vector<std::string>& t, std::string x)
            : life(std::move(l)), texts(t), text(std::move(x))
        {
            texts.push_back(text);
        }
        ~OnScreen()
        {
            if (life.expired())
                return; // the box outlived this link
            if (const auto open = std::find(texts.begin(), texts.end(), text); open != texts.end())
                texts.erase(open);
        }
        OnScreen(const OnScreen&) = delete;
        OnScreen& operator=(const OnScreen&) = delete;
    } shown(Life(), onScreen, text);
    Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation, "Com Port Error");
    return !shown.life.expired();
}

void classComm::WatchForDevice()
{
    constexpr int ticksPerLook = 10; // two looks a second
    if (comPortOpen || !serialDeviceLost || ++deviceWatchTicks < ticksPerLook)
        return;
    deviceWatchTicks = 0;
    ReopenAfterLoss();
}

bool classComm::ReopenAfterLoss()
{
    if (comPortOpen || !serialDeviceLost || LinkKind() != CommLinkKind::Serial || !commCtrl)
        return comPortOpen;
    if (!HeldOpen())
        return false;
    // Whether the device is back, asked without a message.
    if (!commCtrl->SetCommPort(portNumber) || !commCtrl->SetPortOpen(true)) {
        commCtrl->ClearError();
        return false;
    }
    commCtrl->SetPortOpen(false);
    commCtrl->ClearError();

    const std::int32_t baud = workingBaudRate;
    const std::int16_t bits = workingDataBits;
    const std::int16_t stops = workingStopBits;
    const std::string parity = workingParityStr;
    const std::int32_t txMode = workingTxMode;
    if (!OpenCommPort(false))
        return false;
    const std::weak_ptr<const bool> life = Life();
    OverrideSettings(baud, extendedLengthMode, bits, stops, parity);
    if (life.expired())
        return false;
    OverrideHandshaking(txMode, simulatedQspProtocol, simulatedQspFunction);
    return comPortOpen;
}

void classComm::CloseCommPort()
{
    if (GetCommPortOpen() && !SettingsMayChange())
        return;
    // Text parked for this port does not outlive it. A frame being received is kept, by the
    // line splitter as by the QSP decoder: the characters that follow finish or drop it.
    ClearTransmitState();
    serialDeviceLost = false;
    serialDeviceLostReason.clear();
    // A closed link owes no word of a return: whoever opens it again reads the unit there.
    deviceBackOwed = false;
    if (LinkKind() != CommLinkKind::Serial) {
        // A serial port left open before the routing changed is closed as well.
        if (commCtrl && commCtrl->PortOpen()) {
            commCtrl->SetPortOpen(false);
            commCtrl->ClearError();
        }
        CloseSocketRoute();
        return;
    }
    if (!comPortOpen)
        return;
    if (!commCtrl) {
        comPortOpen = false;
        return;
    }
    // The last command sent (a modem told to leave its bootloader) leaves before the port
    // closes: closing puts the device's own settings back at once.
    HeldWorkScope heldUntilClosed(*this);
    if (!LetOutputLeaveBeforeLineChange())
        return;
    if (!comPortOpen || !commCtrl)
        return;
    std::string firstError;
    const auto check = [&](bool ok) {
        if (!ok && firstError.empty()) {
            firstError = commCtrl->LastError();
            if (firstError.empty())
                firstError = "Unknown error";
        }
    };
    check(commCtrl->SetRTSEnable(false));
    check(commCtrl->SetDTREnable(false));
    check(commCtrl->SetHandshaking(Platform::comNone));
    if (const auto level = commCtrl->RTSEnable())
        rtsState = *level;
    if (const auto level = commCtrl->DTREnable())
        dtrState = *level;
    if (commCtrl->PortOpen())
        check(commCtrl->SetPortOpen(false));
    comPortOpen = false;
    if (!firstError.empty()) {
        commCtrl->ClearError();
        ShowPortError("Could Not Close Com Port ", firstError);
    }
}

void classComm::ResetPort()
{
    if (GetCommPortOpen()) {
        CloseCommPort();
        OpenCommPort(true);
    }
}

bool classComm::SerialOverride(std::int32_t newBaudRate, bool tmpExtendedLengthMode,
                               std::int16_t newDataBits, std::int16_t newStopBits,
                               const std::string& newParityStr, const std::string& failurePhrase)
{
    if (newBaudRate == workingBaudRate && newDataBits == workingDataBits &&
        newStopBits == workingStopBits && newParityStr == workingParityStr) {
        extendedLengthMode = tmpExtendedLengthMode;
        return true;
    }
    if (!SettingsMayChange())
        return false;
    // Output still on its way leaves at the settings it was sent with (a command must not go
    // out at the rate it asks the modem to switch to).
    HeldWorkScope heldUntilChanged(*this);
    if (!LetOutputLeaveBeforeLineChange())
        return false;
    const std::int32_t oldBaudRate = workingBaudRate;
    const std::int16_t oldDataBits = workingDataBits;
    const std::int16_t oldStopBits = workingStopBits;
    const std::string oldParityStr = workingParityStr;
    workingBaudRate = newBaudRate;
    workingDataBits = newDataBits;
    workingStopBits = newStopBits;
    workingParityStr = newParityStr;
    const bool ok = ApplyWorkingSettings();
    std::string error;
    if (!ok) {
        error = commCtrl ? commCtrl->LastError() : std::string("No serial control is bound");
        if (commCtrl)
            commCtrl->ClearError();
        // The line keeps the settings it had, and so do the working values.
        workingBaudRate = oldBaudRate;
        workingDataBits = oldDataBits;
        workingStopBits = oldStopBits;
        workingParityStr = oldParityStr;
        if (commCtrl) {
            ApplyWorkingSettings();
            commCtrl->ClearError();
        }
    }
    bytesPerSecond = GetBytesPerSecond();
    if (ok)
        txWindowSize = GetTxWindowSize();
    extendedLengthMode = tmpExtendedLengthMode;
    if (!ok)
        ShowPortError(failurePhrase, error);
    return ok;
}

void classComm::OverrideSettings(std::int32_t newBaudRate, bool tmpExtendedLengthMode,
                                 std::int16_t newDataBits, std::int16_t newStopBits,
                                 const std::string& newParityStr)
{
    if (LinkKind() != CommLinkKind::Serial) {
        extendedLengthMode = tmpExtendedLengthMode;
        return;
    }
    if (!GetCommPortOpen())
        return;
    SerialOverride(newBaudRate, tmpExtendedLengthMode, newDataBits, newStopBits, newParityStr,
                   "Could Not Set Baud Rate For Com Port ");
}

void classComm::RestoreSettings(bool tmpExtendedLengthMode)
{
    // The socket routing returns to the configured one first (this may reopen the link).
    RestoreTcpUseIpPort();
    RestoreTcpUseZovaPort();
    RestoreUdpUseIpPort();
    if (LinkKind() != CommLinkKind::Serial) {
        extendedLengthMode = tmpExtendedLengthMode;
        return;
    }
    if (!GetCommPortOpen())
        return;
    SerialOverride(baudRate, tmpExtendedLengthMode, dataBits, stopBits, parityStr,
                   "Could Not Restore Baud Rate For Com Port ");
}

void classComm::OverrideHandshaking(std::int32_t newTxMode, bool tmpSimulatedQspProtocol,
                                    std::int16_t tmpSimulatedQspFunction)
{
    const bool modeChanges = LinkKind() == CommLinkKind::Serial && GetCommPortOpen() && newTxMode != workingTxMode;
    if ((modeChanges || tmpSimulatedQspProtocol != simulatedQspProtocol ||
         tmpSimulatedQspFunction != simulatedQspFunction) &&
        !SettingsMayChange())
        return;
    simulatedQspProtocol = tmpSimulatedQspProtocol;
    simulatedQspFunction = tmpSimulatedQspFunction;
    if (LinkKind() != CommLinkKind::Serial || !GetCommPortOpen() || newTxMode == workingTxMode)
        return;
    const std::int32_t oldTxMode = workingTxMode;
    workingTxMode = newTxMode;
    if (!ApplyTxMode(newTxMode)) {
        const std::string error = commCtrl ? commCtrl->LastError() : std::string();
        workingTxMode = oldTxMode;
        ApplyTxMode(oldTxMode);
        if (commCtrl)
            commCtrl->ClearError();
        ShowPortError("Could Not Override Handshaking For Com Port ", error);
    }
}

void classComm::RestoreHandshaking()
{
    if (txModeValue != workingTxMode && !SettingsMayChange())
        return;
    if (LinkKind() != CommLinkKind::Serial) {
        workingTxMode = txModeValue;
        return;
    }
    if (!GetCommPortOpen() || txModeValue == workingTxMode)
        return;
    const std::int32_t oldTxMode = workingTxMode;
    workingTxMode = txModeValue;
    if (!ApplyTxMode(txModeValue)) {
        const std::string error = commCtrl ? commCtrl->LastError() : std::string();
        workingTxMode = oldTxMode;
        ApplyTxMode(oldTxMode);
        if (commCtrl)
            commCtrl->ClearError();
        ShowPortError("Could Not Restore Handshaking For Com Port ", error);
    }
}

// ---------------------------------------------------------------------------------------
// QSP settings and baud search
// ---------------------------------------------------------------------------------------

void classComm::BuildQspBaudList()
{
    qspBaudIndex = 0;
    qspBaudList = {qspBaudRate, 0, 0};
    std::size_t standard = 0;
    for (std::size_t entry = 1; entry < qspBaudList.size(); ++entry) {
        if (standard < kStandardQspRates.size() && kStandardQspRates[standard] == qspBaudRate)
            ++standard;
        if (standard < kStandardQspRates.size())
            qspBaudList[entry] = kStandardQspRates[standard];
        ++standard;
    }
}

std::int32_t classComm::FindNextQspBaud()
{
    if (simulatedQspProtocol || LinkKind() != CommLinkKind::Serial || !SettingsMayChange())
        return 0;
    // A search that was never started starts from the configured rate.
    if (qspBaudList[0] == 0)
        BuildQspBaudList();
    qspBaudIndex = static_cast<std::int16_t>(qspBaudIndex + 1);
    if (qspBaudIndex > 2)
        qspBaudIndex = 0;
    qspBaudRate = qspBaudList[static_cast<std::size_t>(qspBaudIndex)];
    const std::weak_ptr<const bool> life = Life();
    OverrideSettings(qspBaudRate, false, 8, 1, "n");
    if (life.expired())
        return 0;
    if (forcedOpen && forcedTxMode == TxModeQsp)
        ForceCommPortOpen(forcedTxMode, qspBaudRate, forcedDataBits, forcedStopBits,
                          forcedParityStr);
    return qspBaudIndex != 0 ? qspBaudRate : 0;
}

void classComm::SetQspBaudRate(std::int32_t tmpBaudRate)
{
    if (!SettingsMayChange())
        return;
    qspBaudRate = tmpBaudRate;
    const std::weak_ptr<const bool> life = Life();
    OverrideSettings(qspBaudRate, false, 8, 1, "n");
    if (life.expired())
        return;
    if (forcedOpen && forcedTxMode == TxModeQsp)
        ForceCommPortOpen(forcedTxMode, qspBaudRate, forcedDataBits, forcedStopBits,
                          forcedParityStr);
}

void classComm::OverrideQspSettings()
{
    if (workingTcpUseZovaPort) {
        OverrideHandshaking(1, true, QspFuncText);
        OverrideSettings(9600, false, 8, 1, "n");
    } else {
        OverrideHandshaking(TxModeQsp, false, 0);
        OverrideSettings(qspBaudRate, false, 8, 1, "n");
    }
}
