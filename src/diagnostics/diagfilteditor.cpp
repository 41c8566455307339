/*
 * Edits the alarm limits and the station filter in working copies, and publishes them to the
 * process-wide AlarmLimits and StationFilter when CommitIdList or CommitEdits runs. The list
 * decides which station IDs exist while the addresses sit in workingFilter at the same positions,
 * so an operation that removes an item must shift the addresses with it. FillIdList sets up this
 * pairing and CommitIdList writes the IDs back. The settings functions read and write the file
 * through the process-wide values, so edits not yet committed don't reach it.
 */
#include "diagnostics/diagfilteditor.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "modem/globalx.h"
#include "platform/dialogs.h"

#include <algorithm>

namespace Diagnostics {

namespace {

// Signed, because it is compared with list positions, where -1 means none.
constexpr int kEntries = static_cast<int>(kStationFilterEntries);
constexpr std::int16_t kMaxShortId = 1023;

// Does no range check of its own; callers keep k within 0..kEntries - 1.
StationFilterEntry& EntryAt(StationFilterTable& table, int k)
{
    return table.Entries[static_cast<std::size_t>(k)];
}

} // namespace

// ---------------------------------------------------------------------------------------
// StationIdList
// ---------------------------------------------------------------------------------------

bool StationIdList::ValidateShortIdCombo(std::int16_t id, bool showMessage)
{
    // A negative number is no station: the filter table keeps -1 for an empty entry.
    bool added = id >= 0 && GlobalX::ValidateShortId(id, kMaxShortId, showMessage);
    // A repeated ID would break the pairing of one list position with one entry, so it is not
    // appended.
    if (added && Find(id) >= 0)
        added = false;
    if (added)
        items_.push_back(id);
    // Runs for new and for already listed IDs alike: with 5 and 7 listed, passing 5 returns false
    // but selects position 0. A refused ID is not found, and the selection stays.
    if (const int k = Find(id); k >= 0)
        listIndex_ = k;
    return added;
}

bool StationIdList::ReadComboNumber(std::int16_t id)
{
    int selected = listIndex_;
    const int k = Find(id);
    if (k >= 0)
        items_.erase(items_.begin() + k);
    // With 5, 7, 9 listed and position 2 selected, removing 9 leaves two items and selects
    // position 1. Removing the only item turns 0 into -1.
    if (selected >= Count())
        selected = Count() - 1;
    listIndex_ = selected;
    return k >= 0;
}

void StationIdList::Clear()
{
    items_.clear();
    listIndex_ = -1;
}

std::int16_t StationIdList::ItemId(int k) const
{
    if (k < 0 || k >= Count())
        return 0;
    return items_[static_cast<std::size_t>(k)];
}

int StationIdList::Find(std::int16_t id) const
{
    const auto it = std::find(items_.begin(), items_.end(), id);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void StationIdList::SetListIndex(int k)
{
    if (k >= -1 && k < Count())
        listIndex_ = k;
}

// ---------------------------------------------------------------------------------------
// Settings and file
// ---------------------------------------------------------------------------------------

std::string AlarmFilterFileName(const std::string& fileName, const std::string& sectionName)
{
    return General::ReadIni(fileName, sectionName, "Alarm/Filter Filename",
                            General::ExecutableFolder() + "/" + AlarmFilterDefaultFileName);
}

void LoadAlarmFilterSettings(const std::string& fileName, const std::string& sectionName)
{
    ReadAlarmFilterFile(AlarmFilterFileName(fileName, sectionName), AlarmLimits, StationFilter);
}

void DiagFilterEditor::RestoreFormParameters(const std::string& fileName,
                                             const std::string& sectionName)
{
    // The current value doubles as the default, and text that is no 16-bit number leaves it
    // unchanged.
    if (const auto left = Convert::ParseInt16(General::ReadIni(fileName, sectionName, "Left", formLeft)))
        formLeft = *left;
    if (const auto top = Convert::ParseInt16(General::ReadIni(fileName, sectionName, "Top", formTop)))
        formTop = *top;
    filterFileName = AlarmFilterFileName(fileName, sectionName);
    ReadAlarmFilterFile(filterFileName);
}

bool DiagFilterEditor::SaveFormParameters(const std::string& fileName,
                                          const std::string& sectionName)
{
    // Without a shown window there is nothing to save, which counts as success.
    if (!wasLoaded)
        return true;
    bool ok = General::WriteIni(fileName, sectionName, "Left", formLeft);
    // The write stands before "&& ok" so that it is still attempted after an earlier one failed;
    // the same holds for the writes below.
    ok = General::WriteIni(fileName, sectionName, "Top", formTop) && ok;
    ok = General::WriteIni(fileName, sectionName, "Alarm/Filter Filename",
                           std::string_view(filterFileName)) &&
         ok;
    return WriteAlarmFilterFile(filterFileName) && ok;
}

void DiagFilterEditor::ReadAlarmFilterFile(const std::string& fileName)
{
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    Diagnostics::ReadAlarmFilterFile(fileName, AlarmLimits, StationFilter);
}

bool DiagFilterEditor::WriteAlarmFilterFile(const std::string& fileName)
{
    if (Diagnostics::WriteAlarmFilterFile(fileName, AlarmLimits, StationFilter))
        return true;
    Platform::MsgBox("Unable to write the Alarm/Filter File " + fileName + "!",
                     Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
    return false;
}

// ---------------------------------------------------------------------------------------
// Station list
// ---------------------------------------------------------------------------------------

bool DiagFilterEditor::ShowListEntry(int k)
{
    if (k < 0 || k >= kEntries)
        k = 0;
    // The ID comes from the list, since the StationId fields may be out of date until the next
    // commit. Past the listed items the entry itself is shown.
    if (k < comboFilterIDs.Count())
        textFilterID = comboFilterIDs.ItemId(k);
    else
        textFilterID = EntryAt(workingFilter, k).StationId;
    const std::int64_t address = EntryAt(workingFilter, k).IpAddr;
    textZovaAddr = address == -1 ? LoopbackAddressValue : static_cast<double>(address);
    return k == workingFilter.DefaultIndex;
}

void DiagFilterEditor::FillIdList()
{
    // Read before Clear, which resets the selection to -1.
    const int remembered = comboFilterIDs.ListIndex();
    comboFilterIDs.Clear();

    // Keep only the entries the list takes, in order, each with its own address, so that list
    // position k stays entry k of the working copy.
    StationFilterTable kept = workingFilter;
    for (StationFilterEntry& entry : kept.Entries)
        entry = StationFilterEntry{};
    // A default past the entries in use stays where it is; one whose station is dropped
    // falls back to entry 0.
    int defaultIndex = workingFilter.DefaultIndex;
    for (int i = 0; i < kEntries; ++i) {
        const StationFilterEntry& entry = EntryAt(workingFilter, i);
        if (entry.StationId == -1)
            break;
        // With entries 5, 5, 7 and default 2, the second 5 is refused and 7 lands at position 1,
        // so the default becomes 1. Had the default been the second 5, it would become 0.
        const bool listed = comboFilterIDs.ValidateShortIdCombo(entry.StationId, false);
        if (listed)
            EntryAt(kept, comboFilterIDs.Count() - 1) = entry;
        if (i == workingFilter.DefaultIndex)
            defaultIndex = listed ? comboFilterIDs.Count() - 1 : 0;
    }
    kept.Count = static_cast<std::int16_t>(comboFilterIDs.Count());
    workingFilter = kept;
    SetDefaultEntry(workingFilter, defaultIndex);

    // Each accepted ID moved the selection while the list was filled, so the remembered position
    // is put back here. No earlier selection means the first item; an empty list gives -1, and
    // entry 0 is then shown.
    int position = std::max(remembered, 0);
    if (position >= comboFilterIDs.Count())
        position = comboFilterIDs.Count() - 1;
    comboFilterIDs.SetListIndex(position);
    ShowListEntry(std::max(position, 0));
}

void DiagFilterEditor::CommitIdList()
{
    // The list has no upper bound of its own, so the count is capped at what the table can hold.
    const int listed = std::min(comboFilterIDs.Count(), kEntries);
    // Writes the ID alone; the address is already at this position.
    for (int k = 0; k < listed; ++k)
        EntryAt(workingFilter, k).StationId = comboFilterIDs.ItemId(k);
    for (int k = listed; k < kEntries; ++k)
        EntryAt(workingFilter, k) = StationFilterEntry{};
    workingFilter.Count = static_cast<std::int16_t>(listed);
    StationFilter.Count = workingFilter.Count;
    StationFilter.Entries = workingFilter.Entries;
    SetDefaultEntry(StationFilter, workingFilter.DefaultIndex);
}

void DiagFilterEditor::AddIdAndIpToList(std::int32_t tmpId, double tmpIpAddr)
{
    // Tested before narrowing, because an ID that does not fit 16 bits would otherwise end at the
    // silent return below.
    if (tmpId > 32767) {
        // Beyond 16 bits: refused like every ID above 1023.
        Platform::MsgBox("An ID of " + std::to_string(tmpId) + " is too Large of a Short ID!");
        return;
    }
    const auto id = Convert::ToInt16(tmpId);
    if (!id)
        return;
    // The result is ignored because false also means "already listed". Find tells the cases apart:
    // a listed station goes on to get the new address, a refused one gives -1.
    comboFilterIDs.ValidateShortIdCombo(*id, true);
    const int k = comboFilterIDs.Find(*id);
    if (k < 0 || k >= kEntries)
        return; // refused
    const auto address = Convert::ToUInt32(tmpIpAddr);
    // An address that does not fit 32 unsigned bits is stored as -1, which ShowListEntry presents
    // as the loopback address.
    EntryAt(workingFilter, k).IpAddr = address ? static_cast<std::int64_t>(*address) : -1;
    textZovaAddr = tmpIpAddr;
    focusToFilterId = true;
}

bool DiagFilterEditor::DeleteSelectedId()
{
    // Position and default are taken before the removal, since ReadComboNumber may move the
    // selection. IDs are unique in the list, so removing by ID removes exactly item s.
    const int s = comboFilterIDs.ListIndex();
    const int d = workingFilter.DefaultIndex;
    const bool removed = s >= 0 && comboFilterIDs.ReadComboNumber(comboFilterIDs.ItemId(s));
    if (!removed)
        return false;
    // With the default at 3, removing position 1 makes it 2, still the same station; a default
    // before s is not affected.
    if (d >= s)
        SetDefaultEntry(workingFilter, d - 1);
    // Closes the gap in the addresses as the list did for the IDs. Only IpAddr moves, because the
    // commit rewrites StationId from the list.
    for (int k = s; k < kEntries - 1; ++k)
        EntryAt(workingFilter, k).IpAddr = EntryAt(workingFilter, k + 1).IpAddr;
    if (comboFilterIDs.ListIndex() >= 0)
        ShowListEntry(comboFilterIDs.ListIndex());
    return true;
}

// A CommitIdList after this finds no listed station and replaces the zeroed entries with empty
// ones.
void DiagFilterEditor::EraseIdAndIpList()
{
    comboFilterIDs.Clear();
    for (StationFilterEntry& entry : workingFilter.Entries)
        entry = StationFilterEntry{0, 0};
}

// ---------------------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------------------

void DiagFilterEditor::ShowAlarmLimits(const AlarmLimitSet& limits)
{
    limitFields = {limits.LowRssi,     limits.HighRssi,    limits.LowTemperature,
                   limits.HighTemperature, limits.LowBattery, limits.HighBattery,
                   limits.LowFwdPower, limits.HighFwdPower};
}

void DiagFilterEditor::ReadAlarmLimits(AlarmLimitSet& limits) const
{
    // The order must match the one in ShowAlarmLimits, as field and limit are paired by index
    // alone.
    float* fields[] = {&limits.LowRssi,     &limits.HighRssi,    &limits.LowTemperature,
                       &limits.HighTemperature, &limits.LowBattery, &limits.HighBattery,
                       &limits.LowFwdPower, &limits.HighFwdPower};
    for (std::size_t i = 0; i < limitFields.size(); ++i) {
        if (const auto value = Convert::CSng(limitFields[i]))
            *fields[i] = *value;
    }
}

// The limits are clamped in the working copy first, so that AlarmLimits never holds a value
// straight from the fields. The file is not touched; SaveFormParameters writes it.
void DiagFilterEditor::CommitEdits()
{
    CommitIdList();
    ReadAlarmLimits(workingLimits);
    ClampAlarmLimits(workingLimits);
    AlarmLimits = workingLimits;
}

} // namespace Diagnostics
