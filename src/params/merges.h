// Merging a stored parameter set into the set read from a modem before it is copied or
// programmed, with the compatibility checks whose text the job dialog shows, and the move
// of a read set's radio settings and calibration points into a test record.
//
// The destination is the job's image as read from the unit; the source (UserParms or
// TransferParms) is never changed. The unit's firmware version, serial number and list
// counters always stay, and so does every value the source's read did not include (its
// UnreadValues): the comment, the CWID and the tables keep the unit's values, and the source's marks of
// device parameters join the destination's, so that the changed lists leave them out.
#pragma once

#include "params/modemparmimage.h"
#include "radio/radspecs.h"

#include <string>

namespace DidararIVSpecial {

// Copy Parameters: the user's set into a unit, keeping its radio kind outside production.
std::string MergeParmsFromFile(ModemParmImage& dst, const ModemParmImage& src);
// Program Parameters: as above without the identity, short ID or master mode; the channel
// frequencies are crossed when master mode differs; the channels' frequency-warp adjusts
// travel only with freqWarpEnabled (the editor's "Enable Adjust" box, FreqWarpEnabled).
std::string MergeParmsFromFile2(ModemParmImage& dst, const ModemParmImage& src,
                                bool freqWarpEnabled);
// Copy All / Production Parameters: everything but the firmware identity and counters,
// the radio kind, adjusts, channel settings and calibration tables included.
std::string MergeParmsFromFile3(ModemParmImage& dst, const ModemParmImage& src);
// Zova copy and program: as the first with crossed frequencies and the Zova unit's fixed
// settings; programming keeps the unit's comment.
std::string MergeParmsFromFile4(ModemParmImage& dst, const ModemParmImage& src, bool programming);
// The restore after firmware programming: everything the unit reported before the job comes
// back, as with Copy All, and all three device blocks whole (every device parameter, not only
// those a copy carries).
std::string MergeParmsForRestore(ModemParmImage& dst, const ModemParmImage& src);
// The set the restore writes into a unit that holds `unit`: `kept` merged as above, then
// prepared for the write (PrepareParmImageForWrite). What the unit should hold afterwards.
ModemParmImage RestoreWriteImage(const ModemParmImage& unit, const ModemParmImage& kept);

// Production: the radio settings and calibration points of a read set into a test record.
void CopyRadioToTransceiver(RadSpecs& dst, const ModemParmImage& src);

// The two kinds of prompt the job dialog shows for a non-empty compatibility text.
enum class MergePrompt {
    // In production mode the text with "Do you want to Proceed?" (OK goes on); otherwise
    // the text alone, after which the job ends.
    A,
    // The text with "Do you want to Proceed?" in every mode.
    B,
};

// Shows the prompt for a merge's text (titled "Programming Alert!") and tells whether the
// job goes on. An empty text shows nothing and goes on.
bool ConfirmMerge(const std::string& text, MergePrompt kind);

// Copy Parameters: asks before the merged set changes the unit between master and remote.
// True (go on) when master mode is unchanged or the operator answers OK.
bool ConfirmUnitTypeChange(const ModemParmImage& merged, const ModemParmImage& asRead);

} // namespace DidararIVSpecial
