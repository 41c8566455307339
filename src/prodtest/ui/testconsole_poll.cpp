// The diagnostics poll of the test consoles and the handling of its readings: an idle
// console asks the modem on the cable for its status ("DIAG") and for a level in turn, one
// request per tick; the replies fill the level meter and the diagnostics panel.
#include "prodtest/ui/testconsole.h"

#include "diagnostics/diagdecoders.h"
#include "diagnostics/replyparsers.h"
#include "link/rings.h"
#include "tuning/ui/readingdisplay.h"

#include <QCheckBox>

using namespace TestConsole;

void TestConsoleWindow::DiagnosticsTick()
{
    if (!checkDiagEn->isChecked() || OwnJobWrites())
        return;
    if (testState != StateIdle)
        return; // the previous reading or a command step is outstanding

    const bool alternate = checkPeakAndRevPwr->isChecked();
    const char* request = "DIAG";
    std::int32_t step = StateReadStatus;
    if (levelPollNext) {
        if (ShownKeying()) {
            request = alternate ? "GETRVPOWER" : "GETFWPOWER";
            step = StateReadPower;
        } else {
            request = alternate ? "GETPEAK" : "GETRSSI";
            step = alternate ? StateReadPeak : StateReadRssi;
        }
    }

    if (ControllerMode()) {
        SetDdeSource(request); // the partner console reads its own modem
    } else if (!DdeLinked() || PollsModemWhileLinked()) {
        SendText(request);
        testState = step;
    }
    // A console controlled by a partner sends nothing: the partner asks for readings itself.
    levelPollNext = !levelPollNext;
    rule.StopTimer();
    rule.StartTimer();
    replyText.clear();
}

void TestConsoleWindow::TakeReading(const QspRxEntry& entry)
{
    rule.StopTimer();
    replyText += entry.data;
    switch (testState) {
    case StateReadPower: {
        const float watts = Diagnostics::ParsePowerReply(replyText);
        if (watts == -1.0F) {
            rule.StartTimer();
            return;
        }
        ShowPowerReading(watts);
        AnswerPowerReading(watts, entry.data);
        break;
    }
    case StateReadRssi: {
        const std::int16_t dbm = Diagnostics::ParseRssiReply(replyText);
        if (dbm == 0) {
            rule.StartTimer();
            return;
        }
        ReadingDisplay::ShowRssiReading(labelCurrentLevel, *panelCurrentLevel, dbm);
        AnswerRssiReading(dbm, entry.data);
        break;
    }
    case StateReadPeak: {
        const float volts = Diagnostics::ParsePeakReply(replyText);
        if (volts == -1.0F) {
            rule.StartTimer();
            return;
        }
        ReadingDisplay::ShowPeakReading(labelCurrentLevel, *panelCurrentLevel, volts);
        break;
    }
    case StateReadStatus:
        if (!Diagnostics::ParseRemoteStatusLine(remoteStatus, replyText)) {
            rule.StartTimer();
            return;
        }
        ShowDiagnostics(remoteStatus);
        break;
    default:
        return;
    }
    RunPendingCommand();
}

void TestConsoleWindow::ShowPowerReading(float watts)
{
    ReadingDisplay::ShowPowerReading(*checkDbmPwr, labelCurrentLevel, *panelCurrentLevel, watts);
}

void TestConsoleWindow::ShowDiagnostics(const RemoteStatus& status)
{
    if (!parmsRead)
        return;
    ReadingDisplay::ShowRemoteStatus(*this, status);
}
