// One box at a time at the program's quit. The quit's box about the units it would leave
// keyed (KeyedUnitsAtQuit) is shown through Ask: while it is open every other box waits for
// its answer (events go on meanwhile, so a unit put back is read and switched off behind it),
// and a question about a unit that a read raised meanwhile ("Same Modem?", AskSameUnit) waits
// with it. When the answer goes on with the quit, the program ends: the questions that waited
// are not asked (each takes its default answer, No). When the program stays, they are asked
// then, each once.
#pragma once

#include "platform/dialogs.h"

#include <string>

namespace QuitBoxGate {

// Shows the quit's box; `goesOn` is the answer that goes on with the quit.
Platform::MsgResult Ask(const std::string& text, Platform::MsgButtons buttons, Platform::MsgIcon icon,
                        const std::string& title, int defaultButton, Platform::MsgResult goesOn);
// The quit's box is open and not answered yet.
bool Open();
// A question about a unit read: when the quit's box is open, waits for its answer (events go
// on). False when the question may be asked now; true when it waited for an answer that went
// on with the quit (the program ends, and the question is not asked).
bool QuestionMoot();

} // namespace QuitBoxGate

namespace General {

// "Is it the same Modem?" about the unit a read found (the text built on SameUnitQuestion): Yes
// or No, No the default; the quit's box is answered first (QuitBoxGate), and a question made
// moot by its answer is not asked: No.
bool AskSameUnit(const std::string& question);

} // namespace General
