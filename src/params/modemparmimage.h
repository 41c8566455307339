// The modem parameter image: one modem's whole parameter set (identity, LIST counters,
// station identifier, radio section, 16 channel entries, the three device-parameter blocks
// and the calibration tables), and its two process-wide instances UserParms and
// TransferParms.
//
// The records are plain values: copying an image copies everything, texts included. A
// fresh record is all zero (false, empty texts); DidararIVSpecial::DefaultParmImage
// (params/factorydefaults.h) gives it the factory defaults.
//
// This header needs no library: the radio and modem code may include it to work on images
// without linking the parameter library.
#pragma once

#include "modem/records.h"
#include "radio/calibration.h"
#include "radio/radiotune.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

// Device 0: radio link and network.
struct Device0Parms {
    std::int16_t MaxTxRetries = 0;
    std::int16_t MinTxRetries = 0;
    std::int16_t LoopBack = 0;
    std::int16_t TxTurnOn = 0;          // base turn-on; the modem knows TxTurnOn + ExtendedTxTurnOn
    std::int16_t ExtendedTxTurnOn = 0;
    std::int16_t TxTurnOff = 0;
    std::int16_t TxTurnOnResolution = 0;
    bool TxInhibit = false;
    bool TxSenseActiveLow = false;
    std::int16_t FastPeakDetectTime = 0;
    std::int16_t NetBaudRate = 0;
    std::int16_t TurnOnDebounce = 0;
    bool Scrambler = false;
    bool Inverter = false;
    bool SendScrambledFlags = false;
    std::int16_t AckWaitTimerMin = 0;
    std::int16_t AckWaitTimerRange = 0;
    std::int16_t CsmaTimerMin = 0;
    std::int16_t CsmaTimerRange = 0;
    std::int16_t ErrorAlertDuration = 0;
    std::int16_t TxTimeout = 0;
    std::int16_t BeaconInterval = 0;
    bool CsmaMode = false;
    bool CsmaModeForAcks = false;
    bool CsmaDiscardMode = false;
    bool MasterMode = false;
    bool DisablePreCsmaDelay = false;   // kept in the image and the data file, never sent
    bool FullDuplex = false;
    bool TxDiagnostics = false;
    bool SelectiveDataDelivery = false;
    std::int16_t MaxQueueLength = 0;
    std::int16_t MinQueueLength = 0;
    std::int16_t MinFreeQueueLength = 0;
    std::int16_t OriginAddress = 0;     // short ID 0..1023
    std::int16_t SwitchMode = 0;
    std::int16_t BroadcastRxAddress = 0;
    std::int16_t PacketLength = 0;
    std::int16_t NumberOfBuffers = 0;
    std::int16_t TemperatureCheckTimer = 0;
    std::int16_t SuspendPeriod = 0;
    std::int16_t SleepCount1 = 0;
    std::int16_t SleepCount2 = 0;
    std::int16_t SleepCount3 = 0;
    std::int16_t WakeupCount = 0;
    std::int16_t ActivityTimeout = 0;
    std::int16_t RtsCtsDelay = 0;
    bool ZoruvurMCompatibility = false;
    bool RxOnly = false;
    bool TxOnly = false;
    bool InvertData = false;
    std::int16_t DiagnosticsPort = 0;
    std::int16_t ExternalIo = 0;
    std::int16_t TxControlledFanValue = 0;
    std::int16_t SelectedChannelIndex = 0;
    std::int16_t ChannelSelectVoltageValue = 0;
    std::int16_t ChannelScanTimeValue = 0;

    bool operator==(const Device0Parms&) const = default;
};

// What every data port (devices 1 and 2) holds, in the order of its file block and its
// device list.
struct DataPortParms {
    bool EchoInput = false;
    bool EchoCommand = false;
    bool EchoEscapeCharacter = false;
    bool CrForwardControl = false;
    std::int16_t DataForwardTimer = 0;
    bool TxXonXoffFlowControl = false;
    bool TxBreakCharacter = false;
    bool EnterCommandModeWithBreakCharacter = false;
    bool DiscardRxData = false;
    std::int16_t DteBaudRate = 0;
    bool RxXonXoffFlowControl = false;
    bool RxLfInsert = false;
    bool TxLfInsert = false;
    bool EchoLf = false;
    std::int16_t BackSpaceCharacter = 0;
    std::int16_t LineDeleteCharacter = 0;
    std::int16_t ParityBits = 0; // 0..3
    std::int16_t StopBits = 0;   // 0..3
    std::int16_t DataBits = 0;   // 0..3
    std::int16_t TxForwardCharacter1 = 0;
    std::int16_t TxForwardCharacter2 = 0;
    bool SuspendOutput = false;
    bool RxCurrentDestinationOnly = false;
    bool IdentifyPacketSource = false;
    bool QspMode = false;
    bool NarRequired = false;
    std::int16_t BreakDuration = 0;
    std::int16_t InputFlowControlWait = 0;
    std::int16_t InputXoffCharacter = 0;
    std::int16_t InputXonCharacter = 0;
    std::int16_t OutputXoffCharacter = 0;
    std::int16_t OutputXonCharacter = 0;
    std::int16_t DestinationStationAddress = 0;
    std::int16_t DestinationDeviceNumber = 0;
    bool DcdSwitched = false;
    std::int16_t DeferredDataDelivery = 0;
    std::int16_t DataForwardLength = 0;

