// The parameter data file: any file that loads can be saved (no box, no failure); the saved
// file loads to a set that saves to the same bytes and loads to the same set again.
#include "file_roundtrip.h"

#include "params/factorydefaults.h"
#include "params/parmfile.h"

using namespace DidararIVSpecial;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Dialogs();
    const auto fresh = [] {
        ModemParmImage image;
        DefaultParmImage(image, true);
        return image;
    };
    ModemParmImage loaded = fresh();
    FUZZ_CHECK(LoadParmFile(loaded, Fuzz::InputFile(data, size, "input.dat")));
    Fuzz::CheckSaveAndLoadBack(loaded, fresh, LoadParmFile, SaveParmFile, "dat",
                               KeptFields::ParmImageDifference);
    return 0;
}
