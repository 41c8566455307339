/*
 * Turns a modem parameter image into the answers a simulated modem gives, so that a read over the
 * link meets that image. The encoders of the params and radio code fill lists and byte blocks,
 * which are then reshaped into number pairs, hex text lines or a plain value list. The loaders
 * hand these to a SimModem, while LabUnit and ServedUnit build the images, the second starting
 * from the first.
 */
#include "sim_modem_image.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "params/deckblocks.h"
#include "params/devicelists.h"
#include "params/factorydefaults.h"
#include "radio/imageradio.h"
#include "radio/radspecs.h"

#include <utility>
#include <vector>

namespace SimModemImage {

std::vector<std::pair<int, int>> Pairs(const ParmList& list)
{
    std::vector<std::pair<int, int>> pairs;
    for (const ParmPair& p : list)
        pairs.emplace_back(p.parmNumber, p.parmValue);
    return pairs;
}

// Each line is a three-digit number, a colon and a 40-byte block in hex. With lines = 1 the reply
// is the header, 000 for the radio section and 001 for the first channel.
std::string DeckReply(const ModemParmImage& image, int lines)
{
    std::string text = "001:Radio Deck 0\r\n";
    ChannelRadioParms r;
    DidararIVSynthesizer::GetChannelRadioParms(r, image, 0);
    General::ByteBuffer block(40, 0);
    DidararIVParms::BuildRadioInfoBytes(block, r);
    text += "000:" + General::BytesToHex(block, 40) + "\r\n";
    for (int k = 1; k <= lines; ++k) {
        DidararIVSynthesizer::GetChannelRadioParms(r, image, static_cast<std::int16_t>(k - 1));
        // Starts from zeros again, so no byte of the line before can remain in this one.
        block.assign(40, 0);
        DidararIVParms::BuildChannelSynthBytes(block, r, false);
        text += Convert::FormatNumber(k, "000") + ":" + General::BytesToHex(block, 40) + "\r\n";
    }
    return text;
}

std::map<int, std::vector<std::pair<int, int>>> DeviceLists(const ModemParmImage& image)
{
    std::map<int, std::vector<std::pair<int, int>>> lists;
    // One list serves the three encoders in turn, so Pairs copies each result out before the next
    // call.
    ParmList list;
    DidararIVParms::EncodeDev0Parms(list, image);
    lists[0] = Pairs(list);
    DidararIVParms::EncodeDev1Parms(list, image);
    lists[1] = Pairs(list);
    DidararIVParms::EncodeDev2Parms(list, image);
    lists[2] = Pairs(list);
    return lists;
}

void LoadDeviceLists(SimModem& sim, const ModemParmImage& image)
{
    for (const auto& [device, pairs] : DeviceLists(image))
        sim.SetDeviceList(device, pairs);
}

void LoadDeckTable(SimModem& sim, const ModemParmImage& image)
{
    General::ByteBuffer table(800, 0);
    DidararIVParms::EncodeRssiTempTable(table, image);
    // Only the first 779 of the 800 buffer bytes become the deck table.
    sim.SetDeckTable(std::vector<int>(table.begin(), table.begin() + 779));
}

void LoadFactoryState(SimModem& sim, const ModemParmImage& factory)
{
    SimModem::FactoryState state;
    state.deviceLists = DeviceLists(factory);
    state.comment = factory.Identity.comment;
    // An interval of 30 with the text LAB3 gives 001:CWID is 30,"LAB3", with the closing comma.
    state.cwidReply = "001:CWID is " + std::to_string(factory.Cwid.interval) + ",\"" + factory.Cwid.idText + "\",";
    state.shortId = factory.Dev0.OriginAddress;
    sim.SetFactoryState(std::move(state));
}

void SetLabUnitIdentity(ModemIdentity& id, std::int16_t minor, double versionNumber)
{
    id.shortId = 1;
    id.modelWord = "Zoruvur-MX";
    id.modelCode = 2;
    id.major = 2;
    id.minor = minor;
    id.versionNumber = versionNumber;
    id.comment = "Lab unit 3";
}

void SetLabUnitTables(ModemParmImage& image)
{
    image.Cwid = {30, "LAB3"};
    for (std::size_t i = 0; i < image.Table.RssiTable.size(); ++i) {
        // Integer division makes steps: RSSI runs 130, 130, 130, 129 and power 0, 0, 1, 1.
        image.Table.RssiTable[i] = static_cast<std::int16_t>(130 - i / 3);
        image.Table.PwrTable[i] = static_cast<std::int16_t>(i / 2);
    }
    image.Table.NumTablesPresent = 2;
    image.Table.RssiTableID = 9000;
    image.Table.PwrTableID = 9001;
}

// The identity is not passed on: the banner stays the simulated modem's own, so the image's serial
// number and comment have to agree with it.
void Load(SimModem& sim, const ModemParmImage& image)
{
    LoadDeviceLists(sim, image);
    sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
    LoadDeckTable(sim, image);
}

ModemParmImage LabUnit()
{
    ModemParmImage image;
    image.Tune.RadioType = WorkingRadSpecs.RadioType;
    image.Tune.RadioRange = WorkingRadSpecs.RadioRange;
    DidararIVSpecial::DefaultParmImage(image, true);
    // Set after the defaults, so that these values stand over them.
    SetLabUnitIdentity(image.Identity, 10, 210.05);
    image.Identity.revision = 5;
    image.Identity.revisionFound = true;
    image.Dev0.OriginAddress = 1;
    image.Dev0.TxTimeout = 33;
    image.Dev0.MasterMode = false;
    image.Dev1.DataForwardTimer = 5;
    image.Dev1.DteBaudRate = 13;
    image.Dev2.DteBaudRate = 14;
    SetLabUnitTables(image);
    return image;
}

ModemParmImage ServedUnit()
{
    ModemParmImage image = LabUnit();
    image.Identity.serialNumber = 564; // "BCD" in the banner
    image.Freq[0].RxFreq += 250000;
    image.Freq[0].TxFreq += 500000;
    return image;
}

} // namespace SimModemImage
