// The one stand-in for the main window in tests: installed as the tool windows' main-window
// seam for its lifetime (the seam it replaced comes back afterwards), it counts every call and
// records every parameter request. answerRead / answerJob answer a request; without them it
// is left to the test, which answers through the requesting window's own call-backs. With passOn set (a real main window),
// the status-bar, file, terminal and window calls reach that one too.
#pragma once

#include "foundation/ui/mainwindowseam.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class FakeMainWindow final : public MainWindowSeam {
public:
    explicit FakeMainWindow(MainWindowSeam* passOn = nullptr) : passOn_(passOn), replaced_(Install(this)) {}
    ~FakeMainWindow() override { Install(replaced_); }

    struct ParmRequest {
        bool read = false; // a parameter read (else a parameter job)
        std::int32_t mode = 0;
        std::int32_t zovaShortID = 0;
        Start start = Start::Now;
        ToolWindow* requester = nullptr;
        ExpectedUnit expected; // a job's: the unit it may write into (by default any)
    };

    // ---- What the windows asked --------------------------------------------------------
    int counted = 0;  // IncrementTestNumber(true)
    int cleared = 0;  // IncrementTestNumber(false)
    int comPortsShown = 0;
    int filenamesShown = 0;
    int saveFileAs = 0;
    int mainWindowCloses = 0;
    std::vector<ParmRequest> parmRequests;
    int primaryTerminalClears = 0;
    std::vector<std::pair<int, std::string>> terminalTexts;
    int commentIdUpdates = 0;
    int prodFreqsUpdates = 0;
    int prodFreqsSaves = 0;
    int dacValuesShown = 0;
    int packetTestShown = 0;

    // ---- How the parameter services behave ---------------------------------------------
    // false: the parameter requests are declined, so the windows use what they have without
    // a main window (the programming window: the program's own parameter windows).
    bool parmServices = true;
    // Answer a request as it arrives.
    std::function<void(const ParmRequest&, ParmsReadDone)> answerRead;
    std::function<void(const ParmRequest&, ParmJobDone)> answerJob;

    // ---- The seam ----------------------------------------------------------------------
    void IncrementTestNumber(bool tmpFlag) override
    {
        Note(tmpFlag ? counted : cleared, &MainWindowSeam::IncrementTestNumber, tmpFlag);
    }
    void DisplayComPorts() override { Note(comPortsShown, &MainWindowSeam::DisplayComPorts); }
    void DisplayFilenames() override { Note(filenamesShown, &MainWindowSeam::DisplayFilenames); }
    void SaveFileAs() override { Note(saveFileAs, &MainWindowSeam::SaveFileAs); }
    void CloseMainWindow() override { Note(mainWindowCloses, &MainWindowSeam::CloseMainWindow); }
    // A writing job on the unit ended: the windows waiting for the unit go on where the test
    // routes it (as the main window does).
    std::function<void()> unitWriteJobEnded;
    void UnitWriteJobEnded() override
    {
        if (unitWriteJobEnded)
            unitWriteJobEnded();
    }
    bool ReadCurrentParms(ToolWindow& requester, std::int32_t parmMode, Start start, ParmsReadDone done) override
    {
        return Request({true, parmMode, 0, start, &requester, {}}, answerRead, std::move(done));
    }
    bool RunParmJob(ToolWindow& requester, std::int32_t parmMode, std::int32_t zovaShortID, Start start,
                    ParmJobDone done, const ExpectedUnit& expected = {}) override
    {
        return Request({false, parmMode, zovaShortID, start, &requester, expected}, answerJob,
                       std::move(done));
    }
    void ClearPrimaryTerminals() override { Note(primaryTerminalClears, &MainWindowSeam::ClearPrimaryTerminals); }
    void TerminalRxSpecial(int terminalKind, const std::string& text) override
    {
        terminalTexts.emplace_back(terminalKind, text);
        if (passOn_ != nullptr)
            passOn_->TerminalRxSpecial(terminalKind, text);
    }
    void CommentIdUpdateChanges() override { Note(commentIdUpdates, &MainWindowSeam::CommentIdUpdateChanges); }
    void ProdFreqsUpdateChanges() override { Note(prodFreqsUpdates, &MainWindowSeam::ProdFreqsUpdateChanges); }
    void ProdFreqsSaveChanges() override { Note(prodFreqsSaves, &MainWindowSeam::ProdFreqsSaveChanges); }
    void ShowDacValues() override { Note(dacValuesShown, &MainWindowSeam::ShowDacValues); }
    void ShowPacketTest() override { Note(packetTestShown, &MainWindowSeam::ShowPacketTest); }

private:
    // Counts a call and passes it on to the real main window when there is one.
    template <class... Args>
    void Note(int& count, void (MainWindowSeam::*call)(Args...), Args... args)
    {
        ++count;
        if (passOn_ != nullptr)
            (passOn_->*call)(args...);
    }
    // Records a parameter request and answers it when the test said how.
    template <class Done>
    bool Request(const ParmRequest& request, const std::function<void(const ParmRequest&, Done)>& answer, Done done)
    {
        if (!parmServices)
            return false;
        parmRequests.push_back(request);
        if (answer)
            answer(parmRequests.back(), std::move(done));
        return true;
    }

    MainWindowSeam* passOn_;
    MainWindowSeam* replaced_;
};
