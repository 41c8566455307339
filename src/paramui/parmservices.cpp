#include "paramui/parmservices.h"

#include <utility>

namespace {

MainWindowServices* registeredMainWindow = nullptr;

ParmServices::PeerWindowHooks& Hooks()
{
    static ParmServices::PeerWindowHooks hooks;
    return hooks;
}

void Run(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

} // namespace

namespace ParmServices {

void RegisterMainWindow(MainWindowServices* services)
{
    registeredMainWindow = services;
}

MainWindowServices* RegisteredMainWindow()
{
    return registeredMainWindow;
}

void IncrementTestNumber(bool tmpFlag)
{
    if (registeredMainWindow != nullptr)
        registeredMainWindow->IncrementTestNumber(tmpFlag);
}

void DisplayFilenames()
{
    if (registeredMainWindow != nullptr)
        registeredMainWindow->DisplayFilenames();
}

void SetPeerWindowHooks(PeerWindowHooks hooks)
{
    Hooks() = std::move(hooks);
}

const PeerWindowHooks& PeerHooks()
{
    return Hooks();
}

void CommentIdUpdateChanges() { Run(Hooks().commentIdUpdateChanges); }
void ProdFreqsUpdateChanges() { Run(Hooks().prodFreqsUpdateChanges); }
void ProdFreqsSaveChanges() { Run(Hooks().prodFreqsSaveChanges); }

} // namespace ParmServices

ParmsSubscriber::~ParmsSubscriber()
{
    ParmSubscriberList<ParmsSubscriber>::Forget(this);
}

ProgCompleteSubscriber::~ProgCompleteSubscriber()
{
    ParmSubscriberList<ProgCompleteSubscriber>::Forget(this);
}
