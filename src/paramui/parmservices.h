// The call-back interfaces through which the parameter services report to the windows that
// asked them, and the lists of such windows. (What the parameter windows ask of the main
// window is in foundation/ui/mainwindowseam.h.)
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// A window that asks a parameter service for the modem's parameters. The service calls
// UpdateParms once, when it unloads, on every registered window that is still loaded; all
// subscribers of one read get the same two variables, so a change one makes is seen by the
// next. parmsWereFound: TransferParms holds the set just read; typeMismatch: the modem's
// model was refused.
class ParmsSubscriber {
public:
    ParmsSubscriber() = default;
    ParmsSubscriber(const ParmsSubscriber&) = delete;
    ParmsSubscriber& operator=(const ParmsSubscriber&) = delete;
    virtual ~ParmsSubscriber();

    virtual void UpdateParms(bool& parmsWereFound, bool& typeMismatch) = 0;
    // The window's public loaded flag (a window that is not loaded is not called back).
    virtual bool SubscriberLoaded() const { return true; }
    // Gives the window the focus (the last subscriber gets it after the call-backs).
    virtual void SubscriberTakeFocus() {}
    // The window is the main window's active child: the service works for it then as when it
    // is the active child itself, so the operator may watch either window.
    virtual bool SubscriberIsActiveChild() const { return false; }
};

// A window that asks the parameter job dialog to tell it how its job ended.
// programCompleted: the write and the reset were acknowledged, nothing differed, or the
// operator declined the reset.
class ProgCompleteSubscriber {
public:
    ProgCompleteSubscriber() = default;
    ProgCompleteSubscriber(const ProgCompleteSubscriber&) = delete;
    ProgCompleteSubscriber& operator=(const ProgCompleteSubscriber&) = delete;
    virtual ~ProgCompleteSubscriber();

    virtual void ProgrammingComplete(bool& programCompleted) = 0;
    virtual bool SubscriberLoaded() const { return true; }
    virtual void SubscriberTakeFocus() {}
    virtual bool SubscriberIsActiveChild() const { return false; }
};

// An ordered list of subscribed windows (each at most once, by object identity). A window
// that is destroyed leaves every list by itself.
template <class Subscriber>
class ParmSubscriberList {
public:
    ParmSubscriberList() { Lists().push_back(this); }
    ~ParmSubscriberList() { std::erase(Lists(), this); }
    ParmSubscriberList(const ParmSubscriberList&) = delete;
    ParmSubscriberList& operator=(const ParmSubscriberList&) = delete;

    // Appends the window unless it is there; true when the list is not empty afterwards.
    bool Register(Subscriber* window)
    {
        if (window != nullptr && std::find(windows_.begin(), windows_.end(), window) == windows_.end())
            windows_.push_back(window);
        return !windows_.empty();
    }
    // Removes the window; true when it was there.
    bool DeRegister(Subscriber* window)
    {
        const auto it = std::find(windows_.begin(), windows_.end(), window);
        if (it == windows_.end())
            return false;
        windows_.erase(it);
        return true;
    }
    std::int16_t Count() const { return static_cast<std::int16_t>(windows_.size()); }
    std::vector<Subscriber*> Snapshot() const { return windows_; }
    Subscriber* Last() const { return windows_.empty() ? nullptr : windows_.back(); }
    bool Contains(const Subscriber* window) const
    {
        return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
    }
    void Clear() { windows_.clear(); }
    // One of the windows is the main window's active child.
    bool AnyActiveChild() const
    {
        return std::any_of(windows_.begin(), windows_.end(),
                           [](const Subscriber* window) { return window->SubscriberIsActiveChild(); });
    }

    // Windows still held by the list: registered, or called back in a round not yet over.
    bool Holds(const Subscriber* window) const
    {
        return Contains(window) || std::find(calledBack_.begin(), calledBack_.end(), window) != calledBack_.end();
    }

    // One round of call-backs (a service's unload). CallEach calls back, in registration
    // order, every window on the list when the round began that no earlier call-back has
    // taken off it (one that joins meanwhile waits for the next run), taking each
    // off just before its call: a window that registers again from its call-back (it asks
    // for the next run) keeps its new place and is told how that run ends. The windows
    // called back stay held (Holds) until the round ends, so nothing that waits for the list
    // to let a window go drops one whose call-back may still run.
    class Round {
    public:
        explicit Round(ParmSubscriberList& list) : list_(list), windows_(list.Snapshot()) {}
        ~Round()
        {
            for (Subscriber* window : told_)
                if (const auto it = std::find(list_.calledBack_.begin(), list_.calledBack_.end(), window);
                    it != list_.calledBack_.end())
                    list_.calledBack_.erase(it);
        }
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;

        template <class Call>
        void CallEach(Call call)
        {
            for (Subscriber* window : windows_) {
                if (!list_.DeRegister(window))
                    continue; // an earlier call-back took it off the list
                told_.push_back(window);
                list_.calledBack_.push_back(window);
                call(window);
            }
        }
        // The window called back last, while the list still holds it (nullptr otherwise).
        Subscriber* Last() const
        {
            return !told_.empty() && list_.Holds(told_.back()) ? told_.back() : nullptr;
        }

    private:
        ParmSubscriberList& list_;
        const std::vector<Subscriber*> windows_; // the list when the round began
        std::vector<Subscriber*> told_;
    };

    // Removes a window from every list of its kind (a window that is destroyed).
    static void Forget(Subscriber* window)
    {
        for (ParmSubscriberList* list : Lists()) {
            list->DeRegister(window);
            std::erase(list->calledBack_, window);
        }
    }

private:
    static std::vector<ParmSubscriberList*>& Lists()
    {
        static std::vector<ParmSubscriberList*> lists;
        return lists;
    }
    std::vector<Subscriber*> windows_;
    std::vector<Subscriber*> calledBack_;
};
