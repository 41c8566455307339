// The widget dialogs under Qt's offscreen platform: each test answers the modal dialog from
// a zero-time timer that runs inside its event loop.
#include "platform/widgetdialogs.h"

#include "platform/dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

// The dialog of that type open now: the modal one, else one shown without the keys (a box of
// the program's own); nullptr when none is.
template <typename Dialog>
Dialog* OpenDialog()
{
    if (auto* modal = qobject_cast<Dialog*>(QApplication::activeModalWidget()))
        return modal;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog != nullptr && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The dialog is on the screen (the window system has had its say about activation too), with the
// keys where its origin puts them: a box of the program's own leaves them with `front`.
bool ShownAsAsked(const QWidget* dialog, const QWidget& front, bool ownWork)
{
    return dialog != nullptr && dialog->isVisible() && dialog->windowHandle() != nullptr &&
           dialog->windowHandle()->isExposed() &&
           (ownWork ? QApplication::activeWindow() == &front : QApplication::activeWindow() == dialog);
}

// Acts on the dialog of that type once it shows (a box asked for from a timer, as these tests
// ask "from behind", is the program's own and shows without the keys). Should it never show,
// the test fails and whatever dialog is open gets closed, so that a fault cannot hang the run.
template <typename Dialog>
void WhenShown(std::function<void(Dialog*)> act, int attemptsLeft = 100)
{
    QTimer::singleShot(0, [act, attemptsLeft] {
        if (auto* dialog = OpenDialog<Dialog>()) {
            act(dialog);
            return;
        }
        if (attemptsLeft > 0) {
            WhenShown<Dialog>(act, attemptsLeft - 1);
            return;
        }
        ADD_FAILURE() << "the expected dialog did not show";
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget))
                dialog->reject();
    });
}

TEST(WidgetDialogs, MessageBoxShowsTheSetAndReturnsTheButtonClicked)
{
    Platform::WidgetDialogService service;
    WhenShown<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "Com Port Error");
        EXPECT_EQ(box->text(), "Port <b>1</b>\nbusy"); // plain text, CR LF shown as one break
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->buttons().size(), 3);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Retry));
        box->button(QMessageBox::Ignore)->click();
    });
    const MsgResult answer = service.MsgBox(
        {"Port <b>1</b>\r\nbusy", MsgButtons::AbortRetryIgnore, MsgIcon::Exclamation, "Com Port Error", 2});
    EXPECT_EQ(answer, MsgResult::Ignore);

    // Escape on a set with Cancel answers Cancel.
    WhenShown<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->reject();
    });
    EXPECT_EQ(service.MsgBox({"Save?", MsgButtons::YesNoCancel, MsgIcon::Question, "T", 2}), MsgResult::Cancel);
}

// A question asked with a closer: closed by its asker while open it answers its default and
// says it was closed; a box shown while it is open closes it first, so it never stands
// beneath that box.
TEST(WidgetDialogs, QuestionWithACloserClosesUnansweredAndGivesWayToALaterBox)
{
    Platform::WidgetDialogService service;
    Platform::DialogService* const before = Platform::SetDialogService(&service);
    for (const bool byLaterBox : {false, true}) {
        SCOPED_TRACE(byLaterBox ? "a later box" : "its asker");
        Platform::MsgBoxCloser closer;
        QMessageBox* question = nullptr;
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            question = box;
            if (!byLaterBox) {
                closer.Close();
                return;
            }
            WhenShown<QMessageBox>([&](QMessageBox* later) {
                EXPECT_FALSE(question->isVisible()) << "the question stands beneath the later box";
                EXPECT_TRUE(closer.Closed());
                later->button(QMessageBox::Ok)->click();
            });
            EXPECT_EQ(Platform::MsgBox("Complete."), MsgResult::OK);
        });
        EXPECT_EQ(Platform::MsgBox("Stop?", MsgButtons::YesNo, MsgIcon::Question, "T", 2, &closer), MsgResult::No);
        EXPECT_TRUE(closer.Closed());
    }
    Platform::SetDialogService(before);
}

