// Shared fixture of the radio tests: the built-in deck tables, splinter table and
// restricted band in force, with every process-wide record put back after each test.
#pragma once

#include "foundation/modes.h"
#include "radio/decktables.h"
#include "radio/listcontrol.h"
#include "radio/radspecs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Gives the radio tests a known start and stands in for two user interface controls. SetUp saves
// the process-wide records and then loads the built-in tables; the test may change them freely,
// and TearDown writes the saved copies back. FakeList and FakeCaption keep in memory what the code
// under test writes to a ListControl or CaptionControl, so that a test can read it back.
class RadioModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDefault_ = DefaultRadSpecs;
        savedWorking_ = WorkingRadSpecs;
        savedTest_ = TestRadSpecs;
        savedSplinters_ = SplinterFreqs;
        savedBands_ = RestrictedBands;
        savedPresent_ = DeckTypePresent;
        savedAvailable_ = RangeAvailable;
        savedEngineer_ = EngineerMode;

        // Starting from an empty record keeps values of the earlier working table from showing
        // through where an initialiser writes nothing.
        WorkingRadSpecs = RadSpecs{};
        InfoM610::InitTuneTable(WorkingRadSpecs);
        InfoM620::InitTuneTable(WorkingRadSpecs);
        InfoM690::InitTuneTable(WorkingRadSpecs);
        SplinterFreqs = BuiltInSplinterFreqs();
        RestrictedBands = BuiltInRestrictedBands();
        EngineerMode = false;
    }

    // Google Test also runs this after a failed ASSERT has ended the test body, so a failing test
    // does not pass its changes on to the next one.
    void TearDown() override
    {
        DefaultRadSpecs = savedDefault_;
        WorkingRadSpecs = savedWorking_;
        TestRadSpecs = savedTest_;
        SplinterFreqs = savedSplinters_;
        RestrictedBands = savedBands_;
        DeckTypePresent = savedPresent_;
        RangeAvailable = savedAvailable_;
        EngineerMode = savedEngineer_;
    }

    // Returns a reference into WorkingRadSpecs, so writing through it changes what the encoders
    // and interpolation read. The three indices must lie inside the table, because the pointer is
    // dereferenced directly.
    static RadSpecsPoint& Point(int type, int range, int point)
    {
        return *TunePoint(WorkingRadSpecs, type, range, point);
    }

    // Sets the CN settings of every tune point of (type, range) to cn.
    static void SetAllCn(int type, int range, std::int16_t cn)
    {
        for (int p = 0; p < TunePointCount; ++p) {
            Point(type, range, p).RxCN = cn;
            Point(type, range, p).TxCN = cn;
        }
    }

private:
    RadSpecs savedDefault_, savedWorking_, savedTest_;
    std::vector<SplinterFreqEntry> savedSplinters_;
    std::vector<RestrictedBand> savedBands_;
    std::array<bool, DeckTypeCount> savedPresent_{};
    std::array<std::array<bool, RangeCount>, DeckTypeCount> savedAvailable_{};
    bool savedEngineer_ = false;
};

// A drop-down list in memory.
class FakeList final : public ListControl {
public:
    struct Item {
        std::string text;
        std::int32_t value;
    };
    std::vector<Item> items;
    // Tests may set this directly, which skips the range check of SetSelectedIndex.
    int selected = -1;

    int Count() const override { return static_cast<int>(items.size()); }
    void Clear() override
    {
        items.clear();
        selected = -1;
    }
    // A position below 0 or beyond the end appends. The selected index is not shifted when an item
    // goes in before it.
    void InsertItem(int position, const std::string& text, std::int32_t value) override
    {
        const auto at = position < 0 || position > Count() ? items.end()
                                                           : items.begin() + position;
        items.insert(at, Item{text, value});
    }
    // An index outside the list, such as -1 for no selection, reads as 0.
    std::int32_t ItemValue(int index) const override
    {
        return index >= 0 && index < Count() ? items[static_cast<std::size_t>(index)].value : 0;
    }
    int SelectedIndex() const override { return selected; }
    // An index outside the list is ignored, so -1 does not clear a selection; Clear does that.
    void SetSelectedIndex(int index) override
    {
        if (index >= 0 && index < Count())
            selected = index;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Item& item : items)
            texts.push_back(item.text);
        return texts;
    }
};

class FakeCaption final : public CaptionControl {
public:
    // This starting text remains if SetCaption is never called, which lets a test prove that no
    // caption was set.
    std::string caption = "unchanged";
    void SetCaption(const std::string& text) override { caption = text; }
};
