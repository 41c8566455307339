// The offline diagnostics window's unit list (slot 0 the local modem, one slot per remote of
// the station filter) and the status display of one slot.
#include "diagnostics/ui/formoffline.h"

#include "diagnostics/levelconv.h"
#include "diagnostics/stationfilter.h"
#include "diagnostics/ui/diagwidgets.h"
#include "foundation/convert.h"
#include "foundation/modes.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"
#include "modem/globalx.h"
#include "modem/ui/shortidcombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>

using DiagWidgets::ToQt;

namespace {

// Equals 0x10 | 0x20, the two bits that ShowStatus tests for Ext1 and Ext2, so a slot filled with
// this value has both lines shown as outputs until other flags are stored.
constexpr std::int16_t BothLinesOutputs = 0x30;

void SetText(QLabel* label, const std::string& text)
{
    label->setText(ToQt(text));
}

// Clamps the stored count to 0..kStationFilterEntries, so a loop bounded by it never indexes
// outside Entries, even if the count is negative or too large.
int FilterCount()
{
    return std::clamp<int>(Diagnostics::StationFilter.Count, 0,
                           static_cast<int>(kStationFilterEntries));
}

// Does no range check of its own; i must lie in 0..FilterCount() - 1.
std::int16_t FilterId(int i)
{
    return Diagnostics::StationFilter.Entries[static_cast<std::size_t>(i)].StationId;
}

} // namespace

// Rebuilds the list only when it no longer matches the filter, because a rebuild discards the
// readings of every slot. On a match it returns with selection and unitStatus untouched.
void formOffLine::BuildRemoteList()
{
    const std::int16_t localId = LocalIdValue();
    bool rebuild = false;
    // The local unit is left out of the list, so a new local ID changes which filter entries
    // belong in it.
    if (lastListLocalId != localId) {
        lastListLocalId = localId;
        rebuild = true;
    } else if (comboRemoteIDs->count() == 0) {
        rebuild = true;
    } else {
        // next counts list positions while i counts filter entries; they drift apart once the
        // local ID is skipped. With filter 5, 7, 9 and local ID 7, entry 0 is compared with item 0
        // and entry 2 with item 1.
        int next = 0;
        for (int i = 0; i < FilterCount(); ++i) {
            const std::int16_t id = FilterId(i);
            if (id == localId)
                continue;
            if (next >= comboRemoteIDs->count() || DiagWidgets::ItemData(*comboRemoteIDs, next) != id) {
                rebuild = true;
                break;
            }
            ++next;
        }
    }
    if (!rebuild)
        return;

    // The position is remembered, not the station ID, so after the rebuild it may select a
    // different unit.
    int remembered = comboRemoteIDs->currentIndex();
    BlankStatus();
    comboRemoteIDs->clear();
    const std::int16_t listLocalId = LocalIdValue();
    for (int i = 0; i < FilterCount(); ++i) {
        const std::int16_t id = FilterId(i);
        if (id != listLocalId)
            GlobalX::ValidateShortIdCombo(*comboRemoteIDs, id, false);
    }
    if (remembered < 0)
        remembered = 0;
    // Going from five items to three turns position 4 into 2. An empty list gives -1, which means
    // no selection.
    if (remembered >= comboRemoteIDs->count())
        remembered = comboRemoteIDs->count() - 1;

    // One slot more than the list has items: list index n owns slot n + 1, and slot 0 exists even
    // when the list is empty. This must be done before the selection is set below, since that
    // leads to code that works on the slots.
    unitStatus.assign(static_cast<std::size_t>(comboRemoteIDs->count()) + 1, RemoteStatus{});
    for (RemoteStatus& slot : unitStatus)
        slot.IoFlags = BothLinesOutputs;
    RemoteStatus& local = unitStatus.front();
    // The local modem's parameters are already held in unitParms, so slot 0 starts out as read,
    // with its real line flags in place of the default.
    local.ParmsRead = true;
    local.FeatureG = GlobalX::SupportsFeatureG(unitParms.Identity);
    local.IoFlags = unitParms.Dev0.ExternalIo;
    local.TxTimeout = unitParms.Dev0.TxTimeout;

    // Setting the selection raises the list's click, as the operator's choice would.
    if (comboRemoteIDs->currentIndex() == remembered)
        comboRemoteIDs_Click();
    else
        SetRemoteIndex(remembered);
}

