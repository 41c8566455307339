/*
 * Builds the factory default image, merges images field by field ahead of a write, and works out
 * the values that depend on others. The ForEachField overloads hand a visitor one member pointer
 * after another, and the merges use them to compare a set with an earlier state and take the
 * unit's value where the two agree. MarkStartUpValues stores such a state, CarryStartUpValues
 * moves it along when the image's values change, and WithoutStartUpValues compares against it.
 * PrepareParmImageForWrite leads to NormalizeParmImage, which changes the image in place.
 */
#include "params/factorydefaults.h"

#include "foundation/convert.h"
#include "modem/globalx.h"
#include "radio/freqplan.h"
#include "radio/radspecs.h"
#include "radio/synthesizer.h"

namespace {

// Calls f with a pointer to each field of the records whose start-up values a unit written
// with the set keeps in their place field by field: the radio section, the identity, a channel.
template <typename F>
void ForEachField(const RadioTuneParms&, F&& f)
{
    using T = RadioTuneParms;
    // The record argument only selects the overload and its values are not read. Member pointers
    // are passed on, so one visitor can reach the same field in three records at once.
    f(&T::ChanBW);
    f(&T::HiBand);
    f(&T::Sa7026Synth);
    f(&T::RadioType);
    f(&T::BandLowFreq);
    f(&T::BandHighFreq);
    f(&T::RadioRange);
    f(&T::RssiCalAdj);
    f(&T::PwrCalAdj);
    f(&T::FrontAdj);
    f(&T::ModAdj);
    f(&T::PwrAdj);
    f(&T::RssiThresh);
    f(&T::SpecialChanFreqWarp);
    // These four hold one entry for each of the three tune points and are compared and copied
    // whole: a change in one entry keeps the set's other two as well.
    f(&T::RxMod8);
    f(&T::RxMod5);
    f(&T::TxMod8);
    f(&T::TxMod5);
}

// The identity's fields but the comment (it has a mark of its own) and the serial number (no
// set gives it to a unit).
template <typename F>
void ForEachField(const ModemIdentity&, F&& f)
{
    using I = ModemIdentity;
    // A field that is not listed here stays as the edited set has it in both merges, so a new
    // identity field needs a line of its own.
    f(&I::shortId);
    f(&I::modelWord);
    f(&I::modelCode);
    f(&I::major);
    f(&I::minor);
    f(&I::revision);
    f(&I::revisionFound);
    f(&I::versionNumber);
    f(&I::versionText);
    f(&I::boardRev);
}

template <typename F>
void ForEachField(const ChannelFreqEntry&, F&& f)
{
    using C = ChannelFreqEntry;
    // Adjusts and the settings made from them are visited separately, so a merge can take DevAdj
    // from one set and DevSet from the other. NormalizeParmImage works out DevSet and GainSet
    // again for the channels it covers.
    f(&C::RxFreq);
    f(&C::TxFreq);
    f(&C::FrontSet);
    f(&C::GainSet);
    f(&C::ModSet);
    f(&C::UserPwrSet);
    f(&C::PwrSet);
    f(&C::PwrMeter);
    f(&C::FreqWarpAdj);
    f(&C::DevSet);
    f(&C::DevAdj);
    f(&C::GainAdj);
}

// The device blocks' fields, for the writes that take from a set only the values the operator
// changed in it.
template <typename F>
void ForEachField(const Device0Parms&, F&& f)
{
    using T = Device0Parms;
    // Used by OperatorChangesOver; WithoutStartUpValues handles the device blocks through the
    // marks of their parameter numbers instead.
    f(&T::MaxTxRetries);
    f(&T::MinTxRetries);
    f(&T::LoopBack);
    f(&T::TxTurnOn);
    f(&T::ExtendedTxTurnOn);
    f(&T::TxTurnOff);
    f(&T::TxTurnOnResolution);
    f(&T::TxInhibit);
    f(&T::TxSenseActiveLow);
    f(&T::FastPeakDetectTime);
    f(&T::NetBaudRate);
    f(&T::TurnOnDebounce);
    f(&T::Scrambler);
    f(&T::Inverter);
    f(&T::SendScrambledFlags);
    f(&T::AckWaitTimerMin);
    f(&T::AckWaitTimerRange);
    f(&T::CsmaTimerMin);
    f(&T::CsmaTimerRange);
    f(&T::ErrorAlertDuration);
    f(&T::TxTimeout);
    f(&T::BeaconInterval);
    f(&T::CsmaMode);
    f(&T::CsmaModeForAcks);
    f(&T::CsmaDiscardMode);
    f(&T::MasterMode);
    f(&T::DisablePreCsmaDelay);
    f(&T::FullDuplex);
    f(&T::TxDiagnostics);
    f(&T::SelectiveDataDelivery);
    f(&T::MaxQueueLength);
    f(&T::MinQueueLength);
    f(&T::MinFreeQueueLength);
    f(&T::OriginAddress);
    f(&T::SwitchMode);
    f(&T::BroadcastRxAddress);
    f(&T::PacketLength);
    f(&T::NumberOfBuffers);
    f(&T::TemperatureCheckTimer);
    f(&T::SuspendPeriod);
    f(&T::SleepCount1);
    f(&T::SleepCount2);
    f(&T::SleepCount3);
    f(&T::WakeupCount);
    f(&T::ActivityTimeout);
    f(&T::RtsCtsDelay);
    f(&T::ZoruvurMCompatibility);
    f(&T::RxOnly);
    f(&T::TxOnly);
    f(&T::InvertData);
    f(&T::DiagnosticsPort);
    f(&T::ExternalIo);
    f(&T::TxControlledFanValue);
    f(&T::SelectedChannelIndex);
    f(&T::ChannelSelectVoltageValue);
    f(&T::ChannelScanTimeValue);
}

template <typename F>
void ForEachDataPortField(F&& f)
{
    using T = DataPortParms;
    // Pointers to members of the shared base, which apply to Device1Parms and Device2Parms alike
    // because both derive from it.
    f(&T::EchoInput);
    f(&T::EchoCommand);
    f(&T::EchoEscapeCharacter);
    f(&T::CrForwardControl);
    f(&T::DataForwardTimer);
    f(&T::TxXonXoffFlowControl);
    f(&T::TxBreakCharacter);
    f(&T::EnterCommandModeWithBreakCharacter);
    f(&T::DiscardRxData);
    f(&T::DteBaudRate);
    f(&T::RxXonXoffFlowControl);
    f(&T::RxLfInsert);
    f(&T::TxLfInsert);
    f(&T::EchoLf);
    f(&T::BackSpaceCharacter);
    f(&T::LineDeleteCharacter);
    f(&T::ParityBits);
    f(&T::StopBits);
    f(&T::DataBits);
    f(&T::TxForwardCharacter1);
    f(&T::TxForwardCharacter2);
    f(&T::SuspendOutput);
    f(&T::RxCurrentDestinationOnly);
    f(&T::IdentifyPacketSource);
    f(&T::QspMode);
    f(&T::NarRequired);
    f(&T::BreakDuration);
    f(&T::InputFlowControlWait);
    f(&T::InputXoffCharacter);
    f(&T::InputXonCharacter);
    f(&T::OutputXoffCharacter);
    f(&T::OutputXonCharacter);
    f(&T::DestinationStationAddress);
    f(&T::DestinationDeviceNumber);
    f(&T::DcdSwitched);
    f(&T::DeferredDataDelivery);
    f(&T::DataForwardLength);
}

template <typename F>
void ForEachField(const Device1Parms&, F&& f)
{
    // Passed on as an lvalue and not forwarded, because f is called again below.
    ForEachDataPortField(f);
    f(&Device1Parms::EscapeCharacter);
    f(&Device1Parms::DoxMode);
}

template <typename F>
void ForEachField(const Device2Parms&, F&& f)
{
    ForEachDataPortField(f);
    f(&Device2Parms::ZovaMode);
    f(&Device2Parms::LongHeaderMode);
}

// The factory defaults of device 0 (with the origin address of a full default set).
constexpr Device0Parms kFactoryDevice0{
    .MaxTxRetries = 15,
    .MinTxRetries = 0,
    .LoopBack = 0,
    .TxTurnOn = 10,
    .ExtendedTxTurnOn = 5,
    .TxTurnOff = 5,
    .TxTurnOnResolution = 0,
    .TxInhibit = false,
    .TxSenseActiveLow = false,
    .FastPeakDetectTime = 6,
    .NetBaudRate = 8,
    .TurnOnDebounce = 2,
    .Scrambler = true,
    .Inverter = false,
    .SendScrambledFlags = false,
    .AckWaitTimerMin = 9,
    .AckWaitTimerRange = 7,
    .CsmaTimerMin = 3,
    .CsmaTimerRange = 31,
    .ErrorAlertDuration = 75,
    .TxTimeout = 30,
    .BeaconInterval = 1,
    .CsmaMode = false,
    .CsmaModeForAcks = false,
    .CsmaDiscardMode = false,
    .MasterMode = false,
    .DisablePreCsmaDelay = false,
    .FullDuplex = false,
    .TxDiagnostics = true,
    .SelectiveDataDelivery = false,
    .MaxQueueLength = 15,
    .MinQueueLength = 12,
    .MinFreeQueueLength = 5,
    .OriginAddress = 1,
    .SwitchMode = 0,
    .BroadcastRxAddress = 255,
    .PacketLength = 32,
    .NumberOfBuffers = 175,
    .TemperatureCheckTimer = 1,
    .SuspendPeriod = 0,
    .SleepCount1 = 0,
    .SleepCount2 = 0,
    .SleepCount3 = 0,
    .WakeupCount = 2,
    .ActivityTimeout = 5,
    .RtsCtsDelay = 4,
    .ZoruvurMCompatibility = false,
    .RxOnly = false,
    .TxOnly = false,
    .InvertData = false,
    .DiagnosticsPort = 2,
    .ExternalIo = 0,
    .TxControlledFanValue = 10,
    .SelectedChannelIndex = 0,
    .ChannelSelectVoltageValue = 25,
    .ChannelScanTimeValue = 0,
};

Device0Parms FactoryDevice0(const Device0Parms& current, bool fullDefaults)
{
    Device0Parms d = kFactoryDevice0;
    // Without full defaults the unit keeps the address it is reached under; the remaining fields
    // are replaced in both cases.
    if (!fullDefaults)
        d.OriginAddress = current.OriginAddress;
    return d;
}

// The defaults in which the two data ports differ.
struct PortRole {
    std::int16_t dataForwardTimer;
    bool identifyPacketSource;
    bool qspMode;
    std::int16_t destinationStationAddress;
    std::int16_t destinationDeviceNumber;
};
// Filled by position, so a change in the order of PortRole's fields has to be followed here.
constexpr PortRole kPort1Role{15, false, false, 255, 1};
constexpr PortRole kPort2Role{5, true, true, 0, 2};

// The factory defaults of a data port.
constexpr DataPortParms FactoryPort(const PortRole& role)
{
    return {
        .EchoInput = false,
        .EchoCommand = false,
        .EchoEscapeCharacter = false,
        .CrForwardControl = false,
        .DataForwardTimer = role.dataForwardTimer,
        .TxXonXoffFlowControl = false,
        .TxBreakCharacter = false,
        .EnterCommandModeWithBreakCharacter = false,
        .DiscardRxData = false,
        .DteBaudRate = 14,
        .RxXonXoffFlowControl = false,
        .RxLfInsert = false,
        .TxLfInsert = false,
        .EchoLf = false,
        .BackSpaceCharacter = 0,
        .LineDeleteCharacter = 0,
        .ParityBits = 0,
        .StopBits = 1,
        .DataBits = 3,
        .TxForwardCharacter1 = 0,
        .TxForwardCharacter2 = 0,
        .SuspendOutput = false,
        .RxCurrentDestinationOnly = false,
        .IdentifyPacketSource = role.identifyPacketSource,
        .QspMode = role.qspMode,
        .NarRequired = false,
        .BreakDuration = 2,
        .InputFlowControlWait = 2,
        .InputXoffCharacter = 19,
        .InputXonCharacter = 17,
        .OutputXoffCharacter = 19,
        .OutputXonCharacter = 17,
        .DestinationStationAddress = role.destinationStationAddress,
        .DestinationDeviceNumber = role.destinationDeviceNumber,
        .DcdSwitched = true,
        .DeferredDataDelivery = 0,
        .DataForwardLength = 0,
    };
}

Device1Parms FactoryDevice1()
{
    // Filled by position, the shared base first. With DcdSwitched and DoxMode both set, this port
    // codes 175 as 130 and 250 as 32.
    return {FactoryPort(kPort1Role), /*EscapeCharacter*/ 0, /*DoxMode*/ true};
}

Device2Parms FactoryDevice2()
{
    // LongHeaderMode alone makes this port's parameter 250 come out as 128.
    return {FactoryPort(kPort2Role), /*ZovaMode*/ false, /*LongHeaderMode*/ true};
}

// Brings a scaled setting into the range 0..255, so 256 becomes 255.
std::int16_t Limit255(double value)
{
    const auto rounded = Convert::CInt(value);
    // No integer came back from the conversion, so the sign alone picks the end of the range; a
    // NaN is not below 0 and gives 255.
    if (!rounded)
        return value < 0 ? 0 : 255;
    return Convert::Clamp<std::int16_t>(*rounded, 0, 255);
}

} // namespace

