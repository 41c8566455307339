// Everything a tool window may ask of the main window, in one place: the status bar's panels,
// the Save Data File As command, the parameter read and parameter job services, the
// terminals, the windows that keep their own copy of a parameter set, and the windows one
// window opens for another.
//
// MDIMain implements it and installs itself when it is created; tests install one fake. With
// none installed, Current() is this class itself: each call does nothing, and the parameter
// services decline (return false), so the window does what it does alone.
#pragma once

#include "link/expectedunit.h"

#include <cstdint>
#include <functional>
#include <string>

class ToolWindow;

class MainWindowSeam {
public:
    // When a parameter request starts: at once, or from the event loop after the present event
    // has finished and only while the requester is still loaded (for a window that asks from
    // inside a service's call-back, or that sets itself up to wait only after asking).
    enum class Start { Now, AfterEvent };

    // Told once how a read ended, while the requester is loaded. Every requester of one read
    // gets the same two variables, so a change one makes is seen by the next.
    // parmsWereFound: TransferParms holds the set just read; typeMismatch: the modem's model
    // was refused.
    using ParmsReadDone = std::function<void(bool& parmsWereFound, bool& typeMismatch)>;
    // Told once how a parameter job ended, while the requester is loaded. programCompleted:
    // the write and the reset were acknowledged, nothing differed, or the operator declined
    // the reset.
    using ParmJobDone = std::function<void(bool& programCompleted)>;

    MainWindowSeam() = default;
    MainWindowSeam(const MainWindowSeam&) = delete;
    MainWindowSeam& operator=(const MainWindowSeam&) = delete;
    virtual ~MainWindowSeam() = default;

    // The installed main window, or this class's do-nothing defaults when none is.
    static MainWindowSeam& Current();
    // Installs seam (nullptr: none) and returns the one it replaces. The caller keeps
    // ownership and installs nullptr (or the one replaced) before seam goes.
    static MainWindowSeam* Install(MainWindowSeam* seam);

    // Runs request at once, or (AfterEvent) from the event loop once the present event has
    // finished, and then only while requester exists and is still in the load that asked.
    static void StartRequest(Start start, ToolWindow& requester, std::function<void()> request);

    // ---- Status bar ----------------------------------------------------------------------
    // Test-number panel: true counts a resent command up, false empties it.
    virtual void IncrementTestNumber(bool /*tmpFlag*/) {}
    // Port panel: the kind and port number of both links (after the port settings change).
    virtual void DisplayComPorts() {}
    // File-name panel: the data file name (and the test file name in production mode).
    virtual void DisplayFilenames() {}

    // ---- File menu -----------------------------------------------------------------------
    // "Save Data File As": lets the operator save UserParms as a parameter data file.
    virtual void SaveFileAs() {}
    // Leaving the program, asked again by a window that kept it open until its job had ended:
    // the main window closes as when the operator closes it (its own questions included).
    virtual void CloseMainWindow() {}
    // A window's job that writes to a unit (ToolWindow::UnitWriteJob) has ended, whichever way:
    // a quit that waits for it goes on once nothing else it waits for is under way.
    virtual void UnitWriteJobEnded() {}

    // ---- Parameter services (the modem on the cable, unit 0) -----------------------------
    // The read-current-parameters service reads parmMode (1 the parameter set, 2 with the
    // deck channel table). A read under way is ended first and its requester told so; when
    // this read ends, done is called and the last requester gets the focus back. Returns false
    // when no main window serves it.
    virtual bool ReadCurrentParms(ToolWindow& /*requester*/, std::int32_t /*parmMode*/, Start /*start*/,
                                  ParmsReadDone /*done*/)
    {
        return false;
    }
    // The parameter job dialog runs job parmMode (2 factory defaults, 8 the copy of UserParms
    // after flashing) with autoStart and autoReset on, promptProgChans and check4ParmChanges
    // off, for zovaShortID; an open dialog is unloaded first. done is called when the job
    // ends and the last requester gets the focus back. expected names the unit whose own
    // values the job writes back (link/expectedunit.h; by default any unit). Returns false
    // when no main window serves it.
    virtual bool RunParmJob(ToolWindow& /*requester*/, std::int32_t /*parmMode*/, std::int32_t /*zovaShortID*/,
                            Start /*start*/, ParmJobDone /*done*/, const ExpectedUnit& /*expected*/ = {})
    {
        return false;
    }

    // ---- Terminals -----------------------------------------------------------------------
    // Empties the loaded Primary ASCII and hex terminals' received text and the shared
    // terminal line counter.
    virtual void ClearPrimaryTerminals() {}
    // Puts text into the receive pane of the terminal of a kind (TerminalKind 0..7) when it
    // is loaded.
    virtual void TerminalRxSpecial(int /*terminalKind*/, const std::string& /*text*/) {}

    // ---- Windows that keep their own copy of a parameter set -----------------------------
    // Each does nothing while its window is not loaded.
    // The comment/short-ID window takes UserParms again.
    virtual void CommentIdUpdateChanges() {}
    // The production-frequency editor takes TestRadSpecs again / hands its edits back.
    virtual void ProdFreqsUpdateChanges() {}
    virtual void ProdFreqsSaveChanges() {}

    // ---- Windows one window opens for another --------------------------------------------
    // Each gives its window the focus when it is loaded and shows it otherwise.
    // The DAC values editor (the tuning wizard, after the parameters were read).
    virtual void ShowDacValues() {}
    // The Packet Test window (the tuning wizard, after a production run's final reset).
    virtual void ShowPacketTest() {}
};
