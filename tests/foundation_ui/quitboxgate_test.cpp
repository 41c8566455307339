// The quit's box and a question about a unit raised behind it, through the real widget dialogs
// under Qt's offscreen platform: the question waits until the operator has answered the quit's
// box (which keeps the key meanwhile); Yes (the quit goes on) leaves it unasked, No shows it
// then, over nothing.
#include "foundation/ui/quitboxgate.h"

#include "platform/dialogs.h"
#include "platform/widgetdialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

constexpr const char* kQuitText = "Quit now? The Modems may still be transmitting!";
constexpr const char* kQuestion = "Modem on the cable: Serial Number 0\r\nIs it the same Modem?";

// Acts on the message box that shows `text` once it is shown: the modal widget in front, or a box
// of the program's own (asked from a timer, as the question "from behind" is), shown without the
// keys; should it never show, the test fails and every dialog open is closed, so that a fault
// cannot hang.
void WhenBoxShows(const QString& text, std::function<void(QMessageBox*)> act, int attemptsLeft = 200)
{
    QTimer::singleShot(0, [text, act, attemptsLeft] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->text() != text) {
            box = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<QMessageBox*>(widget);
                    shown != nullptr && shown->isVisible() && shown->text() == text)
                    box = shown;
        }
        if (box != nullptr) {
            act(box);
            return;
        }
        if (attemptsLeft > 0) {
            WhenBoxShows(text, act, attemptsLeft - 1);
            return;
        }
        ADD_FAILURE() << "the box did not show: " << text.toStdString();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget))
                dialog->reject();
    });
}

class QuitBoxGateWidgets : public ::testing::TestWithParam<bool> {};

TEST_P(QuitBoxGateWidgets, AQuestionRaisedBehindTheQuitsBoxWaitsForItsAnswer)
{
    const bool goOn = GetParam();
    Platform::WidgetDialogService service;
    Platform::DialogService* const before = Platform::SetDialogService(&service);
    const QString quitText = QString::fromLatin1(kQuitText);
    const QString questionText = QString::fromLatin1(kQuestion).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox* quitBox = nullptr;
    bool questionShown = false;
    std::optional<bool> same;
    WhenBoxShows(quitText, [&](QMessageBox* box) {
        quitBox = box;
        EXPECT_TRUE(QuitBoxGate::Open());
        // A read behind the box ends and asks about its unit.
        QTimer::singleShot(0, [&] {
            // Runs while the question waits: the quit's box alone is shown and has the key.
            QTimer::singleShot(0, [&] {
                EXPECT_EQ(QApplication::activeModalWidget(), quitBox);
                EXPECT_EQ(Platform::OpenBoxes(), 1);
                if (goOn)
                    quitBox->button(QMessageBox::Yes)->click();
                else
                    QTest::keyClick(quitBox, Qt::Key_Return); // No, the default
                EXPECT_FALSE(QuitBoxGate::Open());
            });
            if (!goOn) {
                WhenBoxShows(questionText, [&](QMessageBox* question) {
                    questionShown = true;
                    EXPECT_FALSE(quitBox->isVisible()) << "the question stands over the quit's box";
                    EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::No));
                    question->button(QMessageBox::Yes)->click();
                });
            }
            same = General::AskSameUnit(kQuestion);
        });
    });
    const MsgResult answer = QuitBoxGate::Ask(kQuitText, MsgButtons::YesNo, MsgIcon::Exclamation, "Modem Transmitting",
                                              2, MsgResult::Yes);
    EXPECT_EQ(answer, goOn ? MsgResult::Yes : MsgResult::No);
    ASSERT_TRUE(same.has_value());
    // Yes: the program ends, the question is not asked (No). No: asked, and answered Yes.
    EXPECT_EQ(*same, !goOn);
    EXPECT_EQ(questionShown, !goOn);
    EXPECT_FALSE(QuitBoxGate::Open());
    EXPECT_EQ(Platform::OpenBoxes(), 0);

    // With the quit's box answered, a question is asked at once.
    bool askedAtOnce = false;
    WhenBoxShows(questionText, [&](QMessageBox* question) {
        askedAtOnce = true;
        QTest::keyClick(question, Qt::Key_Return);
    });
    EXPECT_FALSE(General::AskSameUnit(kQuestion));
    EXPECT_TRUE(askedAtOnce);
    Platform::SetDialogService(before);
}

INSTANTIATE_TEST_SUITE_P(Answers, QuitBoxGateWidgets, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "QuitGoesOn" : "ProgramStays"); });

} // namespace
