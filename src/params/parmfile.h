// The parameter data file ("*.dat"): one whole ModemParmImage as an INI-format file.
//
// The reader is lenient: every key is read with the field's current value as its default,
// so a key the file lacks leaves its field as it was; the older layouts (one channel in
// "Radio Parameters", "Full Channel", the separate external-I/O flags) are still
// understood. The writer writes the current layout only and removes the keys of the older
// layouts, and the table sections when the set holds no valid tables.
//
// Values the set's read did not include (UnreadValues: the CWID, device parameters, the
// tables) are left out of the file, and a load marks whole values the file lacks as unread,
// so that no job writes them to a unit until the operator edits them:
//  - the comment, when the file lacks its key;
//  - the CWID, when the file holds neither of its two keys;
//  - the calibration tables, when any of the three table sections lacks its "Table ID";
//  - a device parameter, when the file holds none of the keys that carry it ("External IO"
//    counts as held when the file gives it a number other than -1, which stands for a
//    missing key, or holds one of the older external-I/O flags).
// A "Channel Bandwidth" or "External IO" of -1 is never written: the key is left out.
// Marks go by whole values, not by keys: a key that is one of several carrying a value the
// file partly holds, and every key no mark covers (identity, counters, radio section,
// channels, "Disable Pre-CSMA Delay"), keeps the set's value when missing and is not marked.
// A load replaces every mark the set had; a file that holds every key (a complete read's, or
// another installation's) loads with no marks.
#pragma once

#include "params/modemparmimage.h"

#include <string>

namespace DidararIVSpecial {

// Reads fileName into image and marks unread the whole values the file lacks, as above (a
// missing key keeps what image held). False, with image untouched, when fileName is empty,
// not absolute or names no existing file; otherwise true.
bool LoadParmFile(ModemParmImage& image, const std::string& fileName);

// Writes image to fileName, creating the file when needed; keys of other programs stay.
// When the file cannot be written the operator is told ("File Error") and the result is
// false: the caller keeps the set's changed mark.
bool SaveParmFile(const std::string& fileName, const ModemParmImage& image);

} // namespace DidararIVSpecial
