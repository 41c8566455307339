/*
 * Destroying a subscriber erases its pointer from its kind's lists, called-back entries included.
 */
#include "paramui/parmservices.h"

ParmsSubscriber::~ParmsSubscriber()
{
    ParmSubscriberList<ParmsSubscriber>::Forget(this);
}

ProgCompleteSubscriber::~ProgCompleteSubscriber()
{
    ParmSubscriberList<ProgCompleteSubscriber>::Forget(this);
}
