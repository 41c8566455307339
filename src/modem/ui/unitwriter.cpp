#include "modem/ui/unitwriter.h"

#include "foundation/ui/toolwindow.h"
#include "link/linkhold.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace UnitWriter {

namespace {

// The links a window works over: those whose lists hold it, or the Primary link for a window in
// no list of either (it has not joined yet).
struct Links {
    bool primary = false;
    bool secondary = false;
};

Links LinksOf(const ToolWindow& window)
{
    const CommSubscriber* subscriber = ComGen::SubscriberOf(window);
    Links links;
    if (subscriber != nullptr) {
        links.primary = ComGen::PrimaryComm().Serves(subscriber);
        links.secondary = ComGen::SecondaryComm().Serves(subscriber);
    }
    if (!links.primary && !links.secondary)
        links.primary = true;
    return links;
}

bool ShareALink(const Links& a, const Links& b)
{
    return (a.primary && b.primary) || (a.secondary && b.secondary);
}

// The window whose writing job is under way on the links `on`, other than those left out.
ToolWindow* HolderOn(const Links& on, const ToolWindow* asking, const ToolWindow* served)
{
    for (ToolWindow* window : ToolWindow::AllWindows()) {
        if (window == asking || window == served || !window->loaded || window->UnitWriteJob().empty())
            continue;
        if (ShareALink(on, LinksOf(*window)))
            return window;
    }
    return nullptr;
}

} // namespace

ToolWindow* JobHolder(const ToolWindow* asking, const ToolWindow* served)
{
    // Asked for no window (the main window's own menu): the job would run on the Primary link.
    Links on = asking != nullptr ? LinksOf(*asking) : Links{true, false};
    if (served != nullptr) {
        const Links servedLinks = LinksOf(*served);
        on.primary = on.primary || servedLinks.primary;
        on.secondary = on.secondary || servedLinks.secondary;
    }
    return HolderOn(on, asking, served);
}

std::uint32_t WritesBeforeRead(const ToolWindow* reader, const ToolWindow* served)
{
    const std::uint32_t now = ComGen::PrimaryComm().ParmWritesSent();
    return JobHolder(reader, served) != nullptr ? now - 1 : now;
}

std::string JobOnUnit(const classComm& link)
{
    const bool primary = &link == &ComGen::PrimaryComm();
    const ToolWindow* holder = HolderOn(Links{primary, !primary}, nullptr, nullptr);
    return holder != nullptr ? holder->UnitWriteJob() : std::string();
}

bool JobMayStart(const ToolWindow* asking, const ToolWindow* served, Tell tell)
{
    const ToolWindow* holder = JobHolder(asking, served);
    if (holder == nullptr)
        return true;
    if (tell == Tell::Operator || !ComGen::ActingWindow().ownWork)
        TellRefusal(holder->UnitWriteJob());
    return false;
}

std::string RefusalText(const std::string& job)
{
    return job + " is under way.\r\nWait until it has finished before performing this operation.";
}

void TellRefusal(const std::string& job)
{
    ComGen::TellRefusalOnce(RefusalText(job));
}

void JobEnded()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    QTimer::singleShot(0, app, [] {
        // Each window is asked by a guarded pointer: one window's start may close another.
        std::vector<QPointer<ToolWindow>> windows;
        for (ToolWindow* window : ToolWindow::AllWindows())
            windows.emplace_back(window);
        for (const QPointer<ToolWindow>& window : windows)
            if (window != nullptr && window->loaded)
                window->UnitWriteJobOver();
    });
}

std::string WaitText(const std::string& job)
{
    return " - Waiting for " + job + " to end";
}

} // namespace UnitWriter
