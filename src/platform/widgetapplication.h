// The program's application object: Qt's widget application with one hook around the delivery
// of every event. The hook learns which object an event is for before any code of that object
// runs, and may keep a note for as long as the delivery lasts (a box shown meanwhile runs the
// event loop: the events it delivers get notes of their own, nested inside). Around every
// delivery it also notes whether the event is the own code of the innermost modal window of the
// program's own (Platform::ModalWindowCode), and the origin of what the event's handler asks for
// (Platform::OriginNote: the operator's act or the program's own work), which the boxes and reads
// asked for meanwhile go by.
#pragma once

#include <QApplication>

#include <functional>

namespace Platform {

class WidgetApplication final : public QApplication {
public:
    // Delivers the event as Qt would without the hook; the hook calls it once.
    class Delivery {
    public:
        Delivery(WidgetApplication& app, QObject* receiver, QEvent* event)
            : app_(app), receiver_(receiver), event_(event)
        {
        }
        bool operator()() const;
        // The event delivered.
        const QEvent* Event() const { return event_; }

    private:
        WidgetApplication& app_;
        QObject* receiver_;
        QEvent* event_;
    };
    // Called for every event of the application's own thread with its receiver; it must run
    // deliver once and return its result.
    using DeliveryHook = std::function<bool(QObject* receiver, const Delivery& deliver)>;

    WidgetApplication(int& argc, char** argv);
    ~WidgetApplication() override;

    // Sets the hook (an empty function removes it). Without a WidgetApplication (a program
    // that made a plain QApplication) nothing is set: false.
    static bool SetDeliveryHook(DeliveryHook hook);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    bool DeliverPlain(QObject* receiver, QEvent* event);
    DeliveryHook hook_;
};

} // namespace Platform
