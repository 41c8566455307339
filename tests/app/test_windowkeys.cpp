// Enter and Escape in the tool windows that have a default or a cancel button, through Qt's
// key path with real focus: Enter presses the button that has the focus, else the default
// button; Escape presses the cancel button.
#include "modem_window_fixture.h"

#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formprogrssi.h"
#include "calibration/ui/formtempcomp.h"
#include "calibration/ui/formtestleds.h"
#include "linktests/ui/formpackettst.h"
#include "linktests/ui/formpingtest.h"
#include "prodtest/ui/formdacvals.h"
#include "prodtest/ui/formprodfreqs.h"
#include "terminal/ui/formportsettings.h"
#include "tuning/ui/formtune.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <map>
#include <string>

namespace {

class WindowKeys : public ModemWindowFixture {
protected:
    void SetUp() override
    {
        // StartWindowsWithTestRadio may fail through a fatal assertion, which only returns from
        // that function. The wrapper ends SetUp as well, so area is not used after a failed start.
        ASSERT_NO_FATAL_FAILURE(StartWindowsWithTestRadio());
        // Qt gives keyboard focus only within the active window. Without this, setFocus would not
        // change QApplication::focusWidget() and the focus assertion in the test would fail.
        QApplication::setActiveWindow(area);
    }
    void TearDown() override { CloseWindowsAndLink(); }

    ScriptedResponder boxes;
};

// Gives every window class a plain function of one signature, so that Row can hold it as a
// pointer. The window is fetched when the row is run, not when the table is built.
template <class Window>
ToolWindow& Open()
{
    return GlobalWindow<Window>();
}

// A control of the window that is not a button and takes the focus (a text box, a list), or
// the window itself when it has none.
QWidget* NonButtonControl(QWidget& window)
{
    // The search goes through all levels of children, and the first match is taken.
    for (QWidget* child : window.findChildren<QWidget*>()) {
        const bool field = qobject_cast<QLineEdit*>(child) != nullptr || qobject_cast<QComboBox*>(child) != nullptr
                           || qobject_cast<QAbstractSpinBox*>(child) != nullptr;
        // isVisible() also needs every ancestor to be shown, so the caller must show the window
        // first. Strong and wheel focus policies include the TabFocus bit and pass; ClickFocus and
        // NoFocus do not.
        if (field && child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus))
            return child;
    }
    return &window;
}

TEST_F(WindowKeys, EnterPressesTheFocusedOrDefaultButtonAndEscapeTheCancelButton)
{
    struct Row {
        const char* window;
        ToolWindow& (*open)();
        const char* defaultButton; // nullptr: the window has none
        const char* cancelButton;
    };
    const Row rows[] = {
        {"port settings", Open<formPortSettings>, "buttonOK", "buttonCancel"},
        {"packet test", Open<formPacketTst>, "buttonStart", "buttonClose"},
        {"ping test", Open<formPingTest>, "buttonStart", "buttonClose"},
        {"tuning", Open<formTune>, "buttonOK", "buttonClose"},
        {"power calibration", Open<formProgPwr>, "buttonOK", "buttonCancel"},
        {"RSSI calibration", Open<formProgRssi>, "buttonOK", "buttonCancel"},
        {"temperature compensation", Open<formTempComp>, "buttonSkip", "buttonCancel"},
        {"LED test", Open<formTestLEDs>, nullptr, "buttonClose"},
        {"DAC values", Open<formDacVals>, "buttonOK", "buttonCancel"},
        {"production parameters", Open<formProdFreqs>, "buttonOK", "buttonCancel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window);
        ToolWindow& window = row.open();
        window.Show();
        ASSERT_TRUE(window.loaded);
        // The buttons count their presses and run nothing else; the window's timers stop.
        for (QTimer* timer : window.findChildren<QTimer*>()) {
            timer->stop();
            // The null receiver and slot cut every connection of timeout, so a timer that is
            // started again later still calls nothing.
            QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
        }
        // A button that was not pressed has no entry, so comparing whole maps catches a wrong
        // button and a double press alike.
        std::map<std::string, int> presses;
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            // With its own handlers gone, a pressed cancel button leaves the window open for the
            // cases that follow.
            QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
            // The lambda refers to presses, which lives for one pass of the loop, so clicks must
            // be over when the pass ends.
            QObject::connect(button, &QPushButton::clicked, button,
                             [&presses, button] { ++presses[button->objectName().toStdString()]; });
        }
        auto* cancel = window.findChild<QPushButton*>(row.cancelButton);
        ASSERT_NE(cancel, nullptr);
        QPushButton* byDefault = row.defaultButton != nullptr ? window.findChild<QPushButton*>(row.defaultButton) : nullptr;
        // Fails only when the row names a default button that the window does not have; a row with
        // nullptr passes.
        ASSERT_EQ(byDefault != nullptr, row.defaultButton != nullptr);
        // A disabled button emits no click, and the Enter case below expects one, whatever state
        // the window gave the button.
        if (byDefault != nullptr)
            byDefault->setEnabled(true);
        QWidget* field = NonButtonControl(window);

        struct KeyCase {
            const char* label;
            QWidget* focus;
            Qt::Key key;
            std::map<std::string, int> expected;
        };
        // Stays empty for a window without a default button: in the LED test, Enter outside a
        // button must press nothing.
        std::map<std::string, int> onDefault;
        if (byDefault != nullptr)
            onDefault[row.defaultButton] = 1;
        // The focused button is the cancel button because it differs from the default in every
        // row, so Enter going to the default instead would show.
        const KeyCase cases[] = {
            {"Enter on the focused cancel button", cancel, Qt::Key_Return, {{row.cancelButton, 1}}},
            {"keypad Enter on the focused cancel button", cancel, Qt::Key_Enter, {{row.cancelButton, 1}}},
            {"Enter without a focused button", field, Qt::Key_Return, onDefault},
            {"Escape", field, Qt::Key_Escape, {{row.cancelButton, 1}}},
        };
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(c.label);
            presses.clear();
            c.focus->setFocus(Qt::OtherFocusReason);
            // If the focus were refused, the key would go to another widget or to none, and the
            // count would prove nothing.
            ASSERT_EQ(QApplication::focusWidget(), c.focus);
            // Qt marks the keypad's Enter with KeypadModifier, so the simulated key carries it
            // too.
            QTest::keyClick(QApplication::focusWidget(), c.key,
                            c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(presses, c.expected);
        }
        if (byDefault != nullptr) {
            SCOPED_TRACE("disabled default button");
            presses.clear();
            // Enter must then press nothing at all, rather than fall through to another button.
            byDefault->setEnabled(false);
            field->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_TRUE(presses.empty());
        }
        // No press has closed the window, since the handlers were cut off, so it is unloaded here
        // before the next row opens its own.
        window.Unload();
    }
}

} // namespace
