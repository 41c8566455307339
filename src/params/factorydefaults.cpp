#include "params/factorydefaults.h"

#include "foundation/convert.h"
#include "modem/globalx.h"
#include "radio/freqplan.h"
#include "radio/radspecs.h"
#include "radio/synthesizer.h"

namespace {

Device0Parms FactoryDevice0(const Device0Parms& current, bool fullDefaults)
{
    Device0Parms d;
    d.MaxTxRetries = 15;
    d.MinTxRetries = 0;
    d.LoopBack = 0;
    d.TxTurnOn = 10;
    d.ExtendedTxTurnOn = 5;
    d.TxTurnOff = 5;
    d.TxTurnOnResolution = 0;
    d.TxInhibit = false;
    d.TxSenseActiveLow = false;
    d.FastPeakDetectTime = 6;
    d.NetBaudRate = 8;
    d.TurnOnDebounce = 2;
    d.Scrambler = true;
    d.Inverter = false;
    d.SendScrambledFlags = false;
    d.AckWaitTimerMin = 9;
    d.AckWaitTimerRange = 7;
    d.CsmaTimerMin = 3;
    d.CsmaTimerRange = 31;
    d.ErrorAlertDuration = 75;
    d.TxTimeout = 30;
    d.BeaconInterval = 1;
    d.CsmaMode = false;
    d.CsmaModeForAcks = false;
    d.CsmaDiscardMode = false;
    d.MasterMode = false;
    d.DisablePreCsmaDelay = false;
    d.FullDuplex = false;
    d.TxDiagnostics = true;
    d.SelectiveDataDelivery = false;
    d.MaxQueueLength = 15;
    d.MinQueueLength = 12;
    d.MinFreeQueueLength = 5;
    d.OriginAddress = fullDefaults ? 1 : current.OriginAddress;
    d.SwitchMode = 0;
    d.BroadcastRxAddress = 255;
    d.PacketLength = 32;
    d.NumberOfBuffers = 175;
    d.TemperatureCheckTimer = 1;
    d.SuspendPeriod = 0;
    d.SleepCount1 = 0;
    d.SleepCount2 = 0;
    d.SleepCount3 = 0;
    d.WakeupCount = 2;
    d.ActivityTimeout = 5;
    d.RtsCtsDelay = 4;
    d.ZoruvurMCompatibility = false;
    d.RxOnly = false;
    d.TxOnly = false;
    d.InvertData = false;
    d.DiagnosticsPort = 2;
    d.ExternalIo = 0;
    d.TxControlledFanValue = 10;
    d.SelectedChannelIndex = 0;
    d.ChannelSelectVoltageValue = 25;
    d.ChannelScanTimeValue = 0;
    return d;
}

// The defaults devices 1 and 2 share.
template <typename D>
void FactoryPortDevice(D& d)
{
    d.EchoInput = false;
    d.EchoCommand = false;
    d.EchoEscapeCharacter = false;
    d.CrForwardControl = false;
    d.TxXonXoffFlowControl = false;
    d.TxBreakCharacter = false;
    d.EnterCommandModeWithBreakCharacter = false;
    d.DiscardRxData = false;
    d.DteBaudRate = 14;
    d.RxXonXoffFlowControl = false;
    d.RxLfInsert = false;
    d.TxLfInsert = false;
    d.EchoLf = false;
    d.BackSpaceCharacter = 0;
    d.LineDeleteCharacter = 0;
    d.ParityBits = 0;
    d.StopBits = 1;
    d.DataBits = 3;
    d.TxForwardCharacter1 = 0;
    d.TxForwardCharacter2 = 0;
    d.SuspendOutput = false;
    d.RxCurrentDestinationOnly = false;
    d.NarRequired = false;
    d.BreakDuration = 2;
    d.InputFlowControlWait = 2;
    d.InputXoffCharacter = 19;
    d.InputXonCharacter = 17;
    d.OutputXoffCharacter = 19;
    d.OutputXonCharacter = 17;
    d.DcdSwitched = true;
    d.DeferredDataDelivery = 0;
    d.DataForwardLength = 0;
}

Device1Parms FactoryDevice1()
{
    Device1Parms d;
    FactoryPortDevice(d);
    d.EscapeCharacter = 0;
    d.DataForwardTimer = 15;
    d.IdentifyPacketSource = false;
    d.QspMode = false;
    d.DestinationStationAddress = 255;
    d.DestinationDeviceNumber = 1;
    d.DoxMode = true;
    return d;
}

Device2Parms FactoryDevice2()
{
    Device2Parms d;
    FactoryPortDevice(d);
    d.DataForwardTimer = 5;
    d.IdentifyPacketSource = true;
    d.QspMode = true;
    d.DestinationStationAddress = 0;
    d.DestinationDeviceNumber = 2;
    d.ZovaMode = false;
    d.LongHeaderMode = true;
    return d;
}

std::int16_t Limit255(double value)
{
    const auto rounded = Convert::CInt(value);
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
        id = ModemIdentity{};
        id.shortId = 1;
        id.modelWord = "Zoruvur-MX";
        id.modelCode = ModelCode::ZoruvurMX;
        id.major = 2;
        id.minor = 12;
        id.revision = 0;
        id.revisionFound = false;
        id.versionNumber = id.major * 100.0 + id.minor + id.revision / 100.0;
        id.versionText.clear();
        id.serialNumber = 0;
        id.comment = "Comment.";
        id.boardRev = 0;
    }
    image.ListParms = UnitListParameters{};
    image.Cwid = CwidParameters{};

