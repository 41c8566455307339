#include "link/linkhold.h"

#include "platform/dialogs.h"

namespace ComGen {

bool JobMayStart(const CommSubscriber& asking, const classComm& link)
{
    const std::string holder = link.ExclusiveJob(&asking);
    if (holder.empty())
        return true;
    Platform::MsgBox("Must close " + holder + " before performing this operation.",
                     Platform::MsgButtons::OK, Platform::MsgIcon::Critical);
    return false;
}

} // namespace ComGen