    bool operator==(const DataPortParms&) const = default;
};

// Device 1: the first serial data port, with an escape character (first in its block) and
// DOX mode (last).
struct Device1Parms : DataPortParms {
    std::int16_t EscapeCharacter = 0;
    bool DoxMode = false;

    bool operator==(const Device1Parms&) const = default;
};

// Device 2: the second data port (no escape character and no DOX mode; Zova and
// long-header modes of its own, last in its block).
struct Device2Parms : DataPortParms {
    bool ZovaMode = false;
    bool LongHeaderMode = false;

    bool operator==(const Device2Parms&) const = default;
};

// The values of a set that the read which filled it did not include: the comment when the
// modem's banner held no quoted comment, the CWID when the modem had no CWID step (older
// firmware, or a link to the Zova port), the device parameters missing from the modem's
// lists, and the calibration tables when the read did not take the deck table (or the set
// holds the factory defaults' empty tables). Such a value only holds what the set held
// before; a write leaves the unit's own value in its place unless the operator has edited it.
// A data file leaves such values out, and a load marks the whole values its file lacks
// (params/parmfile.h).
struct UnreadValues {
    bool Comment = false;
    bool Cwid = false;
    bool Table = false;
    // Parameter numbers by device (0..2); 255, the end of a list, is never marked.
    std::array<std::bitset<256>, 3> Devices{};

    bool operator==(const UnreadValues&) const = default;
};

// The start-up marks of a set (ModemParmImage::StartUp): the marks above for the comment, the
// CWID and the device parameters, and the identity, radio section and channels as the start-up
// set held them. A field of the identity (the comment aside, which has its mark), the radio
// section or a channel is a start-up value while it still holds the value kept here: a field
// an edit changed is the operator's.
struct StartUpValues : UnreadValues {
    std::optional<ModemIdentity> Identity;
    std::optional<RadioTuneParms> Radio;
    std::optional<ChannelFreqTable> Channels;

    bool operator==(const StartUpValues&) const = default;
};

// One modem's whole parameter set.
struct ModemParmImage {
    ModemIdentity Identity;
    UnitListParameters ListParms;
    CwidParameters Cwid;
    RadioTuneParms Tune;
    ChannelFreqTable Freq{};
    Device0Parms Dev0;
    Device1Parms Dev1;
    Device2Parms Dev2;
    CalibrationTables Table;
    // Where the values came from; not part of the values, so two sets with the same values
    // compare equal whatever their marks.
    UnreadValues Unread;
    // The values of the program's start-up set that no read, file or edit has given since
    // (DidararIVSpecial::MarkStartUpValues): the identity, the comment, the CWID, the device
    // parameters, the radio section and the channels before any data file was loaded. They are shown, saved
    // and programmed as any value; only Write Production Parameters, which writes the
    // production data file's set into a unit, leaves them out (the unit keeps its own).
    StartUpValues StartUp;

    // The unread and the start-up marks, for what clears them alike: a value a read, a file
    // or an edit gives is neither.
    std::array<UnreadValues*, 2> SourceMarks() { return {&Unread, &StartUp}; }

    bool operator==(const ModemParmImage& other) const
    {
        return Identity == other.Identity && ListParms == other.ListParms && Cwid == other.Cwid
            && Tune == other.Tune && Freq == other.Freq && Dev0 == other.Dev0
            && Dev1 == other.Dev1 && Dev2 == other.Dev2 && Table == other.Table;
    }
};

// The user's set (loaded from and saved to the parameter data file, edited by the
// parameter editor) and the set exchanged with a modem. Both live for the whole run.
extern ModemParmImage UserParms;
extern ModemParmImage TransferParms;

namespace DidararIVParms {

// The base transmitter turn-on: 45 for a quarter channel (ChanBW 2) at net baud rate 3 or
// below, else 10.
std::int16_t BaseTxTurnOn(const ModemParmImage& image);
// The transmitter turn-off (5, 8, 12 or 25) by bandwidth, net and DTE baud rate.
std::int16_t BaseTxTurnOff(const ModemParmImage& image);
// Splits the total turn-on held in Dev0.TxTurnOn into the base (TxTurnOn) and the part
// above it (ExtendedTxTurnOn, never negative).
void SplitTxTurnOn(ModemParmImage& image);

} // namespace DidararIVParms
