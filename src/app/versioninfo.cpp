/*
 * Supplies the three version numbers of the build, each with a default (1, 0 and 0) for a build
 * that does not define it, and joins them into the revision text.
 */
#include "app/versioninfo.h"

#include "foundation/convert.h"

#ifndef APP_VERSION_MAJOR
// Each number has its own guard, so a build may define just some of them.
#define APP_VERSION_MAJOR 1
#endif
#ifndef APP_VERSION_MINOR
#define APP_VERSION_MINOR 0
#endif
#ifndef APP_VERSION_REVISION
#define APP_VERSION_REVISION 0
#endif

namespace VersionInfo {

int Major()
{
    return APP_VERSION_MAJOR;
}

int Minor()
{
    return APP_VERSION_MINOR;
}

int Revision()
{
    return APP_VERSION_REVISION;
}

std::string RevisionText(int major, int minor, int revision)
{
    return "Revision " + Convert::FormatNumber(major, "0") + "." + Convert::FormatNumber(minor, "00")
           + "." + Convert::FormatNumber(revision, "00");
}

std::string RevisionText()
{
    return RevisionText(Major(), Minor(), Revision());
}

} // namespace VersionInfo
