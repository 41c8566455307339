/*
 * Translates the device blocks of a parameter image into lists of numbered 16-bit pairs and back.
 * One builder serves device 0 and one template serves both data ports; a null reference gives the
 * full list, a reference only the changed pairs. The Code functions pack several fields into one
 * parameter, and the decoders take them apart with matching masks. Identity gates some parameters
 * and Tune.ChanBW shapes parameter 15, so both must be in the image before a device 0 list is
 * coded or decoded. Changed lists are finally thinned by the unread marks, which NoteEditedValues
 * clears for edited values.
 */
#include "params/devicelists.h"

#include "modem/globalx.h"

#include <bitset>
#include <optional>
#include <type_traits>

namespace DidararIVParms {
namespace {

// The value of the first pair with that number, counted from the front of the list.
std::optional<std::int16_t> FindPair(const ParmList& list, std::int16_t number)
{
    for (const ParmPair& pair : list) {
        if (pair.parmNumber == number)
            return pair.parmValue;
    }
    // Nullopt and not 0, because 0 is a valid value: callers rely on the difference to keep a
    // field or fall back on its current coding.
    return std::nullopt;
}

// Bit builds a packed parameter flag by flag and Has tests it again, so a mask changed in an
// encoder has to change in its decoder too.
constexpr std::int32_t Bit(bool flag, std::int32_t mask) { return flag ? mask : 0; }
constexpr bool Has(std::int32_t value, std::int32_t mask) { return (value & mask) != 0; }

// Decides how parameter 15 is coded and whether 209 and 217 are sent; the decoder takes those two
// whenever a list holds them.
bool IsModel2Or4(const ModemParmImage& image)
{
    return image.Identity.modelCode == ModelCode::ZoruvurMX
        || image.Identity.modelCode == ModelCode::ZoruvurZova;
}

// Appends the pairs of one list: every pair when there is no reference (a full list), only
// the changed ones otherwise. A value that does not fit 16 bits is left out.
class ListBuilder {
public:
    // The list is held by reference and emptied first, so it must outlive the builder, and nothing
    // of an earlier build stays in it.
    ListBuilder(ParmList& list, bool changedOnly) : list_(list), changedOnly_(changedOnly)
    {
        list_.clear();
    }

    void Add(std::int16_t number, std::int32_t value, bool changed = true)
    {
        if (changedOnly_ && !changed)
            return;
        // Tested on the 32-bit value, before the cast: a turn-on sum of 32767 + 5 = 32772 would
        // otherwise wrap to a negative number.
        if (value < INT16_MIN || value > INT16_MAX)
            return;
        GlobalX::AddPair(list_, number, static_cast<std::int16_t>(value));
    }

