// The radio specifications file "radspecs.cfg" beside the program: the tune points of every
// deck type and range (receive and transmit frequency, CN, FC 8 and FC 5 settings) laid over
// the built-in ones at start-up and written by the radio specifications editor.
#pragma once

#include "radio/radspecs.h"

#include <string>

namespace DidararIVSpecial {

// The full name of "radspecs.cfg" in the folder the program was started from.
std::string RadSpecsFileName();

// Reads the tune points of fileName into specs.BandTable, each key with the current value as
// its default. False (nothing changed) when the file does not exist.
bool LoadRadSpecsFile(RadSpecs& specs, const std::string& fileName);
// Writes all 720 keys of specs.BandTable to fileName. False after telling the operator when
// the file cannot be written.
bool SaveRadSpecsFile(const std::string& fileName, const RadSpecs& specs);

// The same on WorkingRadSpecs and "radspecs.cfg" beside the program (or the given file).
bool LoadRadSpecs(const std::string& fileName = RadSpecsFileName());
bool SaveRadSpecs(const std::string& fileName = RadSpecsFileName());

} // namespace DidararIVSpecial
