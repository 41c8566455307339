/*
 * Keeps a combo box of short IDs free of duplicates and its selection valid, matching entries by
 * number instead of by text.
 */
#include "modem/ui/shortidcombo.h"

#include "foundation/convert.h"
#include "modem/globalx.h"

#include <QComboBox>

namespace GlobalX {

namespace {

// The first entry whose text, read as a number, equals id; -1 when none does.
int FindShortId(const QComboBox& combo, std::int16_t id)
{
    for (int i = 0; i < combo.count(); ++i) {
        const QByteArray text = combo.itemText(i).toLatin1();
        if (Convert::Val(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))) == id)
            return i;
    }
    return -1;
}

} // namespace

bool AddShortIdToCombo(QComboBox& combo, std::int16_t id, bool showMessage)
{
    bool added = ValidateShortId(id, 1023, showMessage);
    if (added && FindShortId(combo, id) >= 0)
        added = false;
    if (added)
        combo.addItem(QString::number(id), QVariant(static_cast<int>(id)));
    // Runs for a refused ID too: adding 12 when 12 is listed returns false but still selects it.
    if (const int index = FindShortId(combo, id); index >= 0)
        combo.setCurrentIndex(index);
    return added;
}

bool RemoveShortIdFromCombo(QComboBox& combo, std::int16_t id)
{
    // Read before the removal, which can itself move the current index.
    int selected = combo.currentIndex();
    const int index = FindShortId(combo, id);
    if (index >= 0)
        combo.removeItem(index);
    // With the last of three entries selected, a removal brings index 2 down to 1; an emptied list
    // gives -1, no selection.
    if (selected >= combo.count())
        selected = combo.count() - 1;
    combo.setCurrentIndex(selected);
    return index >= 0;
}

} // namespace GlobalX
