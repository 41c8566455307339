// The parameter data file: any file that loads can be saved (no box, no failure); the saved
// file loads to a set that saves to the same bytes and loads to the same set again.
#include "file_roundtrip.h"

#include "params/factorydefaults.h"
#include "params/parmfile.h"

using namespace DidararIVSpecial;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& dialogs = Fuzz::Dialogs();
    const std::string input = Fuzz::InputFile(data, size, "input.dat");
    ModemParmImage loaded;
    DefaultParmImage(loaded, true);
    FUZZ_CHECK(LoadParmFile(loaded, input));

    const std::string first = Fuzz::TempFolder() + "/first.dat";
    const std::string second = Fuzz::TempFolder() + "/second.dat";
    std::remove(first.c_str());
    std::remove(second.c_str());
    const int boxes = dialogs.boxes;
    FUZZ_CHECK(SaveParmFile(first, loaded));
    ModemParmImage again;
    DefaultParmImage(again, true);
    FUZZ_CHECK(LoadParmFile(again, first));
    FUZZ_CHECK(SaveParmFile(second, again));
    FUZZ_CHECK(Fuzz::ReadFile(first) == Fuzz::ReadFile(second));
    ModemParmImage third;
    DefaultParmImage(third, true);
    FUZZ_CHECK(LoadParmFile(third, second));
    FUZZ_CHECK(third == again);
    FUZZ_CHECK(dialogs.boxes == boxes);
    return 0;
}
