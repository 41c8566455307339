// The radio specifications file: any file loads over the built-in tune points and saves; the
// saved file loads to the same tune points and saves to the same bytes.
#include "file_roundtrip.h"

#include "params/radspecsfile.h"
#include "radio/radspecs.h"

using namespace DidararIVSpecial;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& dialogs = Fuzz::Dialogs();
    const std::string input = Fuzz::InputFile(data, size, "radspecs-input.cfg");
    RadSpecs loaded = DefaultRadSpecs;
    FUZZ_CHECK(LoadRadSpecsFile(loaded, input));

    const std::string first = Fuzz::TempFolder() + "/radspecs-first.cfg";
    const std::string second = Fuzz::TempFolder() + "/radspecs-second.cfg";
    std::remove(first.c_str());
    std::remove(second.c_str());
    const int boxes = dialogs.boxes;
    FUZZ_CHECK(SaveRadSpecsFile(first, loaded));
    RadSpecs again = DefaultRadSpecs;
    FUZZ_CHECK(LoadRadSpecsFile(again, first));
    FUZZ_CHECK(again.BandTable == loaded.BandTable);
    FUZZ_CHECK(SaveRadSpecsFile(second, again));
    FUZZ_CHECK(Fuzz::ReadFile(first) == Fuzz::ReadFile(second));
    FUZZ_CHECK(dialogs.boxes == boxes);
    return 0;
}
