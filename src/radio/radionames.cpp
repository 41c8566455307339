/*
 * Builds the texts and list contents that present deck types, ranges, frequencies and production
 * files. Both list fillers work alike: they remember the selected item's value, clear the list,
 * insert the available entries in ascending order and reselect by value. They read the
 * availability flags in radspecs.cpp, so a list filled before those flags are set comes out empty.
 * The file names share one builder and differ in the bandwidth character and extension.
 */
#include "radio/radionames.h"

#include "foundation/general.h"
#include "radio/radspecs.h"

#include <cstdlib>
#include <string>

namespace {

// Reselects after a rebuild: the first item whose value is at least previous, else the last.
void SelectAtLeast(ListControl& list, std::int32_t previous)
{
    // Relies on ascending item values. With ranges 3, 4 and 6 listed, a previous 5 selects 6, and
    // a previous 8 selects 6 as the last item.
    const int count = list.Count();
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        if (list.ItemValue(i) >= previous) {
            list.SetSelectedIndex(i);
            return;
        }
    }
    list.SetSelectedIndex(count - 1);
}

} // namespace

namespace RadioGeneral {

void FillRangeCombo(ListControl& list, std::int32_t radioType)
{
    const int selected = list.SelectedIndex();
    const bool hadSelection = selected >= 0;
    // The value has to be read before Clear, because the index may mean another range after the
    // rebuild.
    const std::int32_t previous = hadSelection ? list.ItemValue(selected) : 0;

    list.Clear();
    // Counting down while inserting at the top leaves the list in ascending order, as
    // SelectAtLeast needs.
    for (std::int32_t range = RangeCount - 1; range >= 0; --range) {
        if (IsRangeAvailable(radioType, range))
            list.InsertItem(0, std::to_string(range), range);
    }
    if (hadSelection)
        SelectAtLeast(list, previous);
}

std::string FormatMHz(std::int32_t freq)
{
    const std::int64_t value = freq;
    // Taken in 64 bits because the magnitude of the lowest 32-bit value does not fit in 32 bits.
    const std::int64_t magnitude = std::llabs(value);
    std::string micro = std::to_string(magnitude % 1000000);
    // The remainder has at most six digits, so the pad count cannot go below zero. 450012500
    // leaves 12500, padded to 012500 after the separator.
    micro.insert(0, 6 - micro.size(), '0');
    std::string text;
    // The sign is written separately because the whole part of a value such as -5000 is 0 and
    // would lose it.
    if (value < 0)
        text = General::NegativeSign();
    text += std::to_string(magnitude / 1000000);
    text += General::DecimalSeparator();
    text += micro;
    return text;
}

std::string FormatMHzUnit(std::int32_t freq)
{
    return FormatMHz(freq) + " MHz";
}

} // namespace RadioGeneral

namespace DidararIVSpecial {

void BandName(ListControl& list)
{
    // Indexed by deck type, so the order must follow the DeckType values.
    static const char* const names[DeckTypeCount] = {"UHF", "VHF", "900 MHz"};
    const int selected = list.SelectedIndex();
    const bool hadSelection = selected >= 0;
    const std::int32_t previous = hadSelection ? list.ItemValue(selected) : 0;

    list.Clear();
    for (std::int32_t type = DeckTypeCount - 1; type >= 0; --type) {
        if (IsDeckTypePresent(type))
            list.InsertItem(0, names[type], type);
    }
    if (hadSelection)
        SelectAtLeast(list, previous);
    else if (list.Count() > 0)
        list.SetSelectedIndex(0);
}

std::string RangeName(std::int16_t radioType, std::int16_t radioRange)
{
    switch (radioType) {
    case DeckM610:
        return "M610 Range " + std::to_string(radioRange);
    case DeckM620:
        return "M620 Range " + std::to_string(radioRange);
    case DeckM690:
        return "M690 Range " + std::to_string(radioRange);
    default:
        return "UnKnown";
    }
}

std::string PointName(std::int16_t point)
{
    switch (point) {
    case 0:
        return "Low  ";
    case 1:
        return "Mid  ";
    case 2:
        return "High ";
    default:
        return "UnKnown";
    }
}

namespace {

std::string ProductionFileName(const std::string& folder, std::int32_t radioType,
                               std::int32_t radioRange, const std::string& bandwidthDigit,
                               std::int16_t hiBand, const char* extension)
{
    // No separator is added, so folder must already end in one. An unknown deck type shares the
    // M610 prefix.
    std::string name = folder;
    switch (radioType) {
    case DeckM620:
        name += "P520-";
        break;
    case DeckM690:
        name += "P590-";
        break;
    default:
        name += "P510-";
        break;
    }
    name += std::to_string(radioRange);
    name += bandwidthDigit;
    name += std::to_string(hiBand);
    name += extension;
    return name;
}

} // namespace

std::string TuneDataFileName(const std::string& folder, std::int32_t radioType,
                             std::int32_t radioRange, std::int32_t chanBW,
                             std::int16_t hiBand)
{
    // Bandwidth 2 gives 0, 1 gives 1 and anything else 3. M620, range 6, bandwidth 2 and high band
    // 0 make P520-600.dat.
    const char* digit = chanBW == 2 ? "0" : (chanBW == 1 ? "1" : "3");
    return ProductionFileName(folder, radioType, radioRange, digit, hiBand, ".dat");
}

std::string TestDataFileName(const std::string& folder, std::int32_t radioType,
                             std::int32_t radioRange, std::int32_t /*chanBW*/,
                             std::int16_t hiBand)
{
    // The fixed x gives all bandwidths of a range and high band one test file, such as
    // P520-6x0.tst.
    return ProductionFileName(folder, radioType, radioRange, "x", hiBand, ".tst");
}

} // namespace DidararIVSpecial
