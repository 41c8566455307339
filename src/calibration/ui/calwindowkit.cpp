#include "calibration/ui/calwindowkit.h"

#include "foundation/ui/textnum.h"
#include "modem/globalx.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/parmwindows.h"
#include "platform/dialogs.h"

#include <QGridLayout>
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

QGridLayout* MakeValueRows(QWidget* parent, std::initializer_list<ValueRow> rows)
{
    auto* grid = new QGridLayout;
    int row = 0;
    for (const ValueRow& entry : rows) {
        grid->addWidget(MakeLabel(parent, nullptr, entry.caption), row, 0);
        grid->addWidget(entry.value, row, 1);
        grid->addWidget(entry.hex, row, 2);
        ++row;
    }
    return grid;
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
