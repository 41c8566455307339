// The socket connection dialog's window, shown modally by a link while it connects: its text,
// Escape (without Shift, Ctrl or Alt) and Cancel ending the wait, and its closing itself.
#include "link/classcomm.h"
#include "link/socketdialog.h"
#include "link/ui/formsocketdialog.h"

#include "loopback_stalled.h"
#include "scripted_responder.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Every connection here goes to a port that never completes it, so ConnectTcp stays in the
// dialog's wait until the test acts on the window. The wait at which it acts must equal the job's
// count of waits done.
class SocketDialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComGen::ReleaseCommObjects();
        ComGen::PrimaryComm().InitTcpCtrl(Platform::CreateRealSocketControl());
        // Emptying the presenter hands back the old one, which is kept so that TearDown can
        // restore it after InstallSocketDialog.
        previous_ = SocketDialog::SetPresenter({});
        LinkUi::InstallSocketDialog();
        // The tests act at wait 2, 3 or 4, so a count of 20 would mean that the action did not end
        // the wait.
        SocketDialog::Job().SetWaitLimit(20);
    }
    void TearDown() override
    {
        SocketDialog::SetPresenter(previous_);
        SocketDialog::Job().SetWaitLimit(SocketDialogJob::kWaitLimit);
        // The step set in ConnectWithWindow refers to that call's local variables, so it must not
        // stay in the shared job.
        SocketDialog::Job().SetWaitStep({});
        ComGen::ReleaseCommObjects();
    }

    // Connects to the stalled port with the window up; atWait runs at each wait with the
    // dialog the window shows.
    int ConnectWithWindow(const std::function<void(int, formSocketDialog&)>& atWait)
    {
        int waits = 0;
        SocketDialog::Job().SetWaitStep([&] {
            ++waits;
            // The ASSERT macros in this step leave only the step, not the test: on failure atWait
            // is skipped and the connection goes on waiting.
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* window = dynamic_cast<formSocketDialog*>(dialog);
            ASSERT_NE(window, nullptr);
            atWait(waits, *window);
        });
        // Blocks until the wait ends. The last argument, false, asks for no error box, so a test
        // can expect the responder to have none.
        EXPECT_FALSE(ComGen::PrimaryComm().ConnectTcp("127.0.0.1", stalled_.Port(), 0, true, false));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // it closed itself
        return SocketDialog::Job().WaitsDone();
    }

    LoopbackStalledPort stalled_;
    ScriptedResponder responder_;

private:
    SocketDialog::Presenter previous_;
};

TEST_F(SocketDialogWindowTest, ShowsWhereItConnectsAndEscapeAloneEndsTheWait)
{
    ASSERT_TRUE(stalled_.Ready());
    const int waits = ConnectWithWindow([&](int wait, formSocketDialog& window) {
        if (wait == 1) {
            EXPECT_TRUE(window.isModal());
            EXPECT_TRUE(window.windowTitle().isEmpty());
            EXPECT_EQ(window.labelDialog()->objectName(), "labelDialog");
            EXPECT_EQ(window.labelDialog()->text().toStdString(),
                      "Connecting to Host (Remote)\r\nAddress: 127.0.0.1\r\nPort: " +
                          std::to_string(stalled_.Port()));
            EXPECT_EQ(window.buttonCancel()->text(), "&Cancel");
            EXPECT_TRUE(SocketDialog::Loaded());
            // Each modifier is tried once, to the window or to its button. If one of them ended
            // the wait, the count would be 1 and not 3.
            QTest::keyClick(&window, Qt::Key_Escape, Qt::ShiftModifier);
            QTest::keyClick(window.buttonCancel(), Qt::Key_Escape, Qt::ControlModifier);
            QTest::keyClick(&window, Qt::Key_Escape, Qt::AltModifier);
        }
        if (wait == 3) {
            EXPECT_TRUE(SocketDialog::Loaded()); // held modifiers did nothing
            // Sent to the button, so Escape must work while a child widget receives the key, too.
            QTest::keyClick(window.buttonCancel(), Qt::Key_Escape);
        }
    });
    EXPECT_EQ(waits, 3);
    EXPECT_FALSE(SocketDialog::Loaded());
    EXPECT_TRUE(responder_.Boxes().empty());
}

TEST_F(SocketDialogWindowTest, CancelButtonEndsTheWait)
{
    ASSERT_TRUE(stalled_.Ready());
    const int waits = ConnectWithWindow([](int wait, formSocketDialog& window) {
        // The wait in which the click comes still counts, which gives 2.
        if (wait == 2)
            QTest::mouseClick(window.buttonCancel(), Qt::LeftButton);
    });
    EXPECT_EQ(waits, 2);
}

TEST_F(SocketDialogWindowTest, ClosingTheWindowIsACancel)
{
    ASSERT_TRUE(stalled_.Ready());
    const int waits = ConnectWithWindow([](int wait, formSocketDialog& window) {
        if (wait == 4)
            window.close();
    });
    EXPECT_EQ(waits, 4);
}

TEST_F(SocketDialogWindowTest, SetUpJobsCloseAtOnce)
{
    classComm& link = ComGen::PrimaryComm();
    link.InitUdpCtrl(Platform::CreateRealSocketControl());
    // Set on the control itself, so that it differs from the link's working value and shows
    // whether Show has applied that value.
    link.UdpCtrl()->SetHostName("10.1.2.3"); // the working host is still ""

    // A connection asked of UDP, or an unknown socket type, does nothing but close.
    SocketDialogRequest request;
    request.SocketType = SocketTypeUdp;
    request.MakeConnection = true;
    SocketDialog::Show(request);
    request.SocketType = 5;
    request.MakeConnection = false;
    SocketDialog::Show(request);
    EXPECT_EQ(link.GetUdpHostName(), "10.1.2.3");
    EXPECT_FALSE(SocketDialog::Loaded());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Setting UDP up applies the working values.
    request.SocketType = SocketTypeUdp;
    // MakeConnection is still false from the request above, so only the socket type differs from
    // the one that did nothing.
    SocketDialog::Show(request);
    EXPECT_EQ(link.GetUdpHostName(), "");
}

} // namespace
