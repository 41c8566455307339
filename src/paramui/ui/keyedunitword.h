// The word a keying window says when a read finds on the cable another unit than the unit it
// keyed (their serial numbers differ): the unit keyed was not switched off and may still be
// transmitting. It is said at once, whichever read found the other unit (the window's own, the
// keeper's, another window's), and once for each keying of a unit: later reads that find yet
// another unit say nothing more until the window keys that unit again or sees it back.
//
// The word is an OK box said through the window (ToolWindow::SayWord) from the event loop, once
// the read that found the other unit has returned: it opens no window and takes no focus, and
// waits for any box already open. A window that says the same in a box of its own at that read
// takes the word (Take) so that it is not said twice.
#pragma once

#include "link/expectedunit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ToolWindow;

class KeyedUnitWord {
public:
    // The box's text: the unit on the cable and the unit keyed by their serial numbers, and the
    // window that keyed it.
    static std::string Text(const ExpectedUnit& keyed, std::uint32_t foundSerial, const std::string& keyedBy);

    // The window keyed `unit`, or found it on the cable again: a word about it may be said again.
    void Keyed(const ExpectedUnit& unit);
    // Forgets every word said (the window's load).
    void Clear() { words_.clear(); }
    // Says the word about `keyed` through `window`, unless it was said (or is about to be) for
    // this keying.
    void Say(ToolWindow& window, const ExpectedUnit& keyed, std::uint32_t foundSerial);
    // The window says the word about `keyed` in a box of its own now: true when it was not said
    // yet for this keying (a word waiting for the event loop is not said then).
    bool Take(const ExpectedUnit& keyed);
    // A word about `keyed` waits for the event loop: the window says it in a box of its own
    // now instead (true), and it is not said again for this keying.
    bool TakeWaiting(const ExpectedUnit& keyed);
    // A word that waits for the event loop is said by the window in a box of its own now, with
    // what else that box says: its text (and the unit it is about), not said again for this
    // keying; nothing when no word waits.
    struct WaitingWord {
        ExpectedUnit unit;
        std::string text;
    };
    std::optional<WaitingWord> TakeAnyWaiting();
    // Whether the word about `keyed` was said (or waits to be) for this keying.
    bool Said(const ExpectedUnit& keyed) const;

private:
    struct Word {
        ExpectedUnit unit;
        // Waits for the event loop (Say); false once said or taken.
        bool waiting = false;
        // What the waiting word says.
        std::string text;
    };
    Word* Find(const ExpectedUnit& unit);
    const Word* Find(const ExpectedUnit& unit) const;

    std::vector<Word> words_;
};
