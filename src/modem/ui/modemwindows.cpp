/*
 * Hands one settings file name to the global instance of each modem window, together with that
 * window's own SectionName, which keeps their entries apart in the shared file.
 */
#include "modem/ui/modemwindows.h"

#include "modem/ui/formlistrequest.h"
#include "modem/ui/formmemread.h"
#include "modem/ui/formprogcommentid.h"
#include "modem/ui/formverreqst.h"

namespace ModemWindows {

void RestoreFormParameters(const std::string& fileName)
{
    GlobalWindow<formVerReqst>().RestoreFormParameters(fileName, formVerReqst::SectionName);
    GlobalWindow<formListRequest>().RestoreFormParameters(fileName, formListRequest::SectionName);
    GlobalWindow<formMemRead>().RestoreFormParameters(fileName, formMemRead::SectionName);
    GlobalWindow<formProgCommentID>().RestoreFormParameters(fileName,
                                                            formProgCommentID::SectionName);
}

void SaveFormParameters(const std::string& fileName)
{
    // Keep this list in step with the one in RestoreFormParameters: a window missing from either
    // would have its position read but not written, or the reverse.
    GlobalWindow<formVerReqst>().SaveFormParameters(fileName, formVerReqst::SectionName);
    GlobalWindow<formListRequest>().SaveFormParameters(fileName, formListRequest::SectionName);
    GlobalWindow<formMemRead>().SaveFormParameters(fileName, formMemRead::SectionName);
    GlobalWindow<formProgCommentID>().SaveFormParameters(fileName, formProgCommentID::SectionName);
}

} // namespace ModemWindows
