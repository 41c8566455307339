#include "calibration/ui/calwindowkit.h"

#include "foundation/ui/textnum.h"
#include "modem/globalx.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/parmwindows.h"
#include "platform/dialogs.h"

#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace CalWindowKit {

QLabel* MakeLabel(QWidget* parent, const char* objectName, const char* caption)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    if (objectName != nullptr)
        label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

void SetLabel(QLabel* label, const std::string& text)
{
    if (label != nullptr)
        label->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

std::string LabelText(const QLabel* label)
{
    return label != nullptr ? label->text().toLatin1().toStdString() : std::string();
}

void BindDefaultAndCancel(QWidget& window, QPushButton* defaultButton, QPushButton* cancelButton)
{
    auto bind = [&window](int key, QPushButton* button) {
        auto* shortcut = new QShortcut(QKeySequence(key), &window);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    };
    if (defaultButton != nullptr) {
        defaultButton->setDefault(true);
        bind(Qt::Key_Return, defaultButton);
        bind(Qt::Key_Enter, defaultButton);
    }
    if (cancelButton != nullptr)
        bind(Qt::Key_Escape, cancelButton);
}

bool AskYesNo(const std::string& question)
{
    return Platform::MsgBox(question, Platform::MsgButtons::YesNo) == Platform::MsgResult::Yes;
}

void EnsureRunning(QTimer& timer)
{
    if (!timer.isActive())
        timer.start();
}

void StartParmJob(ParmJobMode job, bool allSettings)
{
    ParmWindows::StartParmJob(job, allSettings, UserParms.Dev0.OriginAddress, nullptr);
}


} // namespace CalWindowKit
