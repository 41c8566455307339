/*
 * Keeps one entry for each unit a warning was raised about, and shows that warning from the event
 * loop. Say enters the unit as waiting and queues a call that shows the box only if the entry
 * still exists and still waits. The Take methods clear the waiting mark, so the queued call stays
 * silent. An entry outlives its box and blocks a repeat until Keyed or Clear removes it.
 */
#include "paramui/ui/keyedunitword.h"

#include "foundation/ui/toolwindow.h"
#include "foundation/ui/windowservices.h"
#include "modem/records.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "platform/dialogs.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// One unit: by its serial number where it has one (each read takes it anew), else as taken.
bool SameUnit(const ExpectedUnit& a, const ExpectedUnit& b)
{
    // Only the first unit's serial number is tested for zero: with 1234 against 0 the units
    // differ, and SameAs is not asked.
    return a.Serial() != 0 ? a.Serial() == b.Serial() : a.SameAs(b);
}

std::string SerialText(std::uint32_t serial)
{
    ModemIdentity identity;
    identity.serialNumber = serial;
    return General::SerialNumberText(identity);
}

} // namespace

std::string KeyedUnitWord::Text(const ExpectedUnit& keyed, std::uint32_t foundSerial, const std::string& keyedBy)
{
    std::string text = "The Modem on the cable (Serial Number " + SerialText(foundSerial) +
                       ") is not the Modem whose Transmitter " + keyedBy + " keyed (Serial Number " +
                       SerialText(keyed.Serial()) +
                       ")!\r\nThat Modem was not switched off: the Modem keyed before may still be transmitting!";
    // A program that may be ending promises no switch-off at a return it may not see.
    if (!KeyedUnitsAtQuit::QuitUnderWay())
        text += "\r\nIts Transmitter is switched off when it is back and read.";
    return text;
}

KeyedUnitWord::Word* KeyedUnitWord::Find(const ExpectedUnit& unit)
{
    // The const view selects the other overload; without it this call would recurse into itself.
    return const_cast<Word*>(std::as_const(*this).Find(unit));
}

const KeyedUnitWord::Word* KeyedUnitWord::Find(const ExpectedUnit& unit) const
{
    const auto it = std::find_if(words_.begin(), words_.end(), [&unit](const Word& w) { return SameUnit(w.unit, unit); });
    return it == words_.end() ? nullptr : &*it;
}

void KeyedUnitWord::Keyed(const ExpectedUnit& unit)
{
    std::erase_if(words_, [&unit](const Word& w) { return SameUnit(w.unit, unit); });
}

bool KeyedUnitWord::Said(const ExpectedUnit& keyed) const
{
    return Find(keyed) != nullptr;
}

void KeyedUnitWord::Say(ToolWindow& window, const ExpectedUnit& keyed, std::uint32_t foundSerial)
{
    if (Said(keyed))
        return;
    // The text is made now: the unit on the cable is the one this read found.
    const std::string text = Text(keyed, foundSerial, window.PlainCaptionText());
    words_.push_back(Word{keyed, true, text});
    const QPointer<ToolWindow> guard(&window);
    // The entry is looked up again by unit, since a pointer into words_ may not survive until the
    // call runs. Keying the unit meanwhile erases the entry, and nothing is said.
    QTimer::singleShot(0, &window, [this, guard, keyed, text] {
        Word* word = Find(keyed);
        if (guard.isNull() || !guard->loaded || word == nullptr || !word->waiting)
            return;
        word->waiting = false;
        guard->SayWord(text, Platform::MsgIcon::Exclamation);
    });
}

bool KeyedUnitWord::Take(const ExpectedUnit& keyed)
{
    if (Word* word = Find(keyed)) {
        const bool waiting = std::exchange(word->waiting, false);
        return waiting;
    }
    // Entered as already said, so that a later Say for this keying does nothing.
    words_.push_back(Word{keyed, false, {}});
    return true;
}

bool KeyedUnitWord::TakeWaiting(const ExpectedUnit& keyed)
{
    Word* word = Find(keyed);
    // Unlike Take, an unknown unit gets no entry here, so a later Say can still speak.
    return word != nullptr && std::exchange(word->waiting, false);
}

std::optional<KeyedUnitWord::WaitingWord> KeyedUnitWord::TakeAnyWaiting()
{
    const auto it = std::find_if(words_.begin(), words_.end(), [](const Word& w) { return w.waiting; });
    if (it == words_.end())
        return std::nullopt;
    // The entry stays without its text, so Said remains true for the unit.
    it->waiting = false;
    return WaitingWord{it->unit, std::exchange(it->text, {})};
}
