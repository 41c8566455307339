// Locale information the program reads once at start-up.
#pragma once

#include <optional>
#include <string>

namespace Platform {

// Locale information codes the program asks for.
inline constexpr int LocaleDecimalSeparator = 14;
inline constexpr int LocaleNegativeSign = 81;

// The value of a locale information item for the system locale: item 14 the decimal
// separator, item 81 the negative sign (as Latin-1 bytes); "" for any other item or a value
// that has no single-byte form.
std::string GetLocaleItem(int item);

// Replaces the system locale's values while set (tests); std::nullopt restores the system's.
struct LocaleOverride {
    std::string decimalSeparator;
    std::string negativeSign;
};
void SetLocaleOverride(std::optional<LocaleOverride> value);

// Installs an override for the lifetime of the object and puts the previous one back after.
class ScopedLocaleOverride {
public:
    explicit ScopedLocaleOverride(LocaleOverride value);
    ~ScopedLocaleOverride();
    ScopedLocaleOverride(const ScopedLocaleOverride&) = delete;
    ScopedLocaleOverride& operator=(const ScopedLocaleOverride&) = delete;

private:
    std::optional<LocaleOverride> previous_;
};

} // namespace Platform
