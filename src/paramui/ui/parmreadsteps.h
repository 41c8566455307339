// The read of a modem's whole parameter set, shared by the read-current-parameters service
// (formParmsGetCurrent, steps 1..9) and the parameter job dialog (formParmsRdWr, steps 3..11):
// the banner, "GETRev" and "CWID" where the firmware has them, "LIST", the radio deck, the
// three device lists and, when asked, the 25 blocks of the deck table. Each step sends one
// command through the window's CommandRetryRule (whose cmdStep is the window's state) and
// parses the reply into the image being read; a step that stays unanswered is sent four
// times, the banner at each QSP rate of the link's search.
//
// The window hands its replies and time-outs to the machine and is told through Host what
// to show and how the read ended.
#pragma once

#include "link/rings.h"
#include "modem/records.h"
#include "modem/ui/commandretryrule.h"
#include "params/modemparmimage.h"

#include <cstdint>
#include <string>
#include <vector>

class ParmReadSteps {
public:
    class Host {
    public:
        virtual ~Host() = default;
        // The progress bar's new percentage.
        virtual void ReadProgress(int percent) = 0;
        // The banner named a model that is not read (not 1, 2 or 4); the message has been
        // shown and cmdStep is 0.
        virtual void ReadModelRefused() = 0;
        // A step went unanswered; the message ("Unit not responding with ...") has been
        // shown and cmdStep is 0.
        virtual void ReadNotAnswered() = 0;
        // A step went unanswered: the host says so itself (true), or the message is shown as
        // it is (false). Asked before ReadNotAnswered, with cmdStep 0.
        virtual bool SayReadNotAnswered(const std::string& /*message*/) { return false; }
        // Every step is done and the lists and table are decoded into parms.
        virtual void ReadComplete() = 0;
        // The window is the main window's active child (a read starts sending only then).
        virtual bool ReadHostIsActiveChild() const = 0;
        // The banner was read and its model taken (parms.Identity holds it): false when the
        // host ends the read here (it has said why and set cmdStep to 0).
        virtual bool ReadBannerTaken() { return true; }
    };

    // Offsets of the steps from the window's first step number.
    enum Offset : std::int32_t {
        Banner = 0,
        BoardRev = 1,
        List = 2,
        Cwid = 3,
        Deck = 4,
        Dev0 = 5,
        Dev1 = 6,
        Dev2 = 7,
        TableBlock = 8,
    };

    static constexpr std::int16_t TableBlocks = deckBlockCount;        // 25
    static constexpr std::size_t TableBufferValues = 800;             // elements 0..799

    ParmReadSteps(CommandRetryRule& rule, Host& host, std::int32_t firstStep);

    // ---- State (the windows' own names) ---------------------------------------------------
    bool tableNeeded = false;
    bool sixteenChannels = false;
    std::int32_t stepsPlanned = 0;
    std::int32_t stepsDone = 0;
    std::int16_t itemIndex = 0;
    std::int16_t deckLinesDone = 0;
    ParmList dev0List;
    ParmList dev1List;
    ParmList dev2List;
    DeckTable deckTable{};               // the table as read, block n at n * 32
    std::vector<std::uint8_t> tableBytes; // the same as the decoder takes it (800 values)
    ModemParmImage parms;                // the set being read

    // Fresh variables for a new load of the window (sixteenChannels cleared, table sized).
    void Reset();
    // Frees the lists and the table (the window's unload).
    void Release();

    // Starts a read of a copy of `from`: sends the banner request when the window is the
    // active child (otherwise the first time-out sends it) and enters the banner step.
    void Start(bool withTable, const ModemParmImage& from);

    // Whether cmdStep is one of this machine's steps.
    bool Active() const;
    // A received QSP entry while Active().
    void OnReply(const QspRxEntry& entry);
    // The response timer fired while Active() and the window's gate is open.
    void OnTimeout();

    // The text and unit of the banner request as the link stands now.
    void SendBannerRequest();

    std::int32_t FirstStep() const { return first_; }

private:
    std::int32_t Offset(std::int32_t step) const { return step - first_; }
    // Sends the command of a step (first send): cmdStep := step, counters and text reset,
    // timer started.
    void SendStep(std::int32_t offset);
    void Transmit(std::int32_t offset);
    void Progress();
    void CompleteStep(std::int32_t offset);
    void Finish();
    void Fail(const std::string& message);
    std::string Parse(std::int32_t offset, const std::string& text);

    CommandRetryRule& rule_;
    Host& host_;
    std::int32_t first_;
};