namespace DidararIVSpecial {

void DefaultParmImage(ModemParmImage& image, bool fullDefaults)
{
    if (fullDefaults) {
        ModemIdentity& id = image.Identity;
        // Starting from a fresh record clears any identity field that the lines below do not set.
        id = ModemIdentity{};
        id.shortId = 1;
        id.modelWord = "Zoruvur-MX";
        id.modelCode = ModelCode::ZoruvurMX;
        id.major = 2;
        id.minor = 12;
        id.revision = 0;
        id.revisionFound = false;
        // Puts the version into one number: 2 * 100 + 12 + 0 / 100 gives 212.
        id.versionNumber = id.major * 100.0 + id.minor + id.revision / 100.0;
        id.versionText.clear();
        id.serialNumber = 0;
        id.comment = "Comment.";
        id.boardRev = 0;
    }
    image.ListParms = UnitListParameters{};
    image.Cwid = CwidParameters{};

    // RadioType and RadioRange are not set here. They stay as the image has them and select the
    // table rows that the band edges and FC adjusts are taken from.
    if (fullDefaults) {
        RadioTuneParms& t = image.Tune;
        const RadSpecs& specs = WorkingRadSpecs;
        t.ChanBW = 1;
        t.HiBand = false;
        t.Sa7026Synth = false;
        // A type or range outside the tables leaves the band edges and FC adjusts as they are.
        if (const RadSpecsPoint* low = TunePoint(specs, t.RadioType, t.RadioRange, 0))
            t.BandLowFreq = low->RxFreq;
        // Of the tune points 0 to 2, the first gives the lower band edge and the last the upper
        // one.
        if (const RadSpecsPoint* high = TunePoint(specs, t.RadioType, t.RadioRange, 2))
            t.BandHighFreq = high->RxFreq;
        t.RssiCalAdj = specs.RssiCal;
        t.PwrCalAdj = specs.PowerCal;
        t.FrontAdj = specs.FrontEndDacAdj;
        t.ModAdj = specs.ModDacAdj;
        t.PwrAdj = specs.PowerDacAdj;
        for (std::size_t p = 0; p < 3; ++p) {
            if (const RadSpecsPoint* point =
                    TunePoint(specs, t.RadioType, t.RadioRange, static_cast<std::int32_t>(p))) {
                t.RxMod8[p] = point->RxFC8;
                t.RxMod5[p] = point->RxFC5;
                t.TxMod8[p] = point->TxFC8;
                t.TxMod5[p] = point->TxFC5;
            }
        }
        t.RssiThresh = specs.RssiThreshold;
        t.SpecialChanFreqWarp = 0;

        // Has to follow the lines above, since it is given the radio section they have filled in;
        // the loop after it sets only the adjusts and settings.
        DidararIVSA7025::DefaultChannelFreqs(t, image.Freq);
        // Each channel starts from entry 0 of the adjust tables. DevAdj and DevSet, like GainAdj
        // and GainSet, start out equal and part only when NormalizeParmImage scales the settings.
        for (ChannelFreqEntry& c : image.Freq) {
            c.FrontSet = t.FrontAdj[0];
            c.GainAdj = 128;
            c.GainSet = 128;
            c.ModSet = t.ModAdj[0];
            c.PwrSet = t.PwrAdj[0];
            c.PwrMeter = 0;
            c.FreqWarpAdj = specs.FrequencyWarp;
            c.DevAdj = 96;
            c.DevSet = 96;
        }
    }

    image.Dev0 = FactoryDevice0(image.Dev0, fullDefaults);
    image.Dev1 = FactoryDevice1();
    image.Dev2 = FactoryDevice2();

    // Saved across the reset, so the emptied tables still carry the CRC the image had before.
    const double crc = image.Table.TablesCrc;
    image.Table = CalibrationTables{};
    image.Table.TablesCrc = crc;
    // A default set made on purpose is the source of the values it sets: they are written.
    // Empty tables are no unit's calibration: a write of this set keeps the unit's own tables
    // until tables are read, loaded or edited into it.
    for (UnreadValues* marks : image.SourceMarks()) {
        marks->Cwid = false;
        marks->Devices = {};
        // The comment is set only by full defaults; otherwise it is still the earlier one and
        // keeps its mark.
        if (fullDefaults)
            marks->Comment = false;
    }
    // These three records have just been set in full. With their start-up copies still in place,
    // WithoutStartUpValues would put the unit's values back over the defaults.
    if (fullDefaults) {
        image.StartUp.Identity.reset();
        image.StartUp.Radio.reset();
        image.StartUp.Channels.reset();
    }
    image.Unread.Table = true;
}

// Returns a copy of the image for writing to the unit and leaves the image itself unchanged.
ModemParmImage WithoutStartUpValues(const ModemParmImage& image, const ModemParmImage& unit)
{
    ModemParmImage written = image;
    UnreadValues& marks = written.Unread;
    // A start-up value is treated like one that was never read. Marks already set stay set, so the
    // two sources add up.
    marks.Comment = marks.Comment || image.StartUp.Comment;
    marks.Cwid = marks.Cwid || image.StartUp.Cwid;
    marks.Table = marks.Table || image.StartUp.Table;
    // The marked numbers are then taken out of the changed lists, so these parameters stay as the
    // unit has them.
    for (std::size_t device = 0; device < marks.Devices.size(); ++device)
        marks.Devices[device] |= image.StartUp.Devices[device];
    // The identity, radio section and channels have no unread marks: the unit's own values
    // take the place of the start-up ones, so that whatever writes the set writes them back
    // unchanged (and the unit's firmware, not the start-up set's, tells what it has).
    const auto unitsWhereStartUp = [](auto& values, const auto& startUp, const auto& units) {
        ForEachField(values, [&](auto member) {
            // Equality is the only test. With a start-up DevAdj of 96 and 110 in the unit, a set
            // holding 96 gets 110, while a set holding 100 keeps 100.
            if (values.*member == startUp.*member)
                values.*member = units.*member;
        });
    };
    if (image.StartUp.Identity)
        unitsWhereStartUp(written.Identity, *image.StartUp.Identity, unit.Identity);
    if (image.StartUp.Radio)
        unitsWhereStartUp(written.Tune, *image.StartUp.Radio, unit.Tune);
    if (image.StartUp.Channels)
        for (std::size_t n = 0; n < written.Freq.size(); ++n)
            unitsWhereStartUp(written.Freq[n], (*image.StartUp.Channels)[n], unit.Freq[n]);
    return written;
}

// A three-way merge: what differs between edited and asRead is the operator's and stays, the rest
// follows unitNow. The marks, the serial number and ListParms are not merged and remain those of
// edited.
ModemParmImage OperatorChangesOver(const ModemParmImage& edited, const ModemParmImage& asRead,
                                   const ModemParmImage& unitNow)
{
    ModemParmImage written = edited;
    const auto unitsWhereUnchanged = [](auto& values, const auto& read, const auto& units) {
        ForEachField(values, [&](auto member) {
            // If TxTimeout was read as 30 and is still 30, a unit that now holds 60 gives 60. If
            // it was edited to 45 it stays 45, whatever the unit holds now.
            if (values.*member == read.*member)
                values.*member = units.*member;
        });
    };
    const auto unitsWhereSame = [](auto& value, const auto& read, const auto& units) {
        if (value == read)
            value = units;
    };
    unitsWhereUnchanged(written.Identity, asRead.Identity, unitNow.Identity);
    // The field visitor leaves the comment out, so it is merged separately here.
    unitsWhereSame(written.Identity.comment, asRead.Identity.comment, unitNow.Identity.comment);
    // Interval and text are merged one by one, so an edited interval does not bring back an old
    // text.
    unitsWhereSame(written.Cwid.interval, asRead.Cwid.interval, unitNow.Cwid.interval);
    unitsWhereSame(written.Cwid.idText, asRead.Cwid.idText, unitNow.Cwid.idText);
    unitsWhereUnchanged(written.Tune, asRead.Tune, unitNow.Tune);
    for (std::size_t n = 0; n < written.Freq.size(); ++n)
        unitsWhereUnchanged(written.Freq[n], asRead.Freq[n], unitNow.Freq[n]);
    unitsWhereUnchanged(written.Dev0, asRead.Dev0, unitNow.Dev0);
    unitsWhereUnchanged(written.Dev1, asRead.Dev1, unitNow.Dev1);
    unitsWhereUnchanged(written.Dev2, asRead.Dev2, unitNow.Dev2);
    // The tables are taken as one value: a single edited entry keeps the whole edited set of
    // tables.
    unitsWhereSame(written.Table, asRead.Table, unitNow.Table);
    return written;
}

// Declares what the image holds at this moment to be start-up values, so it has to run after they
// are filled in and before the operator edits them. The table mark is left as it is.
void MarkStartUpValues(ModemParmImage& image)
{
    image.StartUp.Comment = true;
    image.StartUp.Cwid = true;
    for (std::bitset<256>& device : image.StartUp.Devices) {
        device.set();
        // 255 is the number of the end pair and not a parameter, so it gets no mark.
        device.reset(255);
    }
    // Copies and not marks: the later merges find out by comparison which of these fields still
    // hold their start-up value.
    image.StartUp.Identity = image.Identity;
    image.StartUp.Radio = image.Tune;
    image.StartUp.Channels = image.Freq;
}

// Keeps the start-up copies in step after the image has changed from before to its present state.
// Without this, a changed start-up value would no longer match its copy and would count as an
// edit.
void CarryStartUpValues(ModemParmImage& image, const ModemParmImage& before)
{
    const auto carry = [](auto& startUp, const auto& was, const auto& now) {
        ForEachField(startUp, [&](auto member) {
            // With a copy of 96, a field that went from 96 to 72 moves the copy to 72. A field
            // that already stood at 100 was no longer a start-up value, and its copy stays at 96.
            if (was.*member == startUp.*member)
                startUp.*member = now.*member;
        });
    };
    if (image.StartUp.Identity)
        carry(*image.StartUp.Identity, before.Identity, image.Identity);
    if (image.StartUp.Radio)
        carry(*image.StartUp.Radio, before.Tune, image.Tune);
    if (image.StartUp.Channels)
        for (std::size_t n = 0; n < image.Freq.size(); ++n)
            carry((*image.StartUp.Channels)[n], before.Freq[n], image.Freq[n]);
}

void AdjustParmImage(ModemParmImage& image)
{
    (void)image;
}

void PrepareParmImageForWrite(ModemParmImage& image)
{
    AdjustParmImage(image);
    DidararIVParms::NormalizeParmImage(image);
}

} // namespace DidararIVSpecial

