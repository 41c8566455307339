// The codec between the modem's numbered device-parameter lists and the device blocks of a
// parameter image: decoding a received list, encoding a full list, encoding only what
// differs from a reference image, and the short list that puts a modem into test mode.
//
// Every list built here ends with the pair (255, 0), except the test-mode list. The gates
// are the feature predicates over the image's own Identity.
#pragma once

#include "modem/records.h"
#include "params/modemparmimage.h"

#include <bitset>
#include <cstdint>

namespace DidararIVParms {

// The pair that ends a device list.
inline constexpr ParmPair EndOfListPair{255, 0};

// Read the device's parameters from list into the image; a parameter missing from the list
// leaves its fields as they are (see the device-0 exceptions in the implementation).
void DecodeDev0Parms(ModemParmImage& image, const ParmList& list);
void DecodeDev1Parms(ModemParmImage& image, const ParmList& list);
void DecodeDev2Parms(ModemParmImage& image, const ParmList& list);

// Erase list and fill it with every parameter of the device the gates allow, in list order,
// then the end pair. Result: the list's upper index (pairs - 1).
std::int16_t EncodeDev0Parms(ParmList& list, const ModemParmImage& image);
std::int16_t EncodeDev1Parms(ParmList& list, const ModemParmImage& image);
std::int16_t EncodeDev2Parms(ParmList& list, const ModemParmImage& image);

// The same with only the parameters whose fields differ between image and reference (values
// coded from image), leaving out the parameters the image marks as unread (its source's read
// did not include them, UnreadValues); a list with nothing changed holds only the end pair
// and gives 0.
std::int16_t EncodeChangedDev0Parms(ParmList& list, const ModemParmImage& image,
                                    const ModemParmImage& reference);
std::int16_t EncodeChangedDev1Parms(ParmList& list, const ModemParmImage& image,
                                    const ModemParmImage& reference);
std::int16_t EncodeChangedDev2Parms(ParmList& list, const ModemParmImage& image,
                                    const ModemParmImage& reference);

// The parameter numbers 0..254 that list does not hold: what a read of that list leaves
// unread.
std::bitset<256> NumbersMissingFrom(const ParmList& list);

// Clears the unread marks of edited for every value the operator changed from before (the
// CWID, the tables, and each device parameter whose coded value differs): an edited value is
// the operator's and is written like any other.
void NoteEditedValues(ModemParmImage& edited, const ModemParmImage& before);

// The list that puts a modem into test mode: unless keep, (19, 0) and (31, 0), with
// SendScrambledFlags and TxTimeout of the image cleared to match. No end pair. Result: the
// list's upper index, -1 for an empty list.
std::int16_t TestModeParms(ParmList& list, ModemParmImage& image, bool keep);

} // namespace DidararIVParms