void formOffLine::ShowStatus(std::int16_t slotIndex)
{
    // Nothing is drawn before parameters have been requested, nor for an index that has no slot.
    if (!parmsRequested)
        return;
    const RemoteStatus* slot = Slot(slotIndex);
    if (slot == nullptr)
        return;
    const RemoteStatus s = *slot;
    // Held false while code, not the operator, changes the check boxes, as setChecked emits
    // signals whenever the state changes.
    controlEventsEnabled = false;
    SetText(labelUnitId, Convert::FormatNumber(s.UnitId, "0"));
    // A slot with all eight of these at zero counts as having no reading and is blanked, unit ID
    // included. The external line voltages and TxTimeout are not tested, so a slot holding only
    // those is blanked too.
    const bool anyReading = s.Rssi != 0 || s.SupplyVolts != 0 || s.PeakVolts != 0 ||
                            s.Temperature != 0 || s.FwdPower != 0 || s.RevPower != 0 ||
                            s.Good != 0 || s.Total != 0;
    if (anyReading) {
        const bool dbm = checkDbmPwr->isChecked();
        SetText(labelRssiLevel, Convert::FormatNumber(s.Rssi, "0 dBm"));
        SetText(labelBatteryVoltage, Diagnostics::FormatVoltsB(s.SupplyVolts));
        SetText(labelTemperature, Convert::FormatNumber(s.Temperature, "0 C"));
        SetText(labelFwdPwr, dbm ? Diagnostics::FormatDbm(s.FwdPower) : Diagnostics::FormatWatts(s.FwdPower));
        SetText(labelRevPwr, dbm ? Diagnostics::FormatDbm(s.RevPower) : Diagnostics::FormatWatts(s.RevPower));
        SetText(labelPreambleGood, Convert::CStr(s.Good));
        SetText(labelPreambleTotal, Convert::CStr(s.Total));
        SetText(labelTxTimeout, Convert::FormatNumber(s.TxTimeout, "0 S"));
        // An output line shows its state as text, with the box ticked when the voltage reads as
        // grounded; any other line shows its voltage and has its box cleared and disabled.
        const auto showLine = [](QLabel* label, QCheckBox* check, bool output, std::int16_t volts) {
            if (output) {
                SetText(label, Diagnostics::LineStateText(volts));
                check->setChecked(Diagnostics::IsLineGrounded(volts));
                check->setEnabled(true);
            } else {
                SetText(label, Diagnostics::FormatVolts(volts));
                check->setChecked(false);
                check->setEnabled(false);
            }
        };
        showLine(labelExt1, checkExt1OutputOn, (s.IoFlags & 0x10) != 0, s.Ext1Volts);
        showLine(labelExt2, checkExt2OutputOn, (s.IoFlags & 0x20) != 0, s.Ext2Volts);
        if (OverZova()) {
            SetText(labelCurrentLevel, Convert::FormatNumber(s.Rssi, "0 dBm"));
            panelCurrentLevel->SetFloodPercent(Diagnostics::PercentOfInteger(s.Rssi));
        }
    } else {
        BlankStatus();
    }
    controlEventsEnabled = true;
}

// Resets every slot, the local one included, to defaults and drops all pending requests. The flags
// must be cleared before ShowReadingsOld, because BlankStatus does nothing while pendingGetDiags
// is set in engineer and debug mode.
void formOffLine::ForgetUnits()
{
    for (RemoteStatus& slot : unitStatus) {
        slot = RemoteStatus{};
        slot.IoFlags = BothLinesOutputs;
    }
    pendingExt1 = false;
    pendingExt2 = false;
    pendingGetDiags = false;
    pendingScan = false;
    pendingTxOn = false;
    pendingTxOff = false;
    ShowReadingsOld();
}

// Drops the measured values and unit ID of every slot but keeps what describes the unit's setup,
// so that need not be read again. The zeroed readings make ShowStatus blank the slot until new
// ones arrive.
void formOffLine::ShowReadingsOld()
{
    for (RemoteStatus& slot : unitStatus) {
        RemoteStatus kept;
        kept.ParmsRead = slot.ParmsRead;
        kept.FeatureG = slot.FeatureG;
        kept.IoFlags = slot.IoFlags;
        kept.TxTimeout = slot.TxTimeout;
        slot = kept;
    }
    BlankStatus();
    if (OverZova())
        return; // BlankStatus cleared the level shown over the Zova port
    // The meter keeps its unit ("dBm", "W", "V"); its value and bar are cleared.
    const QString shown = labelCurrentLevel->text();
    // The cut starts at the last space and keeps it: "-97 dBm" gives " dBm" and then "---- dBm".
    // Text without a space becomes just "----".
    const qsizetype space = shown.lastIndexOf(QLatin1Char(' '));
    const QString unit = space >= 0 ? shown.mid(space) : QString();
    labelCurrentLevel->setText(QStringLiteral("----") + unit);
    panelCurrentLevel->SetFloodPercent(0);
}

void formOffLine::BlankStatus()
{
    // In this state the labels, the check boxes and the level meter all keep what they show.
    if (pendingGetDiags && EngineerMode && DebugMode)
        return;
    controlEventsEnabled = false;
    const bool dbm = checkDbmPwr->isChecked();
    SetText(labelUnitId, "----");
    SetText(labelRssiLevel, "---- dBm");
    SetText(labelBatteryVoltage, "---- V");
    SetText(labelTemperature, "---- C");
    SetText(labelFwdPwr, dbm ? "---- dBm" : "---- W");
    SetText(labelRevPwr, dbm ? "---- dBm" : "---- W");
    SetText(labelPreambleGood, "----");
    SetText(labelPreambleTotal, "----");
    SetText(labelTxTimeout, "---- S");
    SetText(labelExt1, "---- V");
    SetText(labelExt2, "---- V");
    checkExt1OutputOn->setChecked(false);
    checkExt1OutputOn->setEnabled(false);
    checkExt2OutputOn->setChecked(false);
    checkExt2OutputOn->setEnabled(false);
    if (OverZova()) {
        SetText(labelCurrentLevel, "---- dBm");
        panelCurrentLevel->SetFloodPercent(Diagnostics::PercentOfInteger(-130));
    }
    // Sets the flag to true rather than restoring its earlier value, so a caller that has lowered
    // it must lower it again before changing more controls. ShowStatus calls this as its last
    // display step.
    controlEventsEnabled = true;
}

void formOffLine::ShowSelectedStatus()
{
    if (!selectionShowEnabled)
        return;
    // Same mapping as in BuildRemoteList: list index 2 reads slot 3, and slot 0 is the local
    // modem.
    const int slot = optionLocal->isChecked() ? 0 : RemoteIndex() + 1;
    ShowStatus(static_cast<std::int16_t>(slot));
}