namespace DidararIVParms {

// Works out the settings from the adjusts, and corrects model, rate and flags that do not go
// together. Model and rate belong to the whole image but are settled inside the channel loop;
// after the first pass they no longer change, so all channels are scaled alike.
void NormalizeParmImage(ModemParmImage& image)
{
    // Without the sixteen-channel feature only channel 0 is worked out and the other entries stay
    // as they are.
    const int lastChannel = GlobalX::SupportsSixteenChannels(image.Identity) ? ChannelCount - 1 : 0;
    Device0Parms& dev0 = image.Dev0;
    RadioTuneParms& tune = image.Tune;

    for (int n = 0; n <= lastChannel; ++n) {
        ChannelFreqEntry& channel = image.Freq[static_cast<std::size_t>(n)];
        // Scaled in single precision like the modem's own tables.
        float d = channel.DevAdj;
        float g = channel.GainAdj;
        std::int32_t& model = image.Identity.modelCode;
        // ChanBW 2 overrules the model and the rate: ZoruvurZova stays, any other model becomes
        // ZoruvurMX, and a rate other than 3 becomes 1 with the adjusts unscaled.
        if (tune.ChanBW == 2) {
            dev0.ZoruvurMCompatibility = false;
            if (model != ModelCode::ZoruvurZova)
                model = ModelCode::ZoruvurMX;
            if (dev0.NetBaudRate == 3) {
                // An adjust pair of 96 and 128 becomes 64 and 192 here.
                d *= 0.6666667f;
                g *= 1.5f;
            } else {
                dev0.NetBaudRate = 1;
            }
        } else if (model == ModelCode::ZoruvurM) {
            if (dev0.NetBaudRate == 3) {
                // Here the deviation goes up and the gain down: 96 and 128 become 128 and 91.
                d *= 1.3333334f;
                g *= 0.71428573f;
            }
        } else if ((model == ModelCode::ZoruvurMX || model == ModelCode::ZoruvurZova)
                   && dev0.ZoruvurMCompatibility) {
            if (dev0.NetBaudRate == 7) {
                // 96 becomes 72, and a gain of 128 becomes 256, which Limit255 brings down to 255.
                d *= 0.75f;
                g *= 2.0f;
            }
        }
        // The scaled results go into the Set fields only. The Adj fields keep their values, so the
        // scaling does not build up over repeated calls.
        channel.DevSet = Limit255(d);
        channel.GainSet = Limit255(g);

        // Has to follow the block above, which may have set the rate to 1: outside the two named
        // decks, rates below 3 turn the flags on.
        if (tune.RadioType == DeckM620 || tune.RadioType == DeckM690)
            dev0.SendScrambledFlags = false;
        else
            dev0.SendScrambledFlags = dev0.NetBaudRate < 3;

        // Both take the whole image, so they are called only after the model and rate are settled.
        dev0.TxTurnOn = BaseTxTurnOn(image);
        dev0.TxTurnOff = BaseTxTurnOff(image);
        dev0.FastPeakDetectTime = image.Identity.boardRev == 0 ? 4 : 6;

        const std::int16_t sRx = DidararIVSynthesizer::FindSplinterFreq(
            channel.RxFreq, tune.RadioType, tune.RadioRange, tune.ChanBW);
        const std::int16_t sTx = DidararIVSynthesizer::FindSplinterFreq(
            channel.TxFreq, tune.RadioType, tune.RadioRange, tune.ChanBW);
        auto correction = [](std::int16_t index) -> std::int32_t {
            // A negative index means that no entry was found. It gives a correction of 0, as does
            // an index past the end of the table.
            if (index < 0 || static_cast<std::size_t>(index) >= SplinterFreqs.size())
                return 0;
            return SplinterFreqs[static_cast<std::size_t>(index)].FreqWarpCorrection;
        };
        // The receive frequency comes first; the transmit frequency counts only when the receive
        // side has no entry.
        const std::int16_t used = sRx >= 0 ? sRx : sTx;
        // The radio section has room for a single correction, and it is taken from channel 0.
        if (n == 0)
            tune.SpecialChanFreqWarp = static_cast<std::int16_t>(correction(used));
        // Added up in 32 bits and limited before the cast: 120 + 20 = 140 is stored as 127.
        const std::int32_t warp = channel.FreqWarpAdj + correction(used);
        channel.FreqWarpAdj = static_cast<std::int16_t>(Convert::Clamp<std::int32_t>(warp, -128, 127));
    }
}

void GetChannelTableBytes(General::ByteBuffer& bytes, const ModemParmImage& image)
{
    (void)bytes;
    (void)image;
}

} // namespace DidararIVParms
