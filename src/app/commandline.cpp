/*
 * Turns the command-line text into mode flags and values in two steps: the text is cut into tokens
 * at blanks, then the tokens are applied in order to one result. The engineering flag in that
 * result gates most switches, and some switches clear it, so the order of the tokens decides which
 * later ones still count. Unknown tokens are passed over silently.
 */
#include "app/commandline.h"

#include "foundation/convert.h"

namespace CommandLine {

std::vector<std::string> SplitTokens(const std::string& commandLine)
{
    std::vector<std::string> tokens;
    std::string current;
    for (char c : commandLine) {
        if (c == ' ' || c == '\t') {
            if (!current.empty())
                tokens.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is cleared before the next
            // token; on a repeated blank it is already empty.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}

Result Parse(const std::vector<std::string>& tokens, bool engineerMode)
{
    Result r;
    r.engineerMode = engineerMode;
    for (const std::string& token : tokens) {
        if (token == "/DebugTest" || token == "-DebugTest") {
            if (r.engineerMode)
                r.debugMode = true;
        } else if (token == "/FieldTest" || token == "-FieldTest") {
            // Ends engineering mode for the rest of the line: in "/FieldTest /QSP=9600" the rate
            // is ignored, while in the reverse order it is kept.
            r.engineerMode = false;
            r.productionMode = false;
            r.debugMode = false;
        } else if (token == "/ProductionTest" || token == "-ProductionTest") {
            if (r.engineerMode) {
                r.engineerMode = false;
                r.productionMode = true;
            }
        } else {
            const bool qsp = token.find("/QSP=") != std::string::npos
                             || token.find("-QSP=") != std::string::npos;
            if (qsp && r.engineerMode) {
                // "/QSP=9600" leaves "9600"; a bare "/QSP=" leaves an empty text.
                const std::string value = token.size() > 5 ? token.substr(5) : std::string();
                // The leading decimal number of the text, rounded to a whole number.
                const long rate = Convert::CLng(Convert::Val(value)).value_or(0);
                r.qspBaudRate = rate;
                r.qspMessages.push_back(rate);
            }
            const bool ats = token.find("/ats=") != std::string::npos
                             || token.find("-ats=") != std::string::npos;
            if (ats && r.engineerMode) {
                r.autoStartValue = token.size() > 5 ? token.substr(5) : std::string();
                r.autoStartMode = true;
            }
        }
    }
    return r;
}

} // namespace CommandLine