    if (fullDefaults) {
        RadioTuneParms& t = image.Tune;
        const RadSpecs& specs = WorkingRadSpecs;
        t.ChanBW = 1;
        t.HiBand = false;
        t.Sa7026Synth = false;
        // A type or range outside the tables leaves the band edges and FC adjusts as they are.
        if (const RadSpecsPoint* low = TunePoint(specs, t.RadioType, t.RadioRange, 0))
            t.BandLowFreq = low->RxFreq;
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

        DidararIVSA7025::DefaultChannelFreqs(t, image.Freq);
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

    const double crc = image.Table.TablesCrc;
    image.Table = CalibrationTables{};
    image.Table.TablesCrc = crc;
}

void AdjustParmImage(ModemParmImage& image)
{
    (void)image;
}

} // namespace DidararIVSpecial

namespace DidararIVParms {

void NormalizeParmImage(ModemParmImage& image)
{
    const int lastChannel = GlobalX::SupportsSixteenChannels(image.Identity) ? ChannelCount - 1 : 0;
    Device0Parms& dev0 = image.Dev0;
    RadioTuneParms& tune = image.Tune;

    for (int n = 0; n <= lastChannel; ++n) {
        ChannelFreqEntry& channel = image.Freq[static_cast<std::size_t>(n)];
        // Scaled in single precision like the modem's own tables.
        float d = channel.DevAdj;
        float g = channel.GainAdj;
        std::int32_t& model = image.Identity.modelCode;
        if (tune.ChanBW == 2) {
            dev0.ZoruvurMCompatibility = false;
            if (model != ModelCode::ZoruvurZova)
                model = ModelCode::ZoruvurMX;
            if (dev0.NetBaudRate == 3) {
                d *= 0.6666667f;
                g *= 1.5f;
            } else {
                dev0.NetBaudRate = 1;
            }
        } else if (model == ModelCode::ZoruvurM) {
            if (dev0.NetBaudRate == 3) {
                d *= 1.3333334f;
                g *= 0.71428573f;
            }
        } else if ((model == ModelCode::ZoruvurMX || model == ModelCode::ZoruvurZova)
                   && dev0.ZoruvurMCompatibility) {
            if (dev0.NetBaudRate == 7) {
                d *= 0.75f;
                g *= 2.0f;
            }
        }
        channel.DevSet = Limit255(d);
        channel.GainSet = Limit255(g);

        if (tune.RadioType == DeckM620 || tune.RadioType == DeckM690)
            dev0.SendScrambledFlags = false;
        else
            dev0.SendScrambledFlags = dev0.NetBaudRate < 3;

        dev0.TxTurnOn = BaseTxTurnOn(image);
        dev0.TxTurnOff = BaseTxTurnOff(image);
        dev0.FastPeakDetectTime = image.Identity.boardRev == 0 ? 4 : 6;

        const std::int16_t sRx = DidararIVSynthesizer::FindSplinterFreq(
            channel.RxFreq, tune.RadioType, tune.RadioRange, tune.ChanBW);
        const std::int16_t sTx = DidararIVSynthesizer::FindSplinterFreq(
            channel.TxFreq, tune.RadioType, tune.RadioRange, tune.ChanBW);
        auto correction = [](std::int16_t index) -> std::int32_t {
            if (index < 0 || static_cast<std::size_t>(index) >= SplinterFreqs.size())
                return 0;
            return SplinterFreqs[static_cast<std::size_t>(index)].FreqWarpCorrection;
        };
        const std::int16_t used = sRx >= 0 ? sRx : sTx;
        if (n == 0)
            tune.SpecialChanFreqWarp = static_cast<std::int16_t>(correction(used));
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
