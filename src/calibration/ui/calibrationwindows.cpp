/*
 * Opens the calibration and production windows and passes the settings file on to each of them for
 * its position. All of it works on the object that GlobalWindow returns for a window type, so a
 * caller never creates or owns a window. The menu windows are simply shown or focused. The three
 * calibrations that take frequency offsets go through Reopened first, and only when it agrees are
 * the new values stored and the window shown.
 */
#include "calibration/ui/calibrationwindows.h"

#include "calibration/ui/formmicroscada.h"
#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formprogrssi.h"
#include "calibration/ui/formprogsn.h"
#include "calibration/ui/formrxgain.h"
#include "calibration/ui/formtempcomp.h"
#include "calibration/ui/formtestleds.h"

namespace CalibrationWindows {

namespace {

// Show is called only on a window that is not loaded, so a second menu click leaves the work in a
// loaded window alone.
template <class Window>
void ShowOrFocus()
{
    Window& window = GlobalWindow<Window>();
    if (window.loaded)
        window.SetFocusToWindow();
    else
        window.Show();
}

// An open window starts over (unloaded first). One that owes a measurement to its unit asks
// first; No (the default) keeps it as it is, brought to the front, and false is returned.
template <class Window>
bool Reopened()
{
    // True means the window is not loaded now, either because it was not before or because it has
    // just been unloaded. Only then may the caller store new values and call Show.
    Window& window = GlobalWindow<Window>();
    if (!window.loaded)
        return true;
    if (!window.AgreesToLoseMeasurement(CalCommandWindow::StartOverQuestion)) {
        // The loaded flag is tested again after the question, so the focus goes only to a window
        // that is still loaded.
        if (window.loaded)
            window.SetFocusToWindow();
        return false;
    }
    window.Unload();
    return true;
}

template <class Window>
void Restore(const std::string& fileName)
{
    // SectionName belongs to the window class, so adding a window here needs that constant and a
    // line in both the restore and the save list below.
    GlobalWindow<Window>().RestoreFormParameters(fileName, Window::SectionName);
}

template <class Window>
void Save(const std::string& fileName)
{
    GlobalWindow<Window>().SaveFormParameters(fileName, Window::SectionName);
}

} // namespace

void OpenProgramSerialNumber() { ShowOrFocus<formProgSN>(); }
void OpenTempComp() { ShowOrFocus<formTempComp>(); }
void OpenTestLeds() { ShowOrFocus<formTestLEDs>(); }
void OpenMicroScada() { ShowOrFocus<formMicroScada>(); }

CalCommandWindow& OpenPowerCalibration(std::int32_t rxFreqOffset, std::int32_t txFreqOffset)
{
    formProgPwr& window = GlobalWindow<formProgPwr>();
    // On a refusal the offsets passed in are dropped, but the caller still gets a reference to the
    // window that stays open.
    if (!Reopened<formProgPwr>())
        return window;
    // The offsets are stored after the unload and before Show, so they are in place when the
    // window comes up.
    window.rxFreqOffset = rxFreqOffset;
    window.txFreqOffset = txFreqOffset;
    window.Show();
    return window;
}

CalCommandWindow& OpenRssiCalibration(std::int32_t rxFreqOffset, std::int32_t txFreqOffset)
{
    formProgRssi& window = GlobalWindow<formProgRssi>();
    if (!Reopened<formProgRssi>())
        return window;
    window.rxFreqOffset = rxFreqOffset;
    window.txFreqOffset = txFreqOffset;
    window.Show();
    return window;
}

CalCommandWindow& OpenRxGainAdjust(std::int32_t rxFreqOffset, std::int32_t txFreqOffset,
                                   float autoRxGainVpp)
{
    formRxGain& window = GlobalWindow<formRxGain>();
    if (!Reopened<formRxGain>())
        return window;
    window.rxFreqOffset = rxFreqOffset;
    window.txFreqOffset = txFreqOffset;
    // The gain target follows the same rule as the offsets: it is stored only for a window that
    // starts over, and before it is shown.
    window.autoRxGainVpp = autoRxGainVpp;
    window.Show();
    return window;
}

void RestoreFormParameters(const std::string& fileName)
{
    Restore<formProgPwr>(fileName);
    Restore<formProgRssi>(fileName);
    Restore<formRxGain>(fileName);
    Restore<formTempComp>(fileName);
    Restore<formProgSN>(fileName);
    Restore<formTestLEDs>(fileName);
    Restore<formMicroScada>(fileName);
}

void SaveFormParameters(const std::string& fileName)
{
    Save<formProgPwr>(fileName);
    Save<formProgRssi>(fileName);
    Save<formRxGain>(fileName);
    Save<formTempComp>(fileName);
    Save<formProgSN>(fileName);
    Save<formTestLEDs>(fileName);
    Save<formMicroScada>(fileName);
}

} // namespace CalibrationWindows
