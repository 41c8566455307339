// Factory defaults of a parameter image and the fix-ups an image gets right before it is
// programmed into a modem.
#pragma once

#include "foundation/general.h"
#include "params/modemparmimage.h"

namespace DidararIVSpecial {

// Fills the image with the factory defaults. With fullDefaults the identity, the radio
// section (for the image's own RadioType and RadioRange, which stay as they are), the 16
// channels and the origin address are set as well; without it they keep their values.
// A default set made on purpose counts as the source of the values it sets: the CWID and
// device-parameter marks (UnreadValues) are cleared, and the comment's with fullDefaults. The
// calibration tables are emptied and marked unread, so that no job writes them over a unit's
// own.
void DefaultParmImage(ModemParmImage& image, bool fullDefaults);

// The program's start-up set, the factory defaults before any data file is loaded: no read,
// file or edit gave its identity, comment, CWID, device parameters, radio section or channels,
// so they are marked as start-up values (ModemParmImage::StartUp) until the operator edits
// them or a file or read gives them.
void MarkStartUpValues(ModemParmImage& image);
// The set as Write Production Parameters writes it into the unit that holds `unit` (the set
// read from it): its start-up comment, CWID and device parameters count as unread, and its
// start-up identity, radio and channel fields hold the unit's values, so the unit keeps its
// own.
ModemParmImage WithoutStartUpValues(const ModemParmImage& image, const ModemParmImage& unit);
// The set a write puts into a unit that was written since `edited` was read from it as
// `asRead` and that holds `unitNow`: the values the operator changed in `edited` (those that
// differ from `asRead`), and the unit's own values everywhere else, so that no value another
// job wrote meanwhile goes back to what it was at the read. The marks are `edited`'s; the
// unit's serial number and list counters are left to the merge.
ModemParmImage OperatorChangesOver(const ModemParmImage& edited, const ModemParmImage& asRead,
                                   const ModemParmImage& unitNow);
// After a change of image from `before` that gave some identity, radio and channel fields
// values of its own making rather than the operator's or a file's (the setup file import's fixed
// settings): a field that was a start-up value stays one with its new value.
void CarryStartUpValues(ModemParmImage& image, const ModemParmImage& before);

// Hook before normalization; leaves the image as it is.
void AdjustParmImage(ModemParmImage& image);

// What every write does to its merged set right before it is programmed: the hook above,
// then DidararIVParms::NormalizeParmImage.
void PrepareParmImageForWrite(ModemParmImage& image);

} // namespace DidararIVSpecial

namespace DidararIVParms {

// The fix-ups of an image about to be programmed: deviation and gain settings scaled by
// bandwidth and model, scrambled flags, turn-on/turn-off and peak-detect time, and the
// splinter-frequency warp corrections. Applying it twice adds the corrections twice.
void NormalizeParmImage(ModemParmImage& image);

// The channel-table bytes of an image for the firmware programming's channel-table job.
// No layout is defined: the buffer comes back as it was passed.
void GetChannelTableBytes(General::ByteBuffer& bytes, const ModemParmImage& image);

} // namespace DidararIVParms
