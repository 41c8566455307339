// Locale, clock and dialog dispatch, and the scripted responder tests rely on.
#include "platform/busypointer.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/locale.h"
#include "scripted_responder.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

TEST(Locale, OverrideAndUnknownItems)
{
    const std::string systemSeparator = Platform::GetLocaleItem(14);
    {
        Platform::ScopedLocaleOverride comma({",", "-"});
        EXPECT_EQ(Platform::GetLocaleItem(Platform::LocaleDecimalSeparator), ",");
        EXPECT_EQ(Platform::GetLocaleItem(Platform::LocaleNegativeSign), "-");
        {
            Platform::ScopedLocaleOverride inner({".", "~"});
            EXPECT_EQ(Platform::GetLocaleItem(81), "~");
        }
        EXPECT_EQ(Platform::GetLocaleItem(14), ",");
    }
    EXPECT_EQ(Platform::GetLocaleItem(14), systemSeparator);
    for (int item : {0, 13, 15, 80, 82, -1})
        EXPECT_EQ(Platform::GetLocaleItem(item), "") << item;
}

TEST(Clock, TestClockWrapsAndRunsItsHookInsideWaits)
{
    Platform::TestClock clock(86399.5);
    Platform::ScopedClock installed(clock);
    EXPECT_DOUBLE_EQ(Platform::SecondsSinceMidnight(), 86399.5);
    clock.Advance(1.0); // past midnight, as the real clock goes
    EXPECT_DOUBLE_EQ(Platform::SecondsSinceMidnight(), 0.5);
    clock.Set(-1.0);
    EXPECT_DOUBLE_EQ(clock.SecondsSinceMidnight(), 86399.0);

    // A wait loop that polls the time and yields, as the program's delays do.
    clock.Set(100.0);
    clock.SetProcessEventsHook([](Platform::TestClock& c) {
        c.Advance(0.25);
        Platform::DoEvents(); // a nested yield does not run the hook again
    });
    const double start = Platform::SecondsSinceMidnight();
    while (Platform::SecondsSinceMidnight() - start < 1.0)
        Platform::DoEvents();
    EXPECT_EQ(clock.ProcessEventsCalls(), 8); // 4 waits, each with one nested yield
}

// The wait that lets the windows repaint, on the test clock: work already posted runs in its
// round, a timer that is due waits until the wait is over, and the clock moves on by the
// seconds waited (none for no number or less than nothing).
TEST(Clock, RepaintingWaitRunsPostedWorkHoldsTimersAndMovesTheTestClock)
{
    Platform::TestClock clock(100.0);
    clock.SetRunQtEvents(true);
    Platform::ScopedClock installed(clock);
    QObject context;
    std::vector<std::string> log;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { log.push_back("timer"); });
    timer.start(0);
    QMetaObject::invokeMethod(&context, [&] { log.push_back("posted"); }, Qt::QueuedConnection);

    Platform::WaitLettingWindowsRepaint(0.2);
    EXPECT_EQ(log, std::vector<std::string>{"posted"});
    EXPECT_DOUBLE_EQ(clock.SecondsSinceMidnight(), 100.2);
    for (const double nothing : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
        Platform::WaitLettingWindowsRepaint(nothing);
    EXPECT_EQ(clock.RepaintCalls(), 4);
    EXPECT_DOUBLE_EQ(clock.RepaintSeconds(), 0.2);

    for (int round = 0; round < 100 && log.size() < 2; ++round)
        QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"posted", "timer"}));
}

// The busy pointer over every window and over one window: scopes nest per place, the service
// that showed it takes it back, and a window that goes first takes its pointer with it.
TEST(BusyPointer, ScopesNestPerPlaceAndAlwaysEnd)
{
    struct Recorder final : Platform::BusyPointerService {
        std::vector<std::string> log;
        void ShowBusyPointer(bool busy) override { log.push_back(busy ? "all busy" : "all normal"); }
        void ShowBusyPointerOver(QObject& window, bool busy) override
        {
            log.push_back(window.objectName().toStdString() + (busy ? " busy" : " normal"));
        }
    } recorder;
    Platform::BusyPointerService* previous = Platform::SetBusyPointerService(&recorder);
    QObject a;
    a.setObjectName("a");
    auto b = std::make_unique<QObject>();
    b->setObjectName("b");
    {
        const Platform::ScopedBusyPointer all;
        const Platform::ScopedBusyPointer overA(a);
        {
            const Platform::ScopedBusyPointer allAgain;
            const Platform::ScopedBusyPointer overAAgain(a);
            const Platform::ScopedBusyPointer overB(*b);
        }
        std::optional<Platform::ScopedBusyPointer> held;
        held.emplace(*b);
        b.reset(); // the window goes while its pointer is shown
        held.reset();
    }
    Platform::SetBusyPointerService(previous);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"all busy", "a busy", "b busy", "b normal",
                                                      "b busy", "a normal", "all normal"}));
}