// A box open when a later box is asked for (a job's final box as the job ends behind it, a
// word a read says while a question is open): one box at a time. The later box waits, the
// earlier one stays in front and keeps the operator's key, and the later box shows once the
// earlier one is answered, to be answered by a key of its own.
enum class LaterBoxCase { Notice, FinalBox, AnyBox };

class WidgetDialogsLaterBox : public ::testing::TestWithParam<LaterBoxCase> {};

TEST_P(WidgetDialogsLaterBox, WaitsForTheAnswerOfTheBoxOpen)
{
    const bool notice = GetParam() == LaterBoxCase::Notice;
    const bool finalBox = GetParam() == LaterBoxCase::FinalBox;
    Platform::WidgetDialogService service;
    Platform::DialogService* const before = Platform::SetDialogService(&service);
    constexpr const char* kFinal = "Flash Programming Complete.";
    QMessageBox* earlier = nullptr;
    bool finalShown = false;
    std::optional<MsgResult> finalAnswer;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        earlier = box;
        QTimer::singleShot(0, [&] {
            // Runs while the final box waits: Return meant for the earlier box answers it.
            QTimer::singleShot(0, [&] {
                EXPECT_EQ(QApplication::activeModalWidget(), earlier);
                EXPECT_EQ(Platform::OpenNotices(), notice ? 1 : 0);
                QTest::keyClick(earlier, Qt::Key_Return);
                EXPECT_EQ(Platform::OpenNotices(), 0);
            });
            std::function<void(int)> answerFinal = [&](int attemptsLeft) {
                auto* box = OpenDialog<QMessageBox>();
                if (box == nullptr || box->text() != kFinal) {
                    if (attemptsLeft > 0) {
                        QTimer::singleShot(0, [&answerFinal, attemptsLeft] { answerFinal(attemptsLeft - 1); });
                        return;
                    }
                    ADD_FAILURE() << "the final box did not show";
                    for (QWidget* widget : QApplication::topLevelWidgets())
                        if (auto* dialog = qobject_cast<QDialog*>(widget))
                            dialog->reject();
                    return;
                }
                finalShown = true;
                EXPECT_FALSE(earlier->isVisible()) << "the final box stands over the earlier box";
                QTest::keyClick(box, Qt::Key_Escape);
            };
            QTimer::singleShot(0, [&] { answerFinal(200); });
            finalAnswer = finalBox ? Platform::MsgBoxAfterOpenBoxes(kFinal, MsgButtons::OKCancel)
                                   : Platform::MsgBox(kFinal, MsgButtons::OKCancel);
        });
    });
    if (notice) {
        Platform::MsgBoxNotice("Program Flash is under way.", MsgIcon::Critical);
    } else {
        EXPECT_EQ(Platform::MsgBox("Must close Copy All Parameters before performing this operation.",
                                   MsgButtons::YesNo, MsgIcon::Critical),
                  MsgResult::Yes);
    }
    EXPECT_TRUE(finalShown);
    EXPECT_EQ(finalAnswer, std::optional<MsgResult>(MsgResult::Cancel));
    EXPECT_EQ(Platform::OpenNotices(), 0);
    EXPECT_EQ(Platform::OpenBoxes(), 0);
    Platform::SetDialogService(before);
}

INSTANTIATE_TEST_SUITE_P(EarlierBox, WidgetDialogsLaterBox,
                         ::testing::Values(LaterBoxCase::Notice, LaterBoxCase::FinalBox, LaterBoxCase::AnyBox),
                         [](const auto& info) {
                             switch (info.param) {
                             case LaterBoxCase::Notice:
                                 return std::string("Notice");
                             case LaterBoxCase::FinalBox:
                                 return std::string("FinalBox");
                             case LaterBoxCase::AnyBox:
                                 break;
                             }
                             return std::string("AnyBox");
                         });

