// The older setup file: any file imports without a box, and the imported set saves as a data
// file that loads to a set saving to the same bytes.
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
    FUZZ_CHECK(dialogs.boxes == boxes);
    Fuzz::CheckSaveAndLoadBack(imported, fresh, LoadParmFile, SaveParmFile, "dat",
                               KeptFields::ParmImageDifference);
    return 0;
}
