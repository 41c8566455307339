// Small pieces the calibration windows share: labels built and set from program text, the
// operator's Yes/No questions, the hand-over of a parameter set to the parameter job dialog,
// and the short-ID limits of a numeric field.
#pragma once

#include "link/heldunit.h"
#include "paramui/parmjobs.h"
#include "paramui/parmservices.h"
#include "params/modemparmimage.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class ToolWindow;

class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class TextNum;

namespace CalWindowKit {

// A label named after its control (nullptr: a static caption), with its design caption.
QLabel* MakeLabel(QWidget* parent, const char* objectName, const char* caption);
// Rows of readings: a static caption, the value and its hex form.
struct ValueRow {
    const char* caption;
    QLabel* value;
    QLabel* hex;
};
QGridLayout* MakeValueRows(QWidget* parent, std::initializer_list<ValueRow> rows);
// A label's caption from program text (bytes shown as Latin-1).
void SetLabel(QLabel* label, const std::string& text);
// The label's caption as program text.
std::string LabelText(const QLabel* label);

// Marks the window's default button (Enter) and cancel button (Esc); either may be nullptr.
// The tool window's key rule (foundation/ui/dialogkeys.h) presses them.
void BindDefaultAndCancel(QPushButton* defaultButton, QPushButton* cancelButton);

// A Yes/No question without an icon under the application's title; true for Yes.
bool AskYesNo(const std::string& question);

// The timer switched on unless it is running already (switching a running timer on does
// not restart its interval).
void EnsureRunning(QTimer& timer);

// Hands TransferParms to the parameter job dialog: an open dialog is unloaded first, then it
// starts the job by itself. With allSettings the dialog also resets the unit without asking,
// neither prompts for channels nor checks for unsaved changes, addresses the modem on the
// cable and takes the Zova short ID from UserParms; without it those settings keep the
// values they last had. The job writes only into the unit `expected` names. The job is for
// `requester`; client (may be null) is told how the job ended; while it writes to the unit the
// other windows' words name it jobName (the requester's save). False when the hold of the link
// refused it (nothing was touched).
bool StartParmJob(ParmJobMode job, bool allSettings, const ExpectedUnit& expected, ToolWindow* requester,
                  ProgCompleteSubscriber* client, std::string jobName);

} // namespace CalWindowKit