// A window of the program's own shown modally (the about box): a box that other code asks for
// while it is open (a job's question, a failed read's error, an input box) waits until the
// operator has closed it, so that the key meant for the window closes the window; then the box
// shows, to be answered by a key of its own.
class WidgetDialogsModalWindow : public ::testing::TestWithParam<bool> {};

TEST_P(WidgetDialogsModalWindow, BoxAskedFromBehindWaitsUntilTheWindowIsClosed)
{
    const bool inputBox = GetParam();
    Platform::WidgetDialogService service;
    Platform::DialogService* const before = Platform::SetDialogService(&service);
    QDialog window;
    auto* ok = new QPushButton("OK", &window);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    std::optional<bool> windowOpenAtBox;
    std::optional<std::string> answer;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            // The operator's Return, meant for the window, goes to whatever is in front.
            EXPECT_EQ(QApplication::activeModalWidget(), &window) << "the box stands over the window";
            const auto answerBox = [&](QWidget* box) {
                windowOpenAtBox = window.isVisible();
                if (auto* input = qobject_cast<QInputDialog*>(box))
                    input->setTextValue("A7");
                QTest::keyClick(box, inputBox ? Qt::Key_Return : Qt::Key_Escape);
            };
            if (inputBox)
                WhenShown<QInputDialog>(answerBox);
            else
                WhenShown<QMessageBox>(answerBox);
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
        });
        // Asked from behind the window (a reply, a timer of another window).
        if (inputBox)
            answer = Platform::InputBox("Serial number");
        else
            answer = Platform::MsgBox("Parameter read failed.", MsgButtons::OKCancel) == MsgResult::Cancel ? "Cancel"
                                                                                                         : "OK";
        if (window.isVisible())
            window.reject();
    });
    EXPECT_EQ(Platform::ExecModalWindow(window), QDialog::Accepted) << "the window's key did not close it";
    EXPECT_EQ(windowOpenAtBox, std::optional<bool>(false));
    EXPECT_EQ(answer, std::optional<std::string>(inputBox ? "A7" : "Cancel")) << "not answered by a key of its own";
    EXPECT_EQ(Platform::OpenBoxes(), 0);
    Platform::SetDialogService(before);
}

INSTANTIATE_TEST_SUITE_P(Boxes, WidgetDialogsModalWindow, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "InputBox" : "MessageBox"); });

// The window's own question shows over it at once. A box asked from behind while that question
// is open waits for its answer (the key meant for it answers it), then shows over the window,
// whose code goes on (and closes it) once that box is answered.
TEST(WidgetDialogs, ModalWindowsOwnQuestionShowsAtOnceAndABoxFromBehindFollowsItsAnswer)
{
    Platform::WidgetDialogService service;
    Platform::DialogService* const before = Platform::SetDialogService(&service);
    QDialog window;
    auto* save = new QPushButton("Save", &window);
    std::vector<std::string> answered;
    QObject::connect(save, &QPushButton::clicked, &window, [&] {
        const MsgResult own = Platform::MsgBox("Exit and save any changes?", MsgButtons::OKCancel);
        answered.push_back("question");
        if (own == MsgResult::OK)
            window.accept();
    });
    QTimer::singleShot(0, [&] {
        WhenShown<QMessageBox>([&](QMessageBox* question) {
            EXPECT_EQ(question->text(), "Exit and save any changes?");
            EXPECT_TRUE(window.isVisible());
            QTimer::singleShot(0, [&, question] {
                QTimer::singleShot(0, [&, question] {
                    EXPECT_EQ(QApplication::activeModalWidget(), question)
                        << "the box from behind stands over the window's question";
                    WhenShown<QMessageBox>([&](QMessageBox* box) {
                        EXPECT_EQ(box->text(), "Parameter read failed.");
                        EXPECT_TRUE(window.isVisible());
                        QTest::keyClick(box, Qt::Key_Return);
                    });
                    QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
                });
                Platform::MsgBox("Parameter read failed.");
                answered.push_back("box from behind");
            });
        });
        QTest::mouseClick(save, Qt::LeftButton);
        if (window.isVisible())
            window.reject();
    });
    EXPECT_EQ(Platform::ExecModalWindow(window), QDialog::Accepted);
    EXPECT_EQ(answered, (std::vector<std::string>{"box from behind", "question"}));
    EXPECT_EQ(Platform::OpenBoxes(), 0);
    Platform::SetDialogService(before);
}

