// Frames that no sender finishes (a reply cut short by a reset or a pulled cable, a DLE from
// line noise that turns a plain reply transparent) and the whole frames that come after them,
// for the tests of the link's reading: every later frame must come out whole as soon as its
// last character is read.
#pragma once

#include "link/qsp.h"
#include "link/rings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace CutFrames {

// What opens a frame that never ends by itself.
struct Opener {
    const char* label;
    std::string chars;
    bool transparent; // the frame it leaves open is transparent
};

// One item that follows: a frame (or a lone control character) and the entry it gives.
struct Item {
    std::string chars;
    int func = 0;
    std::string data;
};

// Items that follow, and the seconds between their starts.
struct Follower {
    const char* label;
    std::vector<Item> items;
    double pace = 0.0;
};

inline std::string Frame(const std::string& text, int func, std::int64_t id = 0)
{
    return LinkCodec::MessQsp(text, id, func, 0, false);
}

// The text a frame built by Frame() gives its receiver.
inline std::string Received(const std::string& text, int func)
{
    const bool transparent = text.find('\x04') != std::string::npos || text.find('\x10') != std::string::npos;
    return transparent || func == QspFuncRestart ? text : text + "\r";
}

inline Item FrameItem(const std::string& text, int func, std::int64_t id = 0)
{
    return Item{Frame(text, func, id), func, Received(text, func)};
}

inline std::vector<Opener> Openers()
{
    // Transparent (its text holds an EOT), with line ends in its text.
    const std::string transparent = Frame("001:Radio Deck 0\r\n000:a\x04" "b\r\n001:5566\r\n", QspFuncText);
    const std::size_t afterDleStx = transparent.find("\x10\x02") + 2;
    const std::string plain = Frame("001:Unit ID=001\r\n002:RSSI=-080\r\n003:TEMP=+025", QspFuncText);
    std::string noisy = plain;
    noisy.insert(noisy.find('s') + 1, 1, '\x10'); // right after the function letter
    return {
        {"a transparent reply cut after its DLE STX", transparent.substr(0, afterDleStx), true},
        {"a transparent reply cut in its text", transparent.substr(0, transparent.size() - 9), true},
        {"a DLE from noise after a plain reply's function letter", noisy, true},
        {"a plain reply cut", plain.substr(0, plain.size() - 3), false},
    };
}

inline std::vector<Follower> Followers()
{
    std::vector<Follower> followers;
    {
        Follower replies{"replies at a command pace", {}, 0.2};
        for (int n = 0; n < 4; ++n)
            replies.items.push_back(FrameItem("00" + std::to_string(n) + ":Radio Deck " + std::to_string(n) +
                                                  "\r\n00" + std::to_string(n) + ":#R" + std::to_string(n) + "#",
                                              QspFuncText));
        followers.push_back(replies);
    }
    {
        // Eight bytes each: plain ones hold a bare SOH (and a CR), those holding an EOT are
        // sent transparent with a DLE before each SOH.
        Follower reports{"online binary reports", {}, 0.1};
        const std::string payloads[] = {
            std::string("\x01" "P\r\x02" "g#G", 7) + "0",
            std::string("\x04\x01\x01" "a#G1\x10", 8),
            std::string("\x00\x01" "Pg#G2", 7) + "\x7f",
            std::string("#G3\x04\r\n\x01\x05", 8),
            std::string("\x01\x01\x01\x01#G4\x02", 8),
        };
        std::int64_t unit = 1;
        for (const std::string& payload : payloads)
            reports.items.push_back(FrameItem(payload, QspFuncOnlineReport, unit++));
        followers.push_back(reports);
    }
    {
        Follower restart{"the modem's restart frame", {}, 0.3};
        restart.items.push_back(FrameItem("", QspFuncRestart));
        restart.items.push_back(Item{"\x05", QspEnq, ""});
        restart.items.push_back(FrameItem("001:#S0# 3\r\n", QspFuncText));
        followers.push_back(restart);
    }
    {
        Follower stuffed{"transparent replies holding SOHs", {}, 0.2};
        for (int n = 0; n < 3; ++n)
            stuffed.items.push_back(FrameItem("001:\x01#T" + std::to_string(n) + "#\x04\x01\r\n002:\x01\x01" "x\r\n",
                                              QspFuncText));
        followers.push_back(stuffed);
    }
    return followers;
}

// No text of a delivered frame (each follower's holds a "#" mark) in a line, and no line twice.
inline void ExpectNoFrameTextAndNoLineTwice(std::vector<std::string> lines)
{
    for (const std::string& line : lines)
        EXPECT_EQ(line.find('#'), std::string::npos) << line;
    std::sort(lines.begin(), lines.end());
    const auto twice = std::adjacent_find(lines.begin(), lines.end());
    EXPECT_EQ(twice, lines.end()) << "given twice: " << *twice;
}

} // namespace CutFrames
