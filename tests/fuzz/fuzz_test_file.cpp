// The test file: any file that loads can be saved; the saved file loads to a record that
// saves to the same bytes and loads to the same record again.
#include "file_roundtrip.h"

#include "params/testfile.h"
#include "radio/radspecs.h"

using namespace DidararIVSpecial;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& dialogs = Fuzz::Dialogs();
    const std::string input = Fuzz::InputFile(data, size, "input.tst");
    RadSpecs loaded = DefaultRadSpecs;
    FUZZ_CHECK(LoadTransceiverFile(loaded, input));

    const std::string first = Fuzz::TempFolder() + "/first.tst";
    const std::string second = Fuzz::TempFolder() + "/second.tst";
    std::remove(first.c_str());
    std::remove(second.c_str());
    const int boxes = dialogs.boxes;
    FUZZ_CHECK(SaveTransceiverFile(first, loaded));
    RadSpecs again = DefaultRadSpecs;
    FUZZ_CHECK(LoadTransceiverFile(again, first));
    FUZZ_CHECK(SaveTransceiverFile(second, again));
    FUZZ_CHECK(Fuzz::ReadFile(first) == Fuzz::ReadFile(second));
    RadSpecs third = DefaultRadSpecs;
    FUZZ_CHECK(LoadTransceiverFile(third, second));
    FUZZ_CHECK(third == again);
    FUZZ_CHECK(dialogs.boxes == boxes);
    return 0;
}