TEST(WidgetDialogs, InputBoxReturnsTextOrNothing)
{
    Platform::WidgetDialogService service;
    WhenShown<QInputDialog>([](QInputDialog* dialog) {
        EXPECT_EQ(dialog->labelText(), "Serial number");
        EXPECT_EQ(dialog->textValue(), "12");
        dialog->setTextValue(QString::fromLatin1("12\xE9"));
        dialog->accept();
    });
    EXPECT_EQ(service.InputBox({"Serial number", "T", "12"}), std::optional<std::string>("12\xE9"));

    WhenShown<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(service.InputBox({"Serial number", "T", "12"}), std::nullopt);
}

TEST(WidgetDialogs, FileDialogTakesTheRequest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    Platform::WidgetDialogService service;

    Platform::FileDialogRequest save;
    save.mode = Platform::FileDialogMode::Save;
    save.title = "Save Parameters";
    save.filter = "Parameter files (*.prm)|*.prm|All (*.*)|*.*";
    save.filterIndex = 2;
    save.initialFolder = folder;
    save.fileName = "unit7";
    save.defaultExtension = "prm";
    WhenShown<QFileDialog>([](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Save Parameters");
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"Parameter files (*.prm)", "All (*)"}));
        EXPECT_EQ(dialog->selectedNameFilter(), "All (*)");
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own override is protected
    });
    EXPECT_EQ(service.FileDialog(save), folder + "/unit7.prm");

    WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(service.FileDialog(save), std::nullopt);
}

