/*
 * Gives the calibration windows thin helpers over Qt and over the parameter job dialog. The label
 * helpers convert between the program's byte strings and Qt text as Latin-1 in both directions, so
 * bytes written with SetLabel come back unchanged from LabelText. The functions keep no state of
 * their own.
 */
#include "calibration/ui/calwindowkit.h"

#include "foundation/ui/dialogkeys.h"
#include "foundation/ui/textnum.h"
#include "modem/globalx.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/parmwindows.h"
#include "platform/dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <utility>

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
    // The grid is created without a parent, so the caller has to put it into a layout or widget,
    // which then owns it.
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
    // The length is passed along with the pointer, so the text does not end at an embedded zero
    // byte.
    if (label != nullptr)
        label->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

std::string LabelText(const QLabel* label)
{
    // A null label reads as empty text, to match SetLabel, which ignores one.
    return label != nullptr ? label->text().toLatin1().toStdString() : std::string();
}

void BindDefaultAndCancel(QPushButton* defaultButton, QPushButton* cancelButton)
{
    if (defaultButton != nullptr)
        defaultButton->setDefault(true);
    if (cancelButton != nullptr)
        DialogKeys::SetCancelButton(*cancelButton);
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

bool StartParmJob(ParmJobMode job, bool allSettings, const ExpectedUnit& expected, ToolWindow* requester,
                  ProgCompleteSubscriber* client, std::string jobName)
{
    // The address is read from UserParms at the moment of the call, so it must be set there before
    // the job is started.
    return ParmWindows::StartParmJob(job, allSettings, UserParms.Dev0.OriginAddress, client, requester, expected,
                                     std::move(jobName));
}


} // namespace CalWindowKit
