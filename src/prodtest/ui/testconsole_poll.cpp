// The diagnostics poll of the test consoles and the handling of its readings: an idle
// console asks the modem on the cable for its status ("DIAG") and for a level in turn, one
// request per tick; the replies fill the level meter and the diagnostics panel.
#include "prodtest/ui/testconsole.h"

#include "diagnostics/diagdecoders.h"
#include "diagnostics/levelconv.h"
#include "diagnostics/replyparsers.h"
#include "foundation/convert.h"
#include "foundation/ui/panel3d.h"
#include "link/rings.h"
#include "prodtest/ui/consolewidgets.h"

#include <QCheckBox>
#include <QLabel>

using namespace TestConsole;
using ConsoleWidgets::SetLabel;

void TestConsoleWindow::DiagnosticsTick()
{
    if (!checkDiagEn->isChecked())
        return;
    if (testState != StateIdle)
        return; // the previous reading or a command step is outstanding

    const bool alternate = checkPeakAndRevPwr->isChecked();
    const char* request = "DIAG";
    std::int32_t step = StateReadStatus;
    if (levelPollNext) {
        if (transmitting) {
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
        SetLabel(labelCurrentLevel, Convert::FormatNumber(dbm, "0 dBm"));
        panelCurrentLevel->SetFloodPercent(Diagnostics::PercentOfInteger(dbm));
        AnswerRssiReading(dbm, entry.data);
        break;
    }
    case StateReadPeak: {
        const float volts = Diagnostics::ParsePeakReply(replyText);
        if (volts == -1.0F) {
            rule.StartTimer();
            return;
        }
        SetLabel(labelCurrentLevel, Convert::FormatNumber(volts, "0.0 V"));
        panelCurrentLevel->SetFloodPercent(Diagnostics::PercentOfSingleB(volts));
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
    panelCurrentLevel->SetFloodPercent(Diagnostics::PercentOfSingle(watts));
    if (checkDbmPwr->isChecked()) {
        const std::int16_t tenths = Convert::CInt(static_cast<double>(watts) * 10.0).value_or(0);
        SetLabel(labelCurrentLevel, Convert::FormatNumber(Diagnostics::WattsToDbm(tenths), "0.0 dBm"));
    } else {
        SetLabel(labelCurrentLevel, Convert::FormatNumber(watts, "0.0 W"));
    }
}

void TestConsoleWindow::ShowDiagnostics(const RemoteStatus& status)
{
    if (!parmsRead)
        return;
    const bool dbm = checkDbmPwr->isChecked();
    SetLabel(labelUnitId, Convert::FormatNumber(status.UnitId, "0"));
    SetLabel(labelRssiLevel, Convert::FormatNumber(status.Rssi, "0 dBm"));
    SetLabel(labelBatteryVoltage, Diagnostics::FormatVoltsB(status.SupplyVolts));
    SetLabel(labelTemperature, Convert::FormatNumber(status.Temperature, "0 C"));
    SetLabel(labelFwdPwr, dbm ? Diagnostics::FormatDbm(status.FwdPower) : Diagnostics::FormatWatts(status.FwdPower));
    SetLabel(labelRevPwr, dbm ? Diagnostics::FormatDbm(status.RevPower) : Diagnostics::FormatWatts(status.RevPower));
    SetLabel(labelAnalog1, Diagnostics::FormatVolts(status.Ext1Volts));
    SetLabel(labelAnalog2, Diagnostics::FormatVolts(status.Ext2Volts));
    SetLabel(labelPreambleGood, std::to_string(status.Good));
    SetLabel(labelPreambleTotal, std::to_string(status.Total));
}
