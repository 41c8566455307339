/*
 * Keeps one terminal window per kind in a shared table and reaches the two port dialogs through
 * GlobalWindow. The other functions get their terminals from Terminal, which creates a missing
 * one, so they need no null checks. RestoreAll and SaveAll pair the same windows with the same
 * section names, which lets saved parameters find their window again.
 */
#include "terminal/ui/terminalwindows.h"

#include "terminal/ui/formcomstats.h"
#include "terminal/ui/formhextext.h"
#include "terminal/ui/formportsettings.h"

#include <QPointer>

#include <array>

namespace TerminalWindows {

namespace {

// A QPointer turns null when its window is deleted, so the next call to Terminal builds a new
// window instead of returning a dangling reference.
std::array<QPointer<formHexText>, TerminalKindCount>& Terminals()
{
    static std::array<QPointer<formHexText>, TerminalKindCount> terminals;
    return terminals;
}

} // namespace

void CreateTerminals()
{
    for (int kind = 0; kind < TerminalKindCount; ++kind)
        Terminal(static_cast<TerminalKind>(kind));
}

formHexText& Terminal(TerminalKind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    auto& terminals = Terminals();
    // A kind outside the table falls back to slot 0. A negative kind becomes a huge unsigned index
    // and ends there too.
    QPointer<formHexText>& slot = terminals.at(index < terminals.size() ? index : 0);
    if (slot.isNull()) {
        slot = new formHexText();
        // Uses the same fallback as the slot, so the window's type agrees with its place in the
        // table.
        slot->thisFormType = static_cast<std::int32_t>(index < terminals.size() ? index : 0);
        ToolWindows::Adopt(slot.data()); // deleted with the other tool windows
    }
    return *slot;
}

void OpenTerminal(TerminalKind kind)
{
    Terminal(kind).Show();
}

formPortSettings& PortSettings()
{
    return GlobalWindow<formPortSettings>();
}

formComStats& ComStats()
{
    return GlobalWindow<formComStats>();
}

void OpenPortSettings()
{
    PortSettings().Show();
}

void OpenComStats()
{
    ComStats().Show();
}

void RestoreAll(const std::string& fileName)
{
    for (int kind = 0; kind < TerminalKindCount; ++kind) {
        formHexText& terminal = Terminal(static_cast<TerminalKind>(kind));
        // A kind without info has no section name, so its window is created but nothing is
        // restored into it.
        if (const auto info = KindInfo(kind))
            terminal.RestoreFormParameters(fileName, info->section);
    }
    PortSettings().RestoreFormParameters(fileName, PortSettingsSection);
    ComStats().RestoreFormParameters(fileName, ComStatsSection);
}

void SaveAll(const std::string& fileName)
{
    for (int kind = 0; kind < TerminalKindCount; ++kind) {
        formHexText& terminal = Terminal(static_cast<TerminalKind>(kind));
        if (const auto info = KindInfo(kind))
            terminal.SaveFormParameters(fileName, info->section);
    }
    PortSettings().SaveFormParameters(fileName, PortSettingsSection);
    ComStats().SaveFormParameters(fileName, ComStatsSection);
}

void AfterSwap()
{
    formPortSettings& window = PortSettings();
    if (window.loaded)
        window.UpdateChanges();
}

} // namespace TerminalWindows
