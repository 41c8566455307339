// The older setup file: any file imports (with a box only for tables it cannot keep), and the
// imported set saves as a data file that loads back with everything the import put in.
#include "file_roundtrip.h"

#include "params/factorydefaults.h"
#include "params/parmfile.h"
#include "params/setupimport.h"

using namespace DidararIVSpecial;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& dialogs = Fuzz::Dialogs();
    const auto fresh = [] {
        ModemParmImage image;
        DefaultParmImage(image, true);
        return image;
    };
    ModemParmImage imported = fresh();
    const int boxes = dialogs.boxes;
    FUZZ_CHECK(ImportSetupFile(imported, Fuzz::InputFile(data, size, "input.cvr")));
    // One box at most: tables that are not valid are not kept, and the operator is told.
    FUZZ_CHECK(dialogs.boxes == boxes || (!imported.Table.TablesValid && dialogs.boxes == boxes + 1));
    Fuzz::CheckSaveAndLoadBack(imported, fresh, LoadParmFile, SaveParmFile, "dat",
                               KeptFields::ParmImageDifference);
    return 0;
}
