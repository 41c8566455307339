/*
 * Checks what the rest of General relies on from startup: the bit tables and the separators that
 * InitFoundation takes from the platform's locale. Each locale case installs an override, calls
 * InitFoundation and then reads the separators, in that order, since the override alone does not
 * change them.
 */
#include "foundation/general.h"

#include "platform/locale.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupTables, BitTables)
{
    EXPECT_EQ(General::Pow2L[0], 1);
    EXPECT_EQ(General::Pow2L[7], 128);
    EXPECT_EQ(General::Pow2L[15], 32768);
    EXPECT_EQ(General::BitI[0], 128);
    EXPECT_EQ(General::BitI[7], 1);
    // BitI counts from the highest bit of a byte, Pow2L from the lowest: BitI[2] is 32, which is
    // Pow2L[5].
    for (std::size_t n = 0; n < 8; ++n)
        EXPECT_EQ(General::BitI[n], General::Pow2L[7 - n]);
}

TEST(StartupLocale, InitFoundationReadsTheLocaleSeparators)
{
    // Held for the whole test because InitFoundation replaces the separators that other tests also
    // work with.
    const General::ScopedLocaleSeparators keep(".", "-");
    {
        const Platform::ScopedLocaleOverride locale({",", "-"});
        General::InitFoundation();
        EXPECT_EQ(General::DecimalSeparator(), ",");
        EXPECT_EQ(General::NegativeSign(), "-");
    }
    {
        const Platform::ScopedLocaleOverride locale({".", "-"});
        General::InitFoundation();
        EXPECT_EQ(General::DecimalSeparator(), ".");
    }
    {
        // A locale that cannot tell keeps the numbers readable.
        const Platform::ScopedLocaleOverride locale({"", ""});
        General::InitFoundation();
        EXPECT_EQ(General::DecimalSeparator(), ".");
        EXPECT_EQ(General::NegativeSign(), "-");
    }
}

TEST(StartupLocale, LocaleItems)
{
    const Platform::ScopedLocaleOverride locale({",", "-"});
    EXPECT_EQ(General::GetLocaleItem(General::LocaleItemDecimalSeparator), ",");
    EXPECT_EQ(General::GetLocaleItem(General::LocaleItemNegativeSign), "-");
    // An unknown item gives empty text and no error.
    EXPECT_EQ(General::GetLocaleItem(4242), "");
    EXPECT_EQ(General::GetLocaleString(General::ProgramLocaleId, 14), ",");
    EXPECT_EQ(General::GetLocaleString(0x0407, 14), "");
}

} // namespace
