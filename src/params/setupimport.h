// Import of the older setup file ("*.cvr"): an INI file with sections and keys of its own
// (deck designations, range codes, packed bit fields, frequencies in MHz, tables as
// comma-separated rows), read key by key into a parameter image. The import itself checks
// no compatibility; a file that holds only some keys gives a mixture of imported and
// earlier values.
#pragma once

#include "params/modemparmimage.h"

#include <string>

namespace DidararIVSpecial {

// Reads the setup file tmpPath into dstParms. False, with dstParms unchanged, when the path
// is empty, not absolute or names no existing file; otherwise true. A table section the
// file lacks leaves that table and its ID as they were; in the sections it holds, a missing
// or short table row is filled from the rows read before it, and a missing ID is 0. The
// tables are valid when all three carry an ID. A file that brings tables which are not
// valid says so in a message box; sections holding only "Table ID=0" are a unit without
// tables and say nothing.
bool ImportSetupFile(ModemParmImage& dstParms, const std::string& tmpPath);

} // namespace DidararIVSpecial