TEST(Clock, ScopedClockRestoresTheOneBefore)
{
    Platform::TestClock outer(10.0);
    Platform::TestClock inner(20.0);
    {
        Platform::ScopedClock a(outer);
        {
            Platform::ScopedClock b(inner);
            EXPECT_EQ(Platform::SecondsSinceMidnight(), 20.0);
        }
        EXPECT_EQ(Platform::SecondsSinceMidnight(), 10.0);
    }
    EXPECT_EQ(&Platform::CurrentClock(), &Platform::CurrentClock());
    EXPECT_NE(dynamic_cast<Platform::SystemClock*>(&Platform::CurrentClock()), nullptr);
    const double now = Platform::SecondsSinceMidnight();
    EXPECT_GE(now, 0.0);
    EXPECT_LT(now, 86400.0);
}

TEST(Dialogs, DefaultAnswers)
{
    struct Case {
        MsgButtons buttons;
        int defaultButton;
        MsgResult expected;
    };
    const Case cases[] = {
        {MsgButtons::OK, 1, MsgResult::OK},
        {MsgButtons::OKCancel, 2, MsgResult::Cancel},
        {MsgButtons::AbortRetryIgnore, 3, MsgResult::Ignore},
        {MsgButtons::YesNoCancel, 2, MsgResult::No},
        {MsgButtons::YesNo, 1, MsgResult::Yes},
        {MsgButtons::RetryCancel, 1, MsgResult::Retry},
        {MsgButtons::YesNo, 3, MsgResult::Yes}, // beyond the set: the first button
        {MsgButtons::OKCancel, 0, MsgResult::OK},
        {static_cast<MsgButtons>(99), 1, MsgResult::OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::DefaultAnswer(c.buttons, c.defaultButton), c.expected)
            << static_cast<int>(c.buttons) << "/" << c.defaultButton;
}

TEST(Dialogs, WithoutAServiceNothingBlocks)
{
    ASSERT_EQ(Platform::CurrentDialogService(), nullptr);
    EXPECT_EQ(Platform::MsgBox("Port busy", MsgButtons::RetryCancel, MsgIcon::Exclamation, "Com Port Error", 2),
              MsgResult::Cancel);
    EXPECT_EQ(Platform::InputBox("Name?", "", "abc"), "");
    EXPECT_EQ(Platform::FileDialog({}), std::nullopt);
}

TEST(ScriptedResponder, RecordsBoxesAndAnswersFromItsQueues)
{
    ScriptedResponder responder;
    responder.Answer(MsgResult::No);
    responder.AnswerInput(std::nullopt);
    responder.AnswerInput(std::string("typed"));
    responder.AnswerFile(std::string("/tmp/x.txt"));

    EXPECT_EQ(Platform::MsgBox("Save changes?", MsgButtons::YesNoCancel, MsgIcon::Question), MsgResult::No);
    EXPECT_EQ(Platform::MsgBox("Again?", MsgButtons::YesNoCancel, MsgIcon::Question, "T", 3),
              MsgResult::Cancel); // queue empty: the default button
    ASSERT_EQ(responder.Boxes().size(), 2u);
    const auto& first = responder.Boxes()[0];
    EXPECT_EQ(first.text, "Save changes?");
    EXPECT_EQ(first.title, Platform::ApplicationTitle()); // no title: the application's name
    EXPECT_EQ(first.title, "DidararIV Programmer");
    EXPECT_EQ(first.icon, MsgIcon::Question);
    EXPECT_EQ(first.buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(responder.LastBox().title, "T");

    EXPECT_EQ(Platform::InputBox("Serial?", "", "123"), ""); // cancelled
    EXPECT_EQ(Platform::InputBox("Serial?", "", "123"), "typed");
    EXPECT_EQ(Platform::InputBox("Serial?", "", "123"), "123"); // queue empty: Enter
    ASSERT_EQ(responder.Inputs().size(), 3u);
    EXPECT_EQ(responder.Inputs()[0].request.title, "DidararIV Programmer");

    Platform::FileDialogRequest save;
    save.mode = Platform::FileDialogMode::Save;
    save.filter = "Text (*.txt)|*.txt";
    EXPECT_EQ(Platform::FileDialog(save), "/tmp/x.txt");
    EXPECT_EQ(Platform::FileDialog(save), std::nullopt);
    ASSERT_EQ(responder.Files().size(), 2u);
    EXPECT_EQ(responder.Files()[0].request.filter, "Text (*.txt)|*.txt");
    EXPECT_EQ(responder.PendingAnswers(), 0u);
}

// Every kind of box carries the origin of the code that asks for it, whatever the caller put on
// its request: an input box or a file dialog asked for by the program's own work is its own, as
// a message box is; the responder records it.
TEST(Dialogs, EveryKindOfBoxCarriesTheOriginOfTheCodeAskingForIt)
{
    for (const Platform::Origin origin : {Platform::Origin::OperatorAct, Platform::Origin::OwnWork}) {
        ScriptedResponder responder;
        const Platform::OriginNote asking(origin);
        Platform::MsgBox("Same Modem?", MsgButtons::YesNo);
        Platform::InputBox("Serial?");
        Platform::FileDialogRequest save;
        save.origin = origin == Platform::Origin::OwnWork ? Platform::Origin::OperatorAct : Platform::Origin::OwnWork;
        Platform::FileDialog(save);
        ASSERT_EQ(responder.Boxes().size(), 1u);
        ASSERT_EQ(responder.Inputs().size(), 1u);
        ASSERT_EQ(responder.Files().size(), 1u);
        EXPECT_EQ(responder.Boxes()[0].origin, origin);
        EXPECT_EQ(responder.Inputs()[0].request.origin, origin);
        EXPECT_EQ(responder.Files()[0].request.origin, origin);
    }
}

TEST(ScriptedResponder, NestsAndRunsCodeWhileABoxIsOpen)
{
    ScriptedResponder outer;
    {
        ScriptedResponder inner;
        int nested = 0;
        inner.SetWhileOpen([&](const ScriptedResponder::Box& box) {
            if (box.text == "first" && nested++ == 0)
                Platform::MsgBox("behind the box");
        });
        Platform::MsgBox("first");
        ASSERT_EQ(inner.Boxes().size(), 2u);
        EXPECT_EQ(inner.CountBoxesContaining("behind"), 1u);
    }
    Platform::MsgBox("after");
    EXPECT_EQ(outer.Boxes().size(), 1u);
}

// What must not happen beneath a box (the program's end) waits until no box is open: a box
// that a box's own hook opens (one waits for the other) is waited for too, and the waiter runs
// from the event loop once the code beneath the last box has gone on.
TEST(Dialogs, WhatWaitsForNoBoxRunsOnceTheLastBoxHasReturned)
{
    ScriptedResponder responder;
    std::vector<std::string> log;
    Platform::WhenNoBoxOpen([&] { log.push_back("at once"); });
    EXPECT_EQ(log, std::vector<std::string>{"at once"});
    log.clear();

    responder.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.text != "first")
            return;
        Platform::WhenNoBoxOpen([&] { log.push_back("ran"); });
        Platform::MsgBox("second"); // waits for the first, which is answered first
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        log.push_back("beneath");
    });
    Platform::MsgBox("first");
    log.push_back("returned");
    EXPECT_EQ(log, (std::vector<std::string>{"beneath", "returned"}));
    ASSERT_EQ(responder.Boxes().size(), 2u);
    EXPECT_EQ(responder.Boxes()[1].openBeneath, 0u);
    EXPECT_TRUE(responder.Boxes()[0].answeredForLater);
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"beneath", "returned", "ran"}));
    EXPECT_EQ(Platform::OpenBoxes(), 0);
}

TEST(Dialogs, FileFilterParsing)
{
    const auto entries = Platform::ParseFileFilter("Text (*.txt)|*.txt;*.log|All (*.*)|*.*|Dangling");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].description, "Text (*.txt)");
    EXPECT_EQ(entries[0].patterns, (std::vector<std::string>{"*.txt", "*.log"}));
    EXPECT_EQ(entries[1].patterns, (std::vector<std::string>{"*.*"}));
    EXPECT_TRUE(Platform::ParseFileFilter("").empty());
    EXPECT_TRUE(Platform::ParseFileFilter("|").size() == 1u);
}

} // namespace
