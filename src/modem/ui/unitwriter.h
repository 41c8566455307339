// The one owner of the writing jobs on a unit: which window's job has the unit on a link now.
//
// A job that writes to a unit (its values, a save, a comment, a table, a serial number, a
// station reset, a copy, a restore) has the unit from its first write to its end, the unit's
// restart after its reset included; a window says so through ToolWindow::UnitWriteJob, which
// covers every step of its job, its restart wait with its bounded time-out too, and reads ""
// at every ending of it (done, failed, cancelled, the window closed, the unit lost). The
// owner takes the job from there: no record to forget, so no ending can leave the unit held.
//
// Every job asks UnitWriter::JobMayStart before its first write. While another window's job
// has the unit, the job is refused at once: it sends nothing, and the operator who asked for
// it is told which job is under way (a window's own work, its timers and call-backs, is refused
// without a box, as under the link's hold).
#pragma once

#include "link/classcomm.h"

#include <cstdint>
#include <string>

class ToolWindow;

namespace UnitWriter {

// The window whose writing job has the unit behind the link(s) `asking` works over, other than
// `asking` itself and `served` (the window `asking` works for: a service's requester, whose
// own job it is part of); nullptr while none has. `asking` null: any window's job.
ToolWindow* JobHolder(const ToolWindow* asking, const ToolWindow* served = nullptr);

// The count of writes to a unit (the Primary link's classComm::ParmWritesSent) that a
// reading begun now by `reader` (for `served`, as for JobHolder) stands for: the count now, less
// one while another window's writing job has the unit, as that job's writes after this moment
// are not counted again. A window keeps it with its reading: while the link's count differs from
// it, the unit may hold writes the reading does not, and what the window writes goes over what
// the unit holds then.
std::uint32_t WritesBeforeRead(const ToolWindow* reader, const ToolWindow* served = nullptr);

// The writing job that has the unit behind `link` now, by its window's caption; "" for none.
std::string JobOnUnit(const classComm& link = ComGen::PrimaryComm());

// Who is told of a refusal.
enum class Tell {
    UnlessOwnWork, // the operator, unless the refused act is a window's own work or a partner's
    Operator,      // the operator in any case: the job was asked by him (an automatic start)
};

// Asked by a job that writes to the unit before its first write: whether `asking` (with
// `served`, as for JobHolder) may start it now. False while another window's writing job has
// the unit: nothing is to be sent, and the operator is told (TellRefusal).
bool JobMayStart(const ToolWindow* asking, const ToolWindow* served = nullptr, Tell tell = Tell::UnlessOwnWork);

// The refusal's text, naming the job under way.
std::string RefusalText(const std::string& job);

// Tells the operator that `job` refused another window's writing job, in one box shown from the
// event loop (a refusal while that box is on its way or open is told by it).
void TellRefusal(const std::string& job);

// A writing job has ended (its window tells the quit of it, KeyedUnitsAtQuit::LineJobEnded):
// every loaded window hears of it from the event loop (ToolWindow::UnitWriteJobOver), so that
// a job of a window's own that waits for the unit starts once no other job has it.
void JobEnded();

// The words a window shows while a job of its own waits for `job` to end.
std::string WaitText(const std::string& job);

} // namespace UnitWriter
