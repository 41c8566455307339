// The older setup file: any file imports (with a box only for tables it cannot keep), both
// into the factory set and into a loaded set that has tables, and the imported set saves as a
// data file that loads back with everything the import put in (an External IO of -1, which
// the data file reads as a missing key, as 0). A table section the file
// lacks leaves that table and its ID as the set had them.
#include "file_roundtrip.h"

#include "params/factorydefaults.h"
#include "params/inifields.h"
#include "params/parmfile.h"
#include "params/setupimport.h"

#include <array>
#include <string_view>

using namespace DidararIVSpecial;

namespace {

ModemParmImage FactorySet()
{
    ModemParmImage image;
    DefaultParmImage(image, true);
    return image;
}

// A set as a data file leaves it: away from the factory values, with three valid tables.
ModemParmImage LoadedSet()
{
    ModemParmImage image;
    image.Tune.RadioType = 1;
    image.Tune.RadioRange = 3;
    DefaultParmImage(image, true);
    image.Identity.comment = "loaded";
    image.Cwid = {20, "LOADED"};
    image.Dev0.TxTimeout = 45;
    image.Dev1.DeferredDataDelivery = 3;
    image.Dev2.DteBaudRate = 9;
    CalibrationTables& t = image.Table;
    t.NumTablesPresent = 3;
    t.RssiTableID = 6001;
    t.RssiTempTableID = 6002;
    t.PwrTableID = 6003;
    t.RssiTable.fill(31);
    t.RssiTempTable.fill(32);
    t.PwrTable.fill(33);
    t.TablesValid = true;
    image.Unread.Table = false; // the tables came with the file
    return image;
}

void ImportInto(const ModemParmImage& before, const std::string& file)
{
    auto& dialogs = Fuzz::Dialogs();
    ModemParmImage imported = before;
    const int boxes = dialogs.boxes;
    FUZZ_CHECK(ImportSetupFile(imported, file));
    // One box at most: tables that are not valid are not kept, and the operator is told.
    FUZZ_CHECK(dialogs.boxes == boxes || (!imported.Table.TablesValid && dialogs.boxes == boxes + 1));
    const CalibrationTables& t = imported.Table;
    FUZZ_CHECK(!t.TablesValid || (t.RssiTableID != 0 && t.RssiTempTableID != 0 && t.PwrTableID != 0));
    // A table section the file lacks keeps the set's table and ID.
    struct Section {
        std::string_view name;
        std::int32_t CalibrationTables::*id;
        std::array<std::int16_t, 256> CalibrationTables::*table;
    };
    constexpr std::array<Section, 3> sections = {{
        {"RSSI TABLE", &CalibrationTables::RssiTableID, &CalibrationTables::RssiTable},
        {"RSSI COMPENSATION TABLE", &CalibrationTables::RssiTempTableID, &CalibrationTables::RssiTempTable},
        {"POWER TABLE", &CalibrationTables::PwrTableID, &CalibrationTables::PwrTable},
    }};
    const ParamFiles::IniReader input(file);
    bool anySection = false;
    for (const Section& s : sections) {
        if (input.HasSection(s.name)) {
            anySection = true;
            continue;
        }
        FUZZ_CHECK(t.*(s.id) == before.Table.*(s.id));
        FUZZ_CHECK(t.*(s.table) == before.Table.*(s.table));
    }
    if (!anySection)
        FUZZ_CHECK(t.TablesValid == before.Table.TablesValid);
    // A data file reads an External IO of -1 as a missing key, built from the older flags that
    // a save never writes: 0. Everything else the import put in keeps through a save.
    if (imported.Dev0.ExternalIo == -1) {
        const std::string saved = Fuzz::TempFolder() + "/minus-one.dat";
        std::remove(saved.c_str());
        FUZZ_CHECK(SaveParmFile(saved, imported));
        ModemParmImage back = FactorySet();
        FUZZ_CHECK(LoadParmFile(back, saved));
        FUZZ_CHECK(back.Dev0.ExternalIo == 0);
        imported.Dev0.ExternalIo = 0;
    }
    Fuzz::CheckSaveAndLoadBack(imported, FactorySet, LoadParmFile, SaveParmFile, "dat",
                               KeptFields::ParmImageDifference);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Dialogs();
    const std::string file = Fuzz::InputFile(data, size, "input.cvr");
    ImportInto(FactorySet(), file);
    ImportInto(LoadedSet(), file);
    return 0;
}
