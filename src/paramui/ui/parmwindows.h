// Entry points of the parameter windows for the main window's menus and toolbar and for the
// windows of other subsystems.
#pragma once

#include "link/heldunit.h"
#include "modem/records.h"
#include "paramui/parmjobs.h"

#include <cstdint>
#include <string>

class OwnReads;
class ParmsSubscriber;
class ProgCompleteSubscriber;
class ToolWindow;

namespace ParmWindows {

// Opens the parameter job dialog in a job, as the main window does: an open dialog in the
// same job only comes to the front; an open dialog in another job is refused with "Must close
// <caption> before performing this operation." and comes to the front. Otherwise the dialog
// is set for the job (promptProgChans off, check4ParmChanges on, the modem on the cable, the
// Zova short ID from UserParms) and shown. Returns whether the requested job was opened.
// With copyUserParms the new job starts from a copy of UserParms in TransferParms; an open
// dialog keeps its set (a calibration or tuning job waiting there programs its own record).
bool OpenParmsRdWr(ParmJobMode parmMode, bool autoStart, bool autoReset, bool copyUserParms = false);

// Starts a job of the parameter job dialog for another window's run: an open dialog is
// unloaded first and the job starts by itself. With allSettings the dialog also resets the
// modem afterwards, without asking about channels or changes, for the modem on the cable
// with zovaShortID as its Zova short ID; otherwise it keeps those settings from its last job.
// client (may be null) is told how the job ended. A job that writes a unit's own values
// back to it names that unit by `expected` (link/heldunit.h: its serial number, with the
// link's line events noted when the set was taken; a plain serial number, 0 for any unit):
// the job then writes nothing into another unit, and into one the serial numbers cannot tell
// from it only when the operator says it is the same (ParmJobDeclined tells a No).
// requester is the window the job is for (null: none): while another window holds the link for
// itself alone and does not admit it, the job is refused with the hold's box before anything
// is touched (the dialog's job under way goes on, client is not called): false. So is a job
// that writes to the unit while another window's writing job has it (UnitWriter), with a word
// naming that job.
// jobName (if any) names the job in the other windows' words while it writes to the unit.
bool StartParmJob(std::int32_t parmMode, bool allSettings, std::int32_t zovaShortID,
                  ProgCompleteSubscriber* client, ToolWindow* requester, const ExpectedUnit& expected = {},
                  std::string jobName = {});

// What the unit refused in the last restore after firmware programming (the parameter job
// dialog's refusedReport): one line a value, empty when it took them all.
std::string RestoreRefusals();

// Whether the parameter job dialog's last job was ended by the operator's Cancel.
bool ParmJobCancelled();
// Whether it found another unit (another serial number) than the one it was to write back
// to, and wrote nothing.
bool ParmJobFoundOtherUnit();
// Whether it found a unit it could not tell from the one it was to write back to and the
// operator answered No to "Is it the same Modem?": nothing was written, and the window that
// asked keeps its window and its values (it may ask again once the right unit is back).
bool ParmJobDeclined();
// Whether it stopped because its unit went away (DSR fell, the device was lost, another port
// opened) before its end.
bool ParmJobLostUnit();
// What its last job wrote into the unit before it ended: nothing, some values (not all of
// them saved in the unit), or every value written and saved (the reset may still be missing).
enum class JobWrites { Nothing, Part, Saved };
JobWrites ParmJobWritten();
// Whether its last job sent the unit a save command: short of JobWrites::Saved, what it wrote
// before that save may or may not be saved in the unit (the acknowledgement did not come, or a
// later write or save was not acknowledged). Without one, nothing it wrote was saved.
bool ParmJobSaveSent();

// The user's set was loaded from a file over what the last Read put into it: a later Program
// writes it whole, as a set from a file, not as the operator's changes to the unit's values.
void UserSetReplaced();

// Opens the parameter editor or brings it to the front; returns whether it was loaded
// before (the main window marks its data as changed when it was not).
bool OpenRadioParms();

// Asks the read-current-parameters service for the modem's parameters: an open service is
// unloaded first (its read is abandoned), then it is set to parmMode (1, or 2 with the deck
// table) for the modem on the cable, client (may be null) is registered and the window is
// shown. client->UpdateParms follows when the service unloads. requester is the window the
// read is for (null: none); refused by a hold as StartParmJob is: false. With ownReads, the
// requester's reads of its own show the service (OwnReads::Show): a read of the program's own
// runs out of sight and, when it fails, is read again by the requester while it is `retried`.
bool ReadCurrentParameters(std::int32_t parmMode, ParmsSubscriber* client, ToolWindow* requester,
                           OwnReads* ownReads = nullptr, bool retried = true);

// The Engineer menu's "Get Current Settings": brings an open service to the front, or starts
// a read with the deck table for nobody (refused by any hold of the link).
void GetCurrentSettings();

} // namespace ParmWindows
