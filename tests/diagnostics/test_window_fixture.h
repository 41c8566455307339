// What the diagnostics window tests share: an MDI area hosting the windows, the Primary link
// on a pseudo-terminal with the simulated modem at the far end, scripted message boxes and
// file dialogs, the main window's resend counter, and a quick way to finish the
// read-current-parameters service the windows start.
#pragma once

#include "modem_window_fixture.h"

#include "diagnostics/diagrecords.h"
#include "diagnostics/stationfilter.h"
#include "fake_main_window.h"
#include "paramui/parmservices.h"

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class DiagWindowTest : public ModemWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrepareSettings());
        ResetModes();
        DebugMode = false;
        Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
        Diagnostics::AlarmLimits = Diagnostics::DefaultAlarmLimits();
        TransferParms = ModemParmImage{};
        UserParms = ModemParmImage{};

        ASSERT_NO_FATAL_FAILURE(OpenPrimaryLink());

        ShowMdiArea(1400, 1000);
        DetachServiceTimers();
    }

    void TearDown() override
    {
        CloseWindowsAndLink(ToolWindow::UnloadMode::MdiForm);
        Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
    }

    // Lets bytes in flight arrive; never used to wait for a time-out.
    static bool Until(const std::function<bool()>& done, int maxMs = 3000)
    {
        return PumpEventsUntil(done, maxMs);
    }

    // The local modem's parameters as the service would have read them.
    static ModemParmImage LocalModem(std::int32_t shortId)
    {
        ModemParmImage image;
        image.Identity.shortId = shortId;
        image.Identity.modelWord = "Zoruvur-MX";
        image.Identity.modelCode = 2;
        image.Identity.major = 2;
        image.Identity.minor = 10;
        image.Identity.versionNumber = 210.0;
        image.Dev0.OriginAddress = static_cast<std::int16_t>(shortId);
        image.Dev0.MaxTxRetries = 2;
        image.Dev0.TxTimeout = 45;
        image.Dev0.ExternalIo = 0x10; // line 1 is an output, line 2 an input
        return image;
    }

    // Ends the read-current-parameters service as a successful read does: TransferParms holds
    // the set and the service unloads, calling its subscribers back.
    static void FinishParameterRead(const ModemParmImage& image)
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        ASSERT_TRUE(service.loaded);
        service.timerAutoStart->stop();
        TransferParms = image;
        service.parmsWereFound = true;
        service.Unload();
    }

    // The device-0 list of an image as the simulated modem answers it.
    static std::vector<std::pair<int, int>> Dev0Pairs(const ModemParmImage& image)
    {
        ParmList list;
        DidararIVParms::EncodeDev0Parms(list, image);
        return Pairs(list);
    }

    // The station filter with these stations (no addresses) and entry 0 as the default.
    static void SetStations(const std::vector<std::pair<std::int16_t, std::int64_t>>& stations)
    {
        StationFilterTable& table = Diagnostics::StationFilter;
        Diagnostics::ResetStationFilter(table);
        for (std::size_t i = 0; i < stations.size(); ++i)
            table.Entries[i] = StationFilterEntry{stations[i].first, stations[i].second};
        table.Count = static_cast<std::int16_t>(stations.size());
        table.DefaultIndex = 0;
        table.DefaultEntry = table.Entries[0];
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    FakeMainWindow mainWindow;
};
