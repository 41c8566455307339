/*
 * Exercises adding short IDs to a combo box and removing them, with the return value, the list and
 * the selection checked after the steps. An add validates the ID before listing it and moves the
 * selection to it; a removal has to leave a valid selection, or -1 once the list is empty.
 */
#include "modem/ui/shortidcombo.h"

#include "scripted_responder.h"

#include <QComboBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList Items(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

TEST(ShortIdCombo, AddsValidNewIdsAndSelectsThem)
{
    ScriptedResponder boxes;
    QComboBox combo;
    EXPECT_TRUE(GlobalX::AddShortIdToCombo(combo, 12, true));
    EXPECT_TRUE(GlobalX::AddShortIdToCombo(combo, 1023, true));
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.itemData(1).toInt(), 1023);

    // Already listed: nothing added, its entry selected.
    EXPECT_FALSE(GlobalX::AddShortIdToCombo(combo, 12, true));
    EXPECT_EQ(combo.currentIndex(), 0);

    EXPECT_FALSE(GlobalX::AddShortIdToCombo(combo, 255, true));
    EXPECT_FALSE(GlobalX::AddShortIdToCombo(combo, 1024, false));
    EXPECT_EQ(Items(combo), (QStringList{"12", "1023"}));
    // Two IDs were refused but one box was shown: 1024 was added with false as the last argument,
    // so its refusal is silent.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "An ID of 255 is an Invalid Short ID!");
}

TEST(ShortIdCombo, RemovingTheSelectedLastEntrySelectsTheNewLast)
{
    QComboBox combo;
    for (std::int16_t id : {3, 4, 5})
        GlobalX::AddShortIdToCombo(combo, id, false);
    ASSERT_EQ(combo.currentIndex(), 2);
    // Created after the adds, which move the selection themselves, so that it records signals from
    // the removal alone.
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);

    // The selected index 2 disappears with this entry, so the selection has to drop to index 1,
    // which holds 4.
    EXPECT_TRUE(GlobalX::RemoveShortIdFromCombo(combo, 5));
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.currentText(), "4");
    EXPECT_FALSE(changed.isEmpty());

    EXPECT_FALSE(GlobalX::RemoveShortIdFromCombo(combo, 9));
    EXPECT_EQ(combo.currentIndex(), 1);

    // A selection that falls off the end moves to the new last entry.
    combo.setCurrentIndex(1);
    EXPECT_TRUE(GlobalX::RemoveShortIdFromCombo(combo, 3));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_TRUE(GlobalX::RemoveShortIdFromCombo(combo, 4));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.count(), 0);
}

} // namespace
