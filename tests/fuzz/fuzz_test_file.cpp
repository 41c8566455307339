// The test file: any file that loads can be saved; the saved file loads to a record that
// saves to the same bytes and loads to the same record again.
#include "file_roundtrip.h"

#include "params/testfile.h"
#include "radio/radspecs.h"

using namespace DidararIVSpecial;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Dialogs();
    const auto fresh = [] { return DefaultRadSpecs; };
    RadSpecs loaded = fresh();
    FUZZ_CHECK(LoadTransceiverFile(loaded, Fuzz::InputFile(data, size, "input.tst")));
    Fuzz::CheckSaveAndLoadBack(loaded, fresh, LoadTransceiverFile, SaveTransceiverFile, "tst",
                               KeptFields::RadSpecsDifference);
    return 0;
}
