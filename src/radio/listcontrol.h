// The controls the radio routines fill or caption, as small interfaces: the windows adapt
// their own widgets (a drop-down list, a label or option button) to them.
#pragma once

#include <cstdint>
#include <string>

// A drop-down list whose items carry a display text and a 32-bit item value.
class ListControl {
public:
    virtual ~ListControl() = default;
    virtual int Count() const = 0;
    virtual void Clear() = 0;
    // Inserts an item at position (0 = top); a position past the end appends.
    virtual void InsertItem(int position, const std::string& text, std::int32_t value) = 0;
    // The item value at index, 0 for an index outside the list.
    virtual std::int32_t ItemValue(int index) const = 0;
    // The selected index, -1 when nothing is selected.
    virtual int SelectedIndex() const = 0;
    // Selects index; an index outside the list is ignored.
    virtual void SetSelectedIndex(int index) = 0;
};

// Any control with a caption (label, option button, check box).
class CaptionControl {
public:
    virtual ~CaptionControl() = default;
    virtual void SetCaption(const std::string& caption) = 0;
};
