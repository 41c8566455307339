#include "platform/locale.h"

#include <QLocale>
#include <QString>

namespace Platform {
namespace {

std::optional<LocaleOverride>& OverrideSlot()
{
    static std::optional<LocaleOverride> slot;
    return slot;
}

// A locale string as single bytes, as an ANSI program receives it: direction marks are
// dropped, the typographic minus becomes '-', and a value with any other character beyond
// Latin-1 cannot be given ("").
std::string ToSingleBytes(const QString& value)
{
    std::string out;
    for (const QChar ch : value) {
        const char16_t u = ch.unicode();
        if (u == 0x200E || u == 0x200F || u == 0x061C)
            continue;
        if (u == 0x2212 || u == 0x2012 || u == 0x2013)
            out += '-';
        else if (u <= 0xFF)
            out += static_cast<char>(static_cast<unsigned char>(u));
        else
            return {};
    }
    return out;
}

} // namespace

std::string GetLocaleItem(int item)
{
    if (item != LocaleDecimalSeparator && item != LocaleNegativeSign)
        return {};
    if (const auto& forced = OverrideSlot())
        return item == LocaleDecimalSeparator ? forced->decimalSeparator : forced->negativeSign;
    const QLocale system = QLocale::system();
    return ToSingleBytes(item == LocaleDecimalSeparator ? system.decimalPoint() : system.negativeSign());
}

void SetLocaleOverride(std::optional<LocaleOverride> value)
{
    OverrideSlot() = std::move(value);
}

ScopedLocaleOverride::ScopedLocaleOverride(LocaleOverride value)
    : previous_(OverrideSlot())
{
    SetLocaleOverride(std::move(value));
}

ScopedLocaleOverride::~ScopedLocaleOverride()
{
    SetLocaleOverride(std::move(previous_));
}

} // namespace Platform
