// The radio specifications file: any file loads over the built-in tune points and saves; the
// saved file loads to the same tune points and saves to the same bytes.
#include "file_roundtrip.h"

#include "params/radspecsfile.h"
#include "radio/radspecs.h"

using namespace DidararIVSpecial;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Dialogs();
    const auto fresh = [] { return DefaultRadSpecs; };
    RadSpecs loaded = fresh();
    FUZZ_CHECK(LoadRadSpecsFile(loaded, Fuzz::InputFile(data, size, "input.cfg")));
    Fuzz::CheckSaveAndLoadBack(loaded, fresh, LoadRadSpecsFile, SaveRadSpecsFile, "cfg",
                               [](const RadSpecs& a, const RadSpecs& b) {
                                   return a.BandTable == b.BandTable ? std::string() : std::string("BandTable");
                               });
    return 0;
}