TEST(WidgetDialogs, QtNameFilters)
{
    struct Case {
        const char* filter;
        const char* expected;
    };
    const Case cases[] = {
        {"Text (*.txt)|*.txt|All (*.*)|*.*", "Text (*.txt);;All (*)"},
        {"Logs|*.log;*.txt", "Logs (*.log *.txt)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::QtNameFilters(c.filter), c.expected) << c.filter;
}

// A box of the program's own (asked for by a timer, a reply, a line event) is shown over the
// window in front without taking its keys: it is not modal and not the active window, every
// letter and the Return typed go on reaching the field in front, and only a click aimed at the box
// answers it. A box asked for by the operator's own act is modal and takes the keys as before.
class WidgetDialogsOrigin : public ::testing::TestWithParam<Platform::Origin> {};

TEST_P(WidgetDialogsOrigin, ABoxOfTheProgramsOwnLeavesTheKeysToTheWindowInFront)
{
    const bool ownWork = GetParam() == Platform::Origin::OwnWork;
    Platform::WidgetDialogService service;
    Platform::DialogService* const before = Platform::SetDialogService(&service);
    QWidget front;
    auto* field = new QLineEdit(&front);
    int returns = 0;
    QObject::connect(field, &QLineEdit::returnPressed, &front, [&returns] { ++returns; });
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    field->setFocus();

    bool checked = false;
    std::function<void(int)> whenSettled = [&](int attemptsLeft) {
        QMessageBox* box = OpenDialog<QMessageBox>();
        const bool settled = ShownAsAsked(box, front, ownWork);
        if (!settled) {
            if (attemptsLeft > 0) {
                QTimer::singleShot(1, [&whenSettled, attemptsLeft] { whenSettled(attemptsLeft - 1); });
                return;
            }
            ADD_FAILURE() << "the box did not show as expected";
            if (box != nullptr)
                box->reject();
            return;
        }
        checked = true;
        if (!ownWork) {
            EXPECT_EQ(QApplication::activeModalWidget(), box);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the box's default: No
            return;
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_NE(QApplication::activeWindow(), box);
        EXPECT_EQ(QApplication::focusWidget(), field);
        // The operator types on into the window in front, as the desktop delivers his keys.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("BENCH SEVEN"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(field->text(), QStringLiteral("BENCH SEVEN"));
        EXPECT_EQ(returns, 1);
        EXPECT_TRUE(box->isVisible()) << "a key meant for the window in front answered the box";
        // His click on the box is aimed at it: it answers.
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    };
    QTimer::singleShot(0, [&whenSettled] { whenSettled(500); });
    const Platform::OriginNote origin(GetParam());
    const MsgResult answer = Platform::MsgBox("Same Modem?", MsgButtons::YesNo, MsgIcon::Question, "T", 2);
    EXPECT_TRUE(checked);
    EXPECT_EQ(answer, ownWork ? MsgResult::Yes : MsgResult::No);
    EXPECT_EQ(Platform::OpenBoxes(), 0);
    Platform::SetDialogService(before);
}

INSTANTIATE_TEST_SUITE_P(Origins, WidgetDialogsOrigin,
                         ::testing::Values(Platform::Origin::OperatorAct, Platform::Origin::OwnWork),
                         [](const auto& info) {
                             return std::string(info.param == Platform::Origin::OwnWork ? "ProgramsOwn"
                                                                                        : "OperatorsAct");
                         });

// Once the operator has clicked a box of the program's own, it takes his keys as any box: its
// default answers his Return.
TEST(WidgetDialogs, ABoxOfTheProgramsOwnTakesTheKeysOnceClicked)
{
    Platform::WidgetDialogService service;
    Platform::DialogService* const before = Platform::SetDialogService(&service);
    QWidget front;
    auto* field = new QLineEdit(&front);
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    field->setFocus();
    bool clicked = false;
    std::function<void(int)> act = [&](int attemptsLeft) {
        QMessageBox* box = OpenDialog<QMessageBox>();
        const bool ready = box != nullptr && box->windowHandle() != nullptr && box->windowHandle()->isExposed() &&
                           QApplication::activeWindow() == (clicked ? static_cast<QWidget*>(box) : &front);
        if (!ready) {
            if (attemptsLeft > 0) {
                QTimer::singleShot(1, [&act, attemptsLeft] { act(attemptsLeft - 1); });
                return;
            }
            ADD_FAILURE() << (clicked ? "the box clicked did not take the keys" : "the box did not show");
            if (box != nullptr)
                box->reject();
            return;
        }
        if (!clicked) {
            clicked = true;
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, 2)); // on the box, not on a button
            QTimer::singleShot(1, [&act, attemptsLeft] { act(attemptsLeft - 1); });
            return;
        }
        EXPECT_TRUE(box->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    QTimer::singleShot(0, [&act] { act(500); });
    const Platform::OriginNote origin(Platform::Origin::OwnWork);
    EXPECT_EQ(Platform::MsgBox("Same Modem?", MsgButtons::YesNo, MsgIcon::Question, "T", 2), MsgResult::No);
    EXPECT_TRUE(field->text().isEmpty());
    Platform::SetDialogService(before);
}

// The input box and the file dialog follow the same rule. The program's own (asked for by a timer's
// handler, as the application notes a timer's event) stands over the window in front without its
// keys: every letter typed and the Return reach the field in front, the dialog stays open, and only
// a click on its accepting button answers it, with its own text untouched. The operator's own act
// gets a modal dialog that his Return answers.
enum class AskedDialog { Input, File };

struct DialogOriginCase {
    const char* name;
    AskedDialog dialog;
    Platform::Origin origin;
};

void PrintTo(const DialogOriginCase& c, std::ostream* os) { *os << c.name; }

class WidgetDialogsDialogOrigin : public ::testing::TestWithParam<DialogOriginCase> {};

TEST_P(WidgetDialogsDialogOrigin, AnInputBoxOrFileDialogOfTheProgramsOwnLeavesTheKeysToTheWindowInFront)
{
    const DialogOriginCase& c = GetParam();
    const bool ownWork = c.origin == Platform::Origin::OwnWork;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    Platform::WidgetDialogService service;
    Platform::DialogService* const before = Platform::SetDialogService(&service);
    QWidget front;
    auto* field = new QLineEdit(&front);
    int returns = 0;
    QObject::connect(field, &QLineEdit::returnPressed, &front, [&returns] { ++returns; });
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    field->setFocus();

    const auto openDialog = [&c]() -> QDialog* {
        if (c.dialog == AskedDialog::Input)
            return OpenDialog<QInputDialog>();
        return OpenDialog<QFileDialog>();
    };
    bool checked = false;
    std::function<void(int)> whenSettled = [&](int attemptsLeft) {
        QDialog* dialog = openDialog();
        const bool settled = ShownAsAsked(dialog, front, ownWork);
        if (!settled) {
            if (attemptsLeft > 0) {
                QTimer::singleShot(1, [&whenSettled, attemptsLeft] { whenSettled(attemptsLeft - 1); });
                return;
            }
            ADD_FAILURE() << "the dialog did not show as expected";
            if (dialog != nullptr)
                dialog->reject();
            return;
        }
        checked = true;
        if (!ownWork) {
            EXPECT_EQ(QApplication::activeModalWidget(), dialog);
            EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            return;
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_NE(QApplication::activeWindow(), dialog);
        EXPECT_EQ(QApplication::focusWidget(), field);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("BENCH SEVEN"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(field->text(), QStringLiteral("BENCH SEVEN"));
        EXPECT_EQ(returns, 1);
        EXPECT_TRUE(dialog->isVisible()) << "a key meant for the window in front answered the dialog";
        // His click on its accepting button is aimed at it.
        QAbstractButton* accept = nullptr;
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    accept = button;
        if (accept == nullptr) {
            ADD_FAILURE() << "no accepting button";
            dialog->reject();
            return;
        }
        QTest::mouseClick(accept, Qt::LeftButton);
    };

    std::optional<std::string> answer;
    bool answered = false;
    const auto ask = [&] {
        if (c.dialog == AskedDialog::Input) {
            answer = Platform::InputBox("Serial number", "T", "12");
        } else {
            Platform::FileDialogRequest save;
            save.mode = Platform::FileDialogMode::Save;
            save.title = "Save Parameters";
            save.filter = "Parameter files (*.prm)|*.prm";
            save.initialFolder = folder;
            save.fileName = "unit7";
            save.defaultExtension = "prm";
            answer = Platform::FileDialog(save);
        }
        answered = true;
    };
    QTimer::singleShot(0, [&whenSettled] { whenSettled(500); });
    if (ownWork) {
        QTimer::singleShot(0, ask); // a timer's handler: the program's own work
        EXPECT_TRUE(QTest::qWaitFor([&answered] { return answered; }, 20000));
    } else {
        ask();
    }
    EXPECT_TRUE(checked);
    const std::string expected = c.dialog == AskedDialog::Input ? std::string("12") : folder + "/unit7.prm";
    EXPECT_EQ(answer, std::optional<std::string>(expected));
    if (!ownWork) {
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_EQ(returns, 0);
    }
    EXPECT_EQ(Platform::OpenBoxes(), 0);
    Platform::SetDialogService(before);
}

const DialogOriginCase kDialogOriginCases[] = {
    {"InputBoxProgramsOwn", AskedDialog::Input, Platform::Origin::OwnWork},
    {"InputBoxOperatorsAct", AskedDialog::Input, Platform::Origin::OperatorAct},
    {"FileDialogProgramsOwn", AskedDialog::File, Platform::Origin::OwnWork},
    {"FileDialogOperatorsAct", AskedDialog::File, Platform::Origin::OperatorAct},
};

INSTANTIATE_TEST_SUITE_P(Origins, WidgetDialogsDialogOrigin, ::testing::ValuesIn(kDialogOriginCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
