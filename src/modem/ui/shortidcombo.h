// Lists of short IDs kept in combo boxes (diagnostics windows): each entry shows a short ID
// in decimal and carries the same ID as its item data.
#pragma once

#include <cstdint>

class QComboBox;

namespace GlobalX {

// Adds a valid short ID (1 .. 1023, not 255) that the list does not hold yet, then selects
// the entry of that ID (also when it was listed already). Invalid IDs are reported by
// ValidateShortId when showMessage is set. Returns whether an entry was added.
bool AddShortIdToCombo(QComboBox& combo, std::int16_t id, bool showMessage);

// Removes the first entry of that ID; the selection stays at its position, or moves to the
// new last entry when it fell off the end (none when the list is empty). Returns whether an
// entry was removed.
bool RemoveShortIdFromCombo(QComboBox& combo, std::int16_t id);

// The same operations under the names the diagnostics windows use.
inline bool ValidateShortIdCombo(QComboBox& combo, std::int16_t id, bool showMessage)
{
    return AddShortIdToCombo(combo, id, showMessage);
}
inline bool ReadComboNumber(QComboBox& combo, std::int16_t id)
{
    return RemoveShortIdFromCombo(combo, id);
}

} // namespace GlobalX
