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
    const std::string input = Fuzz::InputFile(data, size, "input.cvr");
    ModemParmImage imported;
    DefaultParmImage(imported, true);
    const int boxes = dialogs.boxes;
    FUZZ_CHECK(ImportSetupFile(imported, input));

    const std::string first = Fuzz::TempFolder() + "/setup-first.dat";
    const std::string second = Fuzz::TempFolder() + "/setup-second.dat";
    std::remove(first.c_str());
    std::remove(second.c_str());
    FUZZ_CHECK(SaveParmFile(first, imported));
    ModemParmImage again;
    DefaultParmImage(again, true);
    FUZZ_CHECK(LoadParmFile(again, first));
    FUZZ_CHECK(SaveParmFile(second, again));
    FUZZ_CHECK(Fuzz::ReadFile(first) == Fuzz::ReadFile(second));
    FUZZ_CHECK(dialogs.boxes == boxes);
    return 0;
}
