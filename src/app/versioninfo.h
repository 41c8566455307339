// The program's version information: the texts and numbers that the splash screen, the
// about box and the main window's title show. The numbers come from the build (the
// project's version); the texts are fixed here.
#pragma once

#include <string>

namespace VersionInfo {

// The product name (the about box's caption).
inline constexpr const char* ProductName = "DidararIV";
// The file description (the main window's title and the first label of both windows).
inline constexpr const char* FileDescription = "DidararIV Programmer";
inline constexpr const char* LegalCopyright = "Copyright (C) DidararIV programmer developers";
inline constexpr const char* CompanyName = "DidararIV";
// The part number that PartNumberText starts with.
inline constexpr const char* PartNumber = "DIV-PRG-100";

// The numeric file version of this build.
int Major();
int Minor();
int Revision();

// "Revision " & major & "." & minor ("00") & "." & revision ("00"): 5.4.0 gives
// "Revision 5.04.00", 12.10.3 "Revision 12.10.03".
std::string RevisionText(int major, int minor, int revision);
// The same for this build.
std::string RevisionText();

} // namespace VersionInfo
