// Start-up values: the locale's decimal separator and negative sign.
#include "foundation/general.h"

#include "platform/locale.h"

#include <utility>

namespace General {

namespace {

// Read once at start-up, read-only afterwards (tests replace them through the setters).
std::string& DecimalSeparatorValue()
{
    static std::string value = ".";
    return value;
}

std::string& NegativeSignValue()
{
    static std::string value = "-";
    return value;
}

} // namespace

std::string GetLocaleItem(std::int32_t item)
{
    return GetLocaleString(ProgramLocaleId, item);
}

std::string GetLocaleString(std::int32_t localeId, std::int32_t item)
{
    if (localeId != ProgramLocaleId)
        return {};
    return Platform::GetLocaleItem(item);
}

void InitFoundation()
{
    // Every number the program writes and reads goes through these two strings. A locale that
    // cannot tell them (no single-byte form) falls back to "." and "-": an empty separator
    // would silently turn "12.5" into "125".
    std::string decimalSeparator = GetLocaleItem(LocaleItemDecimalSeparator);
    std::string negativeSign = GetLocaleItem(LocaleItemNegativeSign);
    if (decimalSeparator.empty())
        decimalSeparator = ".";
    if (negativeSign.empty())
        negativeSign = "-";
    SetLocaleSeparators(std::move(decimalSeparator), std::move(negativeSign));
}

const std::string& DecimalSeparator()
{
    return DecimalSeparatorValue();
}

const std::string& NegativeSign()
{
    return NegativeSignValue();
}

void SetLocaleSeparators(std::string decimalSeparator, std::string negativeSign)
{
    DecimalSeparatorValue() = std::move(decimalSeparator);
    NegativeSignValue() = std::move(negativeSign);
}

ScopedLocaleSeparators::ScopedLocaleSeparators(std::string decimalSeparator,
                                               std::string negativeSign)
    : savedDecimal_(DecimalSeparator()), savedNegative_(NegativeSign())
{
    SetLocaleSeparators(std::move(decimalSeparator), std::move(negativeSign));
}

ScopedLocaleSeparators::~ScopedLocaleSeparators()
{
    SetLocaleSeparators(std::move(savedDecimal_), std::move(savedNegative_));
}

} // namespace General
