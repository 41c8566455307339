// The program's quit and the units it still holds as keyed: one place decides, for every
// window that keys a unit and for the link's marks (classComm::KeyedUnitsLeft), whether a quit
// would leave behind a unit that may still be transmitting and that the program cannot reach
// (away from the cable, or back and not read since a line event). Such a quit asks once, in
// one box naming each unit and the window that keyed it: the operator goes on with the quit
// (each window then lets go of its unit without waiting for it) or stays (the program runs
// on as it was, every window open with what it holds; each window lets go of its unit to the
// link's marks, which KeyedUnitWatch and the read service switch off at the unit's return,
// whatever window reads; a close the operator asked for before the quit waits for its unit).
//
// A quit is one request of the operator's, from the main window's close until the program
// ends or the quit is refused: a window that puts the quit off until its own close is over
// (a switch-off it awaits) and then resumes it continues the same quit, and so does the end of
// a job the quit waited for (WaitForLineJob); what the operator agreed to in it stands.
#pragma once

#include "link/expectedunit.h"

#include <string>
#include <vector>

namespace KeyedUnitsAtQuit {

// The box's title and the lines around its list of units.
inline constexpr const char* Title = "Modem Transmitting";
inline constexpr const char* Heading =
    "The Transmitter of each Modem below was keyed by this program and has not been switched off. "
    "The Modem is not on the cable, or not read since it was disconnected, so the program cannot "
    "switch it off now:";
inline constexpr const char* Tail =
    "Quit now? The Modems may still be transmitting!\r\n"
    "No keeps the program running and every window open as it is: each Transmitter is switched off "
    "when its Modem is back and read, and nothing keys it again until you do.";

struct UnitLeftBehind {
    ExpectedUnit unit;
    // The caption of the window that keyed it.
    std::string keyedBy;
    // The unit on the cable now was settled for it since the last line event: told apart
    // from it (another serial number, or the operator's answer that it is another Modem), or
    // switched off. The unit left may still transmit only where it is not that unit.
    bool unitOnCableSettled = false;
};

// Added to the line of a unit left whose unit on the cable now was settled for it.
inline constexpr const char* SettledOnCableNote =
    " (the Modem on the cable now is another Modem, or switched off)";

// The units a quit now would leave behind: each loaded window's units out of reach
// (ToolWindow::KeyedUnitsOutOfReach), then the Primary link's marks, each unit once. A mark
// whose unit a window's quit reads the unit on the cable for (ToolWindow::MarksReadAtQuit) is
// that window's to tell about if the read does not switch it off.
std::vector<UnitLeftBehind> UnitsLeftBehind();
// One line of the box for the unit: its serial number, or "without a Serial Number", the
// window that keyed it, and what is known of the unit on the cable now (SettledOnCableNote).
std::string UnitLine(const UnitLeftBehind& left);

// Asked by the main window's close before the windows are asked: true when the quit may go on.
// Units that the operator already agreed to leave in this quit are not asked about again
// (each unit a box named and the operator answered Yes stays agreed for the whole quit, back
// on the cable and away again or not); when any other is left, one box names them all (No is
// the default). No: the quit is refused, and every window is told (ToolWindow::StayAtQuit):
// one that holds such a unit leaves it to the link's marks and stays open, and the read that
// finds the unit switches it off.
bool AgreeToLeaveUnits();
// The operator agreed, in the quit under way, to leave `unit` keyed: the window whose unit it
// is lets go of it to the link instead of waiting for it.
bool Agreed(const ExpectedUnit& unit);
// A window's quit told the operator that `unit` may still be transmitting (its switch-off at
// the quit failed): the quit goes on, and does not ask about the unit again.
void NoteTold(const ExpectedUnit& unit);
// A loaded window holds the quit put off until its close is over (ToolWindow::HoldsPutOffQuit),
// or the quit waits for a job or a read under way (WaitForLineJob, WaitForKeyedUnitRead).
bool QuitPutOff();
// The quit under way is over (refused, with no window holding it put off): the next quit
// asks afresh.
void EndQuit();

// A quit and what is under way on the line when it is asked: a job that holds a link for
// itself alone (CommSubscriber::ExclusiveLinkJob: a firmware load), a job that writes to a
// unit (ToolWindow::UnitWriteJob: the parameter job window's writes, saves and resets, Program
// Comment/ID, Program Serial Number), and a window's read of a unit it keyed, after a line
// event (ToolWindow::ReadsKeyedUnitBack). The quit ends nothing of
// them, no window is asked to close while one runs, and the program ends only after each has
// ended through its own steps and questions; a line event inside such a job is the job's. What
// the operator answered in the quit (the data's save, the units left keyed) stands meanwhile.
//
// Asked by the main window's close once the operator has answered the data's question
// (agreed: the quit goes on), before its box about the units left keyed: true when a read of
// a keyed unit is under way; the quit then waits for its end, which tells whether the unit
// on the cable is in reach, and asks then. Nothing is said: the read's own window shows it.
bool WaitForKeyedUnitRead(bool agreed);
// Asked by the main window's close once the operator has answered its questions (agreed: the
// quit goes on): true when the quit goes on and a job holds a link or writes to a unit now;
// the quit then waits for the job's end (the operator is told once a quit). A quit refused, or
// with nothing to wait for, waits for nothing.
bool WaitForLineJob(bool agreed);
// The quit under way waits for a job or a read (WaitForLineJob, WaitForKeyedUnitRead).
bool WaitsForLineJob();
// A job or read the quit may wait for has ended (its window calls it at every end of it): a
// quit that waits goes on, as the main window's close, once nothing is under way that it
// waits for. A line event inside the job is the job's: nothing but the job's end carries out
// the quit.
void LineJobEnded();
// The end of what the quit waited for has asked the main window's close again, and no close
// has run since: a close under way when it asked (a notice of its own open) goes on itself.
bool ResumeAsked();
// Told when the quit waits for a job: the job's name goes before it.
inline constexpr const char* WaitsForLineJobTail = " is under way: the program ends when it has ended.";
// The program's quit is under way (from the main window's close until the program ends or the
// quit is refused): what a window says meanwhile holds for a program that may be ending.
bool QuitUnderWay();
// Called by the main window's close as it begins (or resumes) the quit.
void BeginQuit();

} // namespace KeyedUnitsAtQuit