    // Closes the list and gives the index of the end pair, so three parameters give 3 and a device
    // without changes gives 0.
    std::int16_t Finish()
    {
        GlobalX::AddPair(list_, EndOfListPair.parmNumber, EndOfListPair.parmValue);
        return list_.empty() ? 0 : static_cast<std::int16_t>(list_.size() - 1);
    }

private:
    ParmList& list_;
    bool changedOnly_;
};

// ---- Device 0 codings -----------------------------------------------------------------

std::int32_t TurnOnTotal(const Device0Parms& d)
{
    // Widened before the addition, so that a sum beyond 16 bits reaches Add intact and is left out
    // there. Fields of 10 and 5 go out as 15.
    return static_cast<std::int32_t>(d.TxTurnOn) + d.ExtendedTxTurnOn;
}

std::int32_t Code13(const Device0Parms& d)
{
    return Bit(d.TxInhibit, 0x10) | Bit(d.TxSenseActiveLow, 0x80);
}

std::int32_t Code15(const ModemParmImage& image)
{
    // Bit 0x80 is kept free of the rate because the bandwidth uses it: on the two models, rate 8
    // goes out as 136 with ChanBW 0 and as 8 with ChanBW 1.
    const std::int32_t nb = image.Dev0.NetBaudRate & 0x7F;
    const std::int32_t bw = image.Tune.ChanBW;
    const bool model24 = IsModel2Or4(image);
    // This case has just two codes, 132 for rate 3 and 129 for any other rate. 132 is not 3 |
    // 0x80, which would be 131, so the decoder must translate it before masking.
    if (GlobalX::SupportsFeatureC(image.Identity) && model24 && bw == 2)
        return image.Dev0.NetBaudRate == 3 ? 132 : 129;
    if (model24 && bw == 0)
        return nb | 0x80;
    return nb;
}

std::int32_t Code19(const Device0Parms& d)
{
    return Bit(d.Scrambler, 0x01) | Bit(d.Inverter, 0x02) | Bit(d.SendScrambledFlags, 0x10);
}

// Parameter 130: the changed-only list marks CsmaMode with bits 0x01 and 0x10, the full
// list with 0x01 only; the CSMA bits are sent only to modems that have the CSMA modes.
std::int32_t Code130(const ModemParmImage& image, bool changedForm)
{
    const Device0Parms& d = image.Dev0;
    std::int32_t value = 0;
    if (GlobalX::SupportsCsmaMode(image.Identity)) {
        value |= Bit(d.CsmaMode, changedForm ? 0x11 : 0x01);
        value |= Bit(d.CsmaModeForAcks, 0x02) | Bit(d.CsmaDiscardMode, 0x04);
    }
    // These four flags do not depend on the CSMA gate, so parameter 130 still carries them where
    // the CSMA bits stay 0.
    value |= Bit(d.MasterMode, 0x08) | Bit(d.FullDuplex, 0x20) | Bit(d.TxDiagnostics, 0x40)
        | Bit(d.SelectiveDataDelivery, 0x80);
    return value;
}

std::int32_t Code217(const Device0Parms& d)
{
    return Bit(d.ZoruvurMCompatibility, 0x01) | Bit(d.TxOnly, 0x02) | Bit(d.RxOnly, 0x04)
        | Bit(d.InvertData, 0x80);
}

// Adds the device 0 pairs in ascending number order. A field that goes into a packed value must
// also be named in the ch call of its pair, or a change of that field alone would not reach a
// changed-only list.
std::int16_t BuildDev0(ParmList& list, const ModemParmImage& image, const ModemParmImage* ref)
{
    using D = Device0Parms;
    const D& d = image.Dev0;
    ListBuilder b(list, ref != nullptr);
    // True when any of the given fields differs from the reference (always for a full list).
    auto ch = [&](auto... members) {
        // The null test comes first, so ref is not dereferenced for a full list; after that, one
        // differing field is enough.
        return ref == nullptr || ((d.*members != ref->Dev0.*members) || ...);
    };
    const bool modelChanged = ref != nullptr && image.Identity.modelCode != ref->Identity.modelCode;
    const bool model24 = IsModel2Or4(image);

    b.Add(1, d.MaxTxRetries, ch(&D::MaxTxRetries));
    b.Add(2, d.MinTxRetries, ch(&D::MinTxRetries));
    b.Add(3, d.LoopBack, ch(&D::LoopBack));
    b.Add(10, TurnOnTotal(d), ch(&D::TxTurnOn, &D::ExtendedTxTurnOn));
    b.Add(11, d.TxTurnOff, ch(&D::TxTurnOff));
    b.Add(12, d.TxTurnOnResolution, ch(&D::TxTurnOnResolution));
    b.Add(13, Code13(d), ch(&D::TxInhibit, &D::TxSenseActiveLow));
    b.Add(14, d.FastPeakDetectTime, ch(&D::FastPeakDetectTime));
    // The code has three inputs, so a new model or bandwidth sends it again even when the rate is
    // the same: on the two models, rate 8 turns from 8 into 136 when ChanBW goes from 1 to 0.
    b.Add(15, Code15(image),
          ch(&D::NetBaudRate) || modelChanged
              || (ref != nullptr && image.Tune.ChanBW != ref->Tune.ChanBW));
    b.Add(16, d.TurnOnDebounce, ch(&D::TurnOnDebounce));
    b.Add(19, Code19(d), ch(&D::Scrambler, &D::Inverter, &D::SendScrambledFlags));
    b.Add(20, d.AckWaitTimerMin, ch(&D::AckWaitTimerMin));
    b.Add(21, d.AckWaitTimerRange, ch(&D::AckWaitTimerRange));
    b.Add(22, d.CsmaTimerMin, ch(&D::CsmaTimerMin));
    b.Add(23, d.CsmaTimerRange, ch(&D::CsmaTimerRange));
    b.Add(26, d.ErrorAlertDuration, ch(&D::ErrorAlertDuration));
    b.Add(31, d.TxTimeout, ch(&D::TxTimeout));
    b.Add(33, d.BeaconInterval, ch(&D::BeaconInterval));
    b.Add(130, Code130(image, ref != nullptr),
          ch(&D::CsmaMode, &D::CsmaModeForAcks, &D::CsmaDiscardMode, &D::MasterMode,
             &D::FullDuplex, &D::TxDiagnostics, &D::SelectiveDataDelivery));
    b.Add(140, d.MaxQueueLength, ch(&D::MaxQueueLength));
    b.Add(141, d.MinQueueLength, ch(&D::MinQueueLength));
    b.Add(142, d.MinFreeQueueLength, ch(&D::MinFreeQueueLength));
    // One answer for both halves. With wide short IDs, address 677 goes out as 2 in 159 and 165 in
    // 160, and a change in either half sends both, so the modem does not end up with a mix of old
    // and new.
    const bool originChanged = ch(&D::OriginAddress);
    if (GlobalX::SupportsWideShortId(image.Identity))
        b.Add(159, (d.OriginAddress >> 8) & 0x03, originChanged);
    b.Add(160, d.OriginAddress & 0xFF, originChanged);
    b.Add(164, d.SwitchMode, ch(&D::SwitchMode));
    b.Add(165, d.BroadcastRxAddress, ch(&D::BroadcastRxAddress));
    b.Add(200, d.PacketLength, ch(&D::PacketLength));
    b.Add(205, d.NumberOfBuffers, ch(&D::NumberOfBuffers));
    // A changed model sends the timer even when its value is the same, because the reference may
    // be of a model whose list does not carry it.
    if (model24)
        b.Add(209, d.TemperatureCheckTimer, modelChanged || ch(&D::TemperatureCheckTimer));
    b.Add(210, d.SuspendPeriod, ch(&D::SuspendPeriod));
    b.Add(211, d.SleepCount1, ch(&D::SleepCount1));
    b.Add(212, d.SleepCount2, ch(&D::SleepCount2));
    b.Add(213, d.SleepCount3, ch(&D::SleepCount3));
    b.Add(214, d.WakeupCount, ch(&D::WakeupCount));
    b.Add(215, d.ActivityTimeout, ch(&D::ActivityTimeout));
    b.Add(216, d.RtsCtsDelay, ch(&D::RtsCtsDelay));
    if (model24) {
        b.Add(217, Code217(d),
              modelChanged || ch(&D::ZoruvurMCompatibility, &D::TxOnly, &D::RxOnly, &D::InvertData));
    }
    b.Add(218, d.DiagnosticsPort, ch(&D::DiagnosticsPort));
    b.Add(219, d.ExternalIo, ch(&D::ExternalIo));
    if (GlobalX::SupportsFanControl(image.Identity))
        b.Add(220, d.TxControlledFanValue, ch(&D::TxControlledFanValue));
    // Without the feature the three pairs are left out altogether, not sent as 0.
    if (GlobalX::SupportsSixteenChannels(image.Identity)) {
        b.Add(221, d.SelectedChannelIndex, ch(&D::SelectedChannelIndex));
        b.Add(222, d.ChannelSelectVoltageValue, ch(&D::ChannelSelectVoltageValue));
        b.Add(223, d.ChannelScanTimeValue, ch(&D::ChannelScanTimeValue));
    }
    return b.Finish();
}

// ---- Devices 1 and 2 ------------------------------------------------------------------
//
// One routine per direction serves both data ports: the parameters of the shared record
// (DataPortParms), with each port's own fields where its list holds them (device 1's escape
// character in 1 and DOX mode in 175 and 250; device 2's Zova and long-header modes in 250).

template <typename D>
constexpr bool IsDevice1 = std::is_same_v<D, Device1Parms>;

// Device 1 gives 1 only for DOX mode without DCD switching; its other three combinations give 130.
// The decoder looks at bit 0x80 alone, which 130 has and 1 has not.
template <typename D>
std::int32_t Code175(const D& d)
{
    if constexpr (IsDevice1<D>)
        return (d.DcdSwitched || !d.DoxMode) ? 130 : 1;
    else
        return d.DcdSwitched ? 130 : 1;
}

// The same number carries different flags on each port, so a value means nothing without its
// device: 32 is DOX mode on device 1, 128 is long-header mode on device 2.
template <typename D>
std::int32_t Code250(const D& d)
{
    if constexpr (IsDevice1<D>)
        return Bit(d.DoxMode, 0x20);
    else
        return Bit(d.ZovaMode, 0x01) | Bit(d.LongHeaderMode, 0x80);
}

// Three two-bit fields side by side, parity lowest: ParityBits 0, StopBits 1 and DataBits 3 give 0
// + 4 + 48 = 52. The masks keep an oversized field from spilling into its neighbour.
std::int32_t Code120(const DataPortParms& d)
{
    return (d.ParityBits & 0x03) | ((d.StopBits & 0x03) << 2) | ((d.DataBits & 0x03) << 4);
}

// r is the same port's block in the reference, or null for a full list. The image serves only for
// its Identity, which gates 177.
template <typename D>
std::int16_t BuildPortDevice(ParmList& list, const ModemParmImage& image, const D& d,
                             const D* r)
{
    ListBuilder b(list, r != nullptr);
    auto ch = [&](auto... members) { return r == nullptr || ((d.*members != r->*members) || ...); };

    // The port is chosen at compile time, since a plain if would still compile the branch that
    // names the other port's fields.
    if constexpr (IsDevice1<D>)
        b.Add(1, d.EscapeCharacter, ch(&D::EscapeCharacter));
    b.Add(2, Bit(d.EchoInput, 0x01) | Bit(d.EchoCommand, 0x02) | Bit(d.EchoEscapeCharacter, 0x04),
          ch(&D::EchoInput, &D::EchoCommand, &D::EchoEscapeCharacter));
    b.Add(3, Bit(d.CrForwardControl, 0x02), ch(&D::CrForwardControl));
    b.Add(4, d.DataForwardTimer, ch(&D::DataForwardTimer));
    b.Add(5, Bit(d.TxXonXoffFlowControl, 0x01), ch(&D::TxXonXoffFlowControl));
    b.Add(7, Bit(d.TxBreakCharacter, 0x04) | Bit(d.EnterCommandModeWithBreakCharacter, 0x08),
          ch(&D::TxBreakCharacter, &D::EnterCommandModeWithBreakCharacter));
    b.Add(8, Bit(d.DiscardRxData, 0x01), ch(&D::DiscardRxData));
    b.Add(11, d.DteBaudRate, ch(&D::DteBaudRate));
    b.Add(12, Bit(d.RxXonXoffFlowControl, 0x01), ch(&D::RxXonXoffFlowControl));
    b.Add(13, Bit(d.RxLfInsert, 0x01) | Bit(d.TxLfInsert, 0x02) | Bit(d.EchoLf, 0x04),
          ch(&D::RxLfInsert, &D::TxLfInsert, &D::EchoLf));
    b.Add(16, d.BackSpaceCharacter, ch(&D::BackSpaceCharacter));
    b.Add(17, d.LineDeleteCharacter, ch(&D::LineDeleteCharacter));
    b.Add(120, Code120(d), ch(&D::ParityBits, &D::StopBits, &D::DataBits));
    b.Add(121, d.TxForwardCharacter1, ch(&D::TxForwardCharacter1));
    b.Add(122, d.TxForwardCharacter2, ch(&D::TxForwardCharacter2));
    b.Add(125, Bit(d.SuspendOutput, 0x01), ch(&D::SuspendOutput));
    b.Add(130,
          Bit(d.RxCurrentDestinationOnly, 0x01) | Bit(d.IdentifyPacketSource, 0x02)
              | Bit(d.QspMode, 0x04) | Bit(d.NarRequired, 0x80),
          ch(&D::RxCurrentDestinationOnly, &D::IdentifyPacketSource, &D::QspMode,
             &D::NarRequired));
    b.Add(140, d.BreakDuration, ch(&D::BreakDuration));
    b.Add(141, d.InputFlowControlWait, ch(&D::InputFlowControlWait));
    b.Add(150, d.InputXoffCharacter, ch(&D::InputXoffCharacter));
    b.Add(151, d.InputXonCharacter, ch(&D::InputXonCharacter));
    b.Add(152, d.OutputXoffCharacter, ch(&D::OutputXoffCharacter));
    b.Add(153, d.OutputXonCharacter, ch(&D::OutputXonCharacter));
    b.Add(160, d.DestinationStationAddress, ch(&D::DestinationStationAddress));
    b.Add(161, d.DestinationDeviceNumber, ch(&D::DestinationDeviceNumber));
    // DoxMode counts here for device 1 because Code175 reads it there: toggling it can change 175
    // as well as 250.
    if constexpr (IsDevice1<D>)
        b.Add(175, Code175(d), ch(&D::DcdSwitched, &D::DoxMode));
    else
        b.Add(175, Code175(d), ch(&D::DcdSwitched));
    // The gate applies to sending only; the decoder takes 177 whenever a list holds it.
    if (GlobalX::SupportsFeature204(image.Identity))
        b.Add(177, d.DeferredDataDelivery, ch(&D::DeferredDataDelivery));
    b.Add(200, d.DataForwardLength, ch(&D::DataForwardLength));
    if constexpr (IsDevice1<D>)
        b.Add(250, Code250(d), ch(&D::DoxMode));
    else
        b.Add(250, Code250(d), ch(&D::ZovaMode, &D::LongHeaderMode));
    return b.Finish();
}

// Mirrors BuildPortDevice number by number, so the two have to be changed together. Except for
// 175, a number missing from the list leaves its fields untouched.
template <typename D>
void DecodePortDevice(D& d, const ParmList& list)
{
    auto read = [&](std::int16_t number, std::int16_t& field) {
        if (const auto v = FindPair(list, number))
            field = *v;
    };
    // Packed flags: every flag of the parameter is cleared and set again from its bit.
    auto flags = [&](std::int16_t number, auto&&... pairs) {
        if (const auto v = FindPair(list, number))
            ((pairs.first = Has(*v, pairs.second)), ...);
    };
    // The pair type is spelled out because std::make_pair would copy the bool, and the decoded
    // flag would never reach the record.
    auto f = [](bool& field, std::int32_t mask) { return std::pair<bool&, std::int32_t>(field, mask); };

    if constexpr (IsDevice1<D>)
        read(1, d.EscapeCharacter);
    flags(2, f(d.EchoInput, 0x01), f(d.EchoCommand, 0x02), f(d.EchoEscapeCharacter, 0x04));
    flags(3, f(d.CrForwardControl, 0x02));
    read(4, d.DataForwardTimer);
    flags(5, f(d.TxXonXoffFlowControl, 0x01));
    flags(7, f(d.TxBreakCharacter, 0x04), f(d.EnterCommandModeWithBreakCharacter, 0x08));
    flags(8, f(d.DiscardRxData, 0x01));
    read(11, d.DteBaudRate);
    flags(12, f(d.RxXonXoffFlowControl, 0x01));
    flags(13, f(d.RxLfInsert, 0x01), f(d.TxLfInsert, 0x02), f(d.EchoLf, 0x04));
    read(16, d.BackSpaceCharacter);
    read(17, d.LineDeleteCharacter);
    // Undoes Code120: 52 gives ParityBits 0, StopBits 52 >> 2 = 13, masked to 1, and DataBits 52
    // >> 4 = 3.
    if (const auto v = FindPair(list, 120)) {
        d.ParityBits = static_cast<std::int16_t>(*v & 0x03);
        d.StopBits = static_cast<std::int16_t>((*v >> 2) & 0x03);
        d.DataBits = static_cast<std::int16_t>((*v >> 4) & 0x03);
    }
    read(121, d.TxForwardCharacter1);
    read(122, d.TxForwardCharacter2);
    flags(125, f(d.SuspendOutput, 0x01));
    flags(130, f(d.RxCurrentDestinationOnly, 0x01), f(d.IdentifyPacketSource, 0x02),
          f(d.QspMode, 0x04), f(d.NarRequired, 0x80));
    read(140, d.BreakDuration);
    read(141, d.InputFlowControlWait);
    read(150, d.InputXoffCharacter);
    read(151, d.InputXonCharacter);
    read(152, d.OutputXoffCharacter);
    read(153, d.OutputXonCharacter);
    read(160, d.DestinationStationAddress);
    read(161, d.DestinationDeviceNumber);
    // A missing 175 reads as the encoder would code the current fields, so device 1 without
    // DOX mode comes back DCD-switched.
    d.DcdSwitched = Has(FindPair(list, 175).value_or(static_cast<std::int16_t>(Code175(d))), 0x80);
    read(177, d.DeferredDataDelivery);
    read(200, d.DataForwardLength);
    // Read after 175, so the fallback there is coded from the DoxMode the record held before this
    // list.
    if constexpr (IsDevice1<D>)
        flags(250, f(d.DoxMode, 0x20));
    else
        flags(250, f(d.ZovaMode, 0x01), f(d.LongHeaderMode, 0x80));
}

} // namespace

// A missing 10, 130, 159 or 160 falls back on the current fields, coded the way the encoder does
// it, so the steps that follow run the same with or without the pair.
void DecodeDev0Parms(ModemParmImage& image, const ParmList& list)
{
    Device0Parms& d = image.Dev0;
    auto read = [&](std::int16_t number, std::int16_t& field) {
        if (const auto v = FindPair(list, number))
            field = *v;
    };

    read(1, d.MaxTxRetries);
    read(2, d.MinTxRetries);
    read(3, d.LoopBack);
    // The modem knows only the total turn-on; it is split into base and extended below.
    {
        // Falls back on the sum and not on TxTurnOn alone: with 10 and 5 in the image and no pair
        // 10, TxTurnOn takes 15, so the split at the end starts from a total in both cases.
        const std::int32_t total = FindPair(list, 10).value_or(TurnOnTotal(d));
        if (total >= INT16_MIN && total <= INT16_MAX)
            d.TxTurnOn = static_cast<std::int16_t>(total);
    }
    read(11, d.TxTurnOff);
    read(12, d.TxTurnOnResolution);
    if (const auto v = FindPair(list, 13)) {
        d.TxInhibit = Has(*v, 0x10);
        d.TxSenseActiveLow = Has(*v, 0x80);
    }
    read(14, d.FastPeakDetectTime);
    if (const auto v = FindPair(list, 15)) {
        std::int32_t value = *v;
        // The bandwidth has to be looked at before the mask: 132 is rate 3 with ChanBW 2, but 132
        // & 0x7F gives rate 4 otherwise. 129 comes out as 1 either way.
        if (image.Tune.ChanBW == 2) {
            if (value == 132)
                value = 3;
            else if (value == 129)
                value = 1;
        }
        d.NetBaudRate = static_cast<std::int16_t>(value & 0x7F);
    }
    read(16, d.TurnOnDebounce);
    if (const auto v = FindPair(list, 19)) {
        d.Scrambler = Has(*v, 0x01);
        d.Inverter = Has(*v, 0x02);
        d.SendScrambledFlags = Has(*v, 0x10);
    }
    read(20, d.AckWaitTimerMin);
    read(21, d.AckWaitTimerRange);
    read(22, d.CsmaTimerMin);
    read(23, d.CsmaTimerRange);
    read(26, d.ErrorAlertDuration);
    read(31, d.TxTimeout);
    read(33, d.BeaconInterval);
    {
        // Without the CSMA modes the three CSMA flags are cleared whatever the modem sent.
        const std::int32_t value =
            FindPair(list, 130).value_or(static_cast<std::int16_t>(Code130(image, false)));
        const bool csma = GlobalX::SupportsCsmaMode(image.Identity);
        // Either bit counts, since the changed-only form sets both and the full form sets 0x01
        // alone.
        d.CsmaMode = csma && (Has(value, 0x01) || Has(value, 0x10));
        d.CsmaModeForAcks = csma && Has(value, 0x02);
        d.CsmaDiscardMode = csma && Has(value, 0x04);
        d.MasterMode = Has(value, 0x08);
        d.FullDuplex = Has(value, 0x20);
        d.TxDiagnostics = Has(value, 0x40);
        d.SelectiveDataDelivery = Has(value, 0x80);
    }
    read(140, d.MaxQueueLength);
    read(141, d.MinQueueLength);
    read(142, d.MinFreeQueueLength);
    {
        // Without wide short IDs only the low byte of the origin address survives.
        std::int32_t high = 0;
        if (GlobalX::SupportsWideShortId(image.Identity)) {
            const std::int32_t h =
                FindPair(list, 159).value_or(static_cast<std::int16_t>((d.OriginAddress >> 8) & 0x03));
            // Moves the value to bits 8 and 9 and cuts off what lies above: 2 gives 512, and 6
            // gives 1536 & 0x3FF, which is 512 too.
            high = (h * 256) & 0x3FF;
        }
        const std::int32_t low =
            FindPair(list, 160).value_or(static_cast<std::int16_t>(d.OriginAddress & 0xFF));
        // 512 and a low part of 165 make 677. The low part is added unmasked, and a sum outside 16
        // bits leaves the old address in place.
        const std::int32_t address = high + low;
        if (address >= INT16_MIN && address <= INT16_MAX)
            d.OriginAddress = static_cast<std::int16_t>(address);
    }
    read(164, d.SwitchMode);
    read(165, d.BroadcastRxAddress);
    read(200, d.PacketLength);
    read(205, d.NumberOfBuffers);
    read(209, d.TemperatureCheckTimer);
    read(210, d.SuspendPeriod);
    read(211, d.SleepCount1);
    read(212, d.SleepCount2);
    read(213, d.SleepCount3);
    read(214, d.WakeupCount);
    read(215, d.ActivityTimeout);
    read(216, d.RtsCtsDelay);
    if (const auto v = FindPair(list, 217)) {
        d.ZoruvurMCompatibility = Has(*v, 0x01);
        d.TxOnly = Has(*v, 0x02);
        d.RxOnly = Has(*v, 0x04);
        d.InvertData = Has(*v, 0x80);
    }
    read(218, d.DiagnosticsPort);
    read(219, d.ExternalIo);
    // Read under the same predicates as they are sent, so pairs for a feature the modem lacks are
    // ignored.
    if (GlobalX::SupportsFanControl(image.Identity))
        read(220, d.TxControlledFanValue);
    if (GlobalX::SupportsSixteenChannels(image.Identity)) {
        read(221, d.SelectedChannelIndex);
        read(222, d.ChannelSelectVoltageValue);
        read(223, d.ChannelScanTimeValue);
    }
    // Comes last because it is given the whole image: TxTurnOn holds the total by now and the
    // other fields of the list have been read.
    SplitTxTurnOn(image);
}

void DecodeDev1Parms(ModemParmImage& image, const ParmList& list)
{
    DecodePortDevice(image.Dev1, list);
}

void DecodeDev2Parms(ModemParmImage& image, const ParmList& list)
{
    DecodePortDevice(image.Dev2, list);
}

// The null reference selects the full form, which takes no notice of the unread marks.
std::int16_t EncodeDev0Parms(ParmList& list, const ModemParmImage& image)
{
    return BuildDev0(list, image, nullptr);
}

std::int16_t EncodeDev1Parms(ParmList& list, const ModemParmImage& image)
{
    return BuildPortDevice<Device1Parms>(list, image, image.Dev1, nullptr);
}

std::int16_t EncodeDev2Parms(ParmList& list, const ModemParmImage& image)
{
    return BuildPortDevice<Device2Parms>(list, image, image.Dev2, nullptr);
}

namespace {

// Takes the parameters the image's set did not read out of a changed list: what they hold
// is not the modem's, so it is never written as a change. Result: the list's upper index
// (0 when only the end pair is left).
std::int16_t DropUnread(ParmList& list, const std::bitset<256>& unread)
{
    // Numbers outside 0..254 are spared. That keeps the end pair in the list, and keeps a negative
    // number from reaching test(), which throws for a position beyond the bitset.
    std::erase_if(list, [&unread](const ParmPair& pair) {
        return pair.parmNumber >= 0 && pair.parmNumber < 255 &&
               unread.test(static_cast<std::size_t>(pair.parmNumber));
    });
    return list.empty() ? 0 : static_cast<std::int16_t>(list.size() - 1);
}

} // namespace

std::int16_t EncodeChangedDev0Parms(ParmList& list, const ModemParmImage& image,
                                    const ModemParmImage& reference)
{
    // The builder's own result is not used, because dropping unread pairs can shorten the list;
    // DropUnread counts again afterwards.
    BuildDev0(list, image, &reference);
    return DropUnread(list, image.Unread.Devices[0]);
}

std::int16_t EncodeChangedDev1Parms(ParmList& list, const ModemParmImage& image,
                                    const ModemParmImage& reference)
{
    BuildPortDevice<Device1Parms>(list, image, image.Dev1, &reference.Dev1);
    return DropUnread(list, image.Unread.Devices[1]);
}

std::int16_t EncodeChangedDev2Parms(ParmList& list, const ModemParmImage& image,
                                    const ModemParmImage& reference)
{
    BuildPortDevice<Device2Parms>(list, image, image.Dev2, &reference.Dev2);
    return DropUnread(list, image.Unread.Devices[2]);
}

std::bitset<256> NumbersMissingFrom(const ParmList& list)
{
    std::bitset<256> missing;
    missing.set();
    // 255 belongs to the end pair and is no parameter, so it does not count as missing.
    missing.reset(255);
    for (const ParmPair& pair : list)
        if (pair.parmNumber >= 0 && pair.parmNumber < 255)
            missing.reset(static_cast<std::size_t>(pair.parmNumber));
    return missing;
}

// Works on coded parameters, not on fields: editing one flag of 130 clears the mark of the whole
// parameter, while a value the Identity gates keep out of the list keeps its mark.
void NoteEditedValues(ModemParmImage& edited, const ModemParmImage& before)
{
    // The parameters whose values differ, whatever their marks.
    ModemParmImage unmarked = edited;
    // With the marks in place the encoders would drop the marked parameters, the very ones whose
    // marks may have to be cleared.
    unmarked.Unread = {};
    ParmList changed[3];
    EncodeChangedDev0Parms(changed[0], unmarked, before);
    EncodeChangedDev1Parms(changed[1], unmarked, before);
    EncodeChangedDev2Parms(changed[2], unmarked, before);
    // An edited value has the operator as its source: neither unread nor a start-up value.
    for (UnreadValues* marks : edited.SourceMarks()) {
        if (edited.Identity.comment != before.Identity.comment)
            marks->Comment = false;
        if (edited.Cwid != before.Cwid)
            marks->Cwid = false;
        if (edited.Table != before.Table)
            marks->Table = false;
        // The range test passes over the end pair, which stands in each of the three lists.
        for (std::size_t device = 0; device < 3; ++device)
            for (const ParmPair& pair : changed[device])
                if (pair.parmNumber >= 0 && pair.parmNumber < 255)
                    marks->Devices[device].reset(static_cast<std::size_t>(pair.parmNumber));
    }
}

std::int16_t TestModeParms(ParmList& list, ModemParmImage& image, bool keep)
{
    list.clear();
    if (!keep) {
        image.Dev0.SendScrambledFlags = false;
        GlobalX::AddPair(list, 19, 0);
        image.Dev0.TxTimeout = 0;
        GlobalX::AddPair(list, 31, 0);
    }
    // -1 tells an empty list from one with a single pair, which would give 0; no end pair
    // guarantees an entry here.
    if (list.empty())
        return -1;
    return static_cast<std::int16_t>(list.size() - 1);
}

} // namespace DidararIVParms
