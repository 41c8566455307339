// What the file targets share: the input as a file in the temporary folder, a dialog service
// that counts the boxes a load or save shows (a save that fails tells the operator), and
// the radio data the parameter files rely on.
#pragma once

#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "kept_fields.h"

#include "params/radiostartup.h"
#include "platform/dialogs.h"

namespace Fuzz {

class CountingDialogs final : public Platform::DialogService {
public:
    Platform::MsgResult MsgBox(const Platform::MsgBoxRequest& request) override
    {
        ++boxes;
        std::fprintf(stderr, "message box: %s\n", request.text.c_str());
        return Platform::MsgResult::OK;
    }
    std::optional<std::string> InputBox(const Platform::InputBoxRequest&) override { return std::nullopt; }
    std::optional<std::string> FileDialog(const Platform::FileDialogRequest&) override { return std::nullopt; }
    int boxes = 0;
};

// Installed once per process, with the built-in radio data (no radio specifications file).
inline CountingDialogs& Dialogs()
{
    static CountingDialogs dialogs;
    static const bool installed = [] {
        Platform::SetDialogService(&dialogs);
        DidararIVSpecial::InitRadioData(TempFolder() + "/no-radspecs.cfg");
        return true;
    }();
    (void)installed;
    return dialogs;
}

// The input written to a file of the temporary folder; its name.
inline std::string InputFile(const std::uint8_t* data, std::size_t size, const char* name)
{
    const std::string path = TempFolder() + "/" + name;
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    return path;
}

// The save -> load property of a file kind: what was loaded saves (no box, no failure) to a
// file that loads to a record (made by fresh()) in which difference() finds nothing the first
// load put in; that record saves to the same bytes and loads back the same again. difference
// names the first member in which the two differ ("" when none); a save that drops or cuts
// a field is caught here even when it does so the same way every time. Returns the record
// loaded from the first save.
template <typename Record, typename Fresh, typename Load, typename Save, typename Difference>
Record CheckSaveAndLoadBack(const Record& loaded, Fresh fresh, Load load, Save save, const char* extension,
                            Difference difference)
{
    auto& dialogs = Dialogs();
    const std::string first = TempFolder() + "/first." + extension;
    const std::string second = TempFolder() + "/second." + extension;
    std::remove(first.c_str());
    std::remove(second.c_str());
    const int boxes = dialogs.boxes;
    FUZZ_CHECK(save(first, loaded));
    Record again = fresh();
    FUZZ_CHECK(load(again, first));
    const std::string lost = difference(loaded, again);
    if (!lost.empty())
        std::fprintf(stderr, "not kept by save and load: %s\n", lost.c_str());
    FUZZ_CHECK(lost.empty());
    FUZZ_CHECK(save(second, again));
    FUZZ_CHECK(ReadFile(first) == ReadFile(second));
    Record third = fresh();
    FUZZ_CHECK(load(third, second));
    FUZZ_CHECK(third == again);
    FUZZ_CHECK(dialogs.boxes == boxes);
    return again;
}

} // namespace Fuzz
