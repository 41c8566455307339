// The one stand-in for the main window in tests: installed as the tool windows' main-window
// seam for its lifetime (the seam it replaced comes back afterwards), it counts every call and
// records every parameter request. A request waits for the test to answer it (AnswerRead,
// AnswerJob) unless answerRead / answerJob answers it. With passOn set (a real main window),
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
    };

    // ---- What the windows asked --------------------------------------------------------
    int counted = 0;  // IncrementTestNumber(true)
    int cleared = 0;  // IncrementTestNumber(false)
    int comPortsShown = 0;
    int filenamesShown = 0;
    int saveFileAs = 0;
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
    // Answer a request as it arrives (else it waits for AnswerRead / AnswerJob).
    std::function<void(const ParmRequest&, ParmsReadDone)> answerRead;
    std::function<void(const ParmRequest&, ParmJobDone)> answerJob;

    // Answers the last read / job that waits.
    void AnswerRead(bool parmsWereFound, bool typeMismatch = false)
    {
        ParmsReadDone done = std::exchange(pendingRead_, {});
        if (done)
            done(parmsWereFound, typeMismatch);
    }
    void AnswerJob(bool programCompleted)
    {
        ParmJobDone done = std::exchange(pendingJob_, {});
        if (done)
            done(programCompleted);
    }

    // ---- The seam ----------------------------------------------------------------------
    void IncrementTestNumber(bool tmpFlag) override
    {
        tmpFlag ? ++counted : ++cleared;
        PassOn([tmpFlag](MainWindowSeam& main) { main.IncrementTestNumber(tmpFlag); });
    }
    void DisplayComPorts() override
    {
        ++comPortsShown;
        PassOn([](MainWindowSeam& main) { main.DisplayComPorts(); });
    }
    void DisplayFilenames() override
    {
        ++filenamesShown;
        PassOn([](MainWindowSeam& main) { main.DisplayFilenames(); });
    }
    void SaveFileAs() override
    {
        ++saveFileAs;
        PassOn([](MainWindowSeam& main) { main.SaveFileAs(); });
    }
    bool ReadCurrentParms(ToolWindow& requester, std::int32_t parmMode, Start start, ParmsReadDone done) override
    {
        if (!parmServices)
            return false;
        parmRequests.push_back({true, parmMode, 0, start, &requester});
        if (answerRead)
            answerRead(parmRequests.back(), std::move(done));
        else
            pendingRead_ = std::move(done);
        return true;
    }
    bool RunParmJob(ToolWindow& requester, std::int32_t parmMode, std::int32_t zovaShortID, Start start,
                    ParmJobDone done) override
    {
        if (!parmServices)
            return false;
        parmRequests.push_back({false, parmMode, zovaShortID, start, &requester});
        if (answerJob)
            answerJob(parmRequests.back(), std::move(done));
        else
            pendingJob_ = std::move(done);
        return true;
    }
    void ClearPrimaryTerminals() override
    {
        ++primaryTerminalClears;
        PassOn([](MainWindowSeam& main) { main.ClearPrimaryTerminals(); });
    }
    void TerminalRxSpecial(int terminalKind, const std::string& text) override
    {
        terminalTexts.emplace_back(terminalKind, text);
        PassOn([&](MainWindowSeam& main) { main.TerminalRxSpecial(terminalKind, text); });
    }
    void CommentIdUpdateChanges() override
    {
        ++commentIdUpdates;
        PassOn([](MainWindowSeam& main) { main.CommentIdUpdateChanges(); });
    }
    void ProdFreqsUpdateChanges() override
    {
        ++prodFreqsUpdates;
        PassOn([](MainWindowSeam& main) { main.ProdFreqsUpdateChanges(); });
    }
    void ProdFreqsSaveChanges() override
    {
        ++prodFreqsSaves;
        PassOn([](MainWindowSeam& main) { main.ProdFreqsSaveChanges(); });
    }
    void ShowDacValues() override
    {
        ++dacValuesShown;
        PassOn([](MainWindowSeam& main) { main.ShowDacValues(); });
    }
    void ShowPacketTest() override
    {
        ++packetTestShown;
        PassOn([](MainWindowSeam& main) { main.ShowPacketTest(); });
    }

private:
    template <class Call>
    void PassOn(Call call)
    {
        if (passOn_ != nullptr)
            call(*passOn_);
    }

    MainWindowSeam* passOn_;
    MainWindowSeam* replaced_;
    ParmsReadDone pendingRead_;
    ParmJobDone pendingJob_;
};
