// The program's command-line switches.
#pragma once

#include <string>
#include <vector>

namespace CommandLine {

struct Result {
    bool engineerMode = false;
    bool productionMode = false;
    bool debugMode = false;
    // "/QSP=" rate, 0 when absent; each "/QSP=" token shows its confirmation box.
    long qspBaudRate = 0;
    std::vector<long> qspMessages;
    bool autoStartMode = false;
    // The "/ats=" value as given (the caller places it in a folder).
    std::string autoStartValue;
};

// Splits the command-line text at blanks (runs of blanks count as one; no quoting).
std::vector<std::string> SplitTokens(const std::string& commandLine);

// Acts on the tokens from left to right, starting from the given engineering setting.
// Mode switches compare the whole token with case; "/QSP=" and "/ats=" (or with "-") are
// found anywhere in a token and take the token's text after its first five characters.
Result Parse(const std::vector<std::string>& tokens, bool engineerMode);

} // namespace CommandLine
