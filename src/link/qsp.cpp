#include "link/qsp.h"

#include "foundation/general.h"

#include <utility>

namespace LinkCodec {

namespace {

bool NeedsDle(char c)
{
    switch (c) {
    case 0:
    case kSoh:
    case kStx:
    case kEnq:
    case kAck:
    case kDle:
    case kDc3:
    case kNak:
        return true;
    default:
        return false;
    }
}

bool IsFunctionLetter(int c) { return c >= 'a' && c <= 'z'; }

} // namespace

std::string MessQsp(std::string_view srcStr, std::int64_t srcID, int srcFunc, int srcPort,
                    bool zovaTextMode)
{
    if (zovaTextMode) {
        std::string line(srcStr);
        line += "\r\n";
        return line;
    }

    // A text holding an EOT or a DLE can only travel transparent: a plain frame ends at its
    // first EOT, and a receiver drops a plain frame whose text holds a DLE.
    const bool transparent = srcStr.find(kEot) != std::string_view::npos ||
                             srcStr.find(kDle) != std::string_view::npos;

    std::string frame;
    frame.reserve(srcStr.size() * (transparent ? 2 : 1) + 16);
    unsigned blockCheck = 0;
    const auto put = [&](char c) {
        frame.push_back(c);
        blockCheck ^= static_cast<unsigned char>(c);
    };
    const auto putDle = [&] { frame.push_back(kDle); }; // inserted DLEs stay out of the check

    put(kSoh);
    for (const char letter : General::UnitIdToLetters(srcID))
        put(letter);
    if (srcPort >= 0 && srcPort <= 9) {
        put('.');
        put(static_cast<char>('0' + srcPort));
    }
    if (srcFunc >= 0 && srcFunc <= 255)
        put(static_cast<char>(static_cast<unsigned char>(srcFunc)));
    if (transparent)
        putDle();
    put(kStx);
    for (const char c : srcStr) {
        if (transparent && NeedsDle(c))
            putDle();
        put(c);
    }
    if (transparent)
        putDle();
    else if (srcFunc != QspFuncRestart)
        put('\r');
    put(kEot);
    frame.push_back(static_cast<char>(static_cast<unsigned char>(blockCheck)));
    return frame;
}

// States: 0 hunt, 1 address letters, 2 port digit, 3 function after a port, 4 after the
// function, 5 text, 6 after a DLE in the text, 7 block check.
QspDecoder::QspDecoder(int ringBase)
    : ringBase_(ringBase == kPrimaryRingBase ? kPrimaryRingBase : kSecondaryRingBase)
{
}

void QspDecoder::Reset()
{
    state_ = 0;
    letters_.clear();
    data_.clear();
}

void QspDecoder::Complete(std::int64_t id, int port, int func, bool dleMode, std::string&& data,
                          int& count, int& first)
{
    QspRxEntry& slot = QspRxRing()[static_cast<std::size_t>(ringBase_ + writeIndex_)];
    slot.id = id;
    slot.port = static_cast<std::int16_t>(port);
    slot.func = static_cast<std::int16_t>(func);
    slot.dleMode = dleMode;
    slot.data = std::move(data);
    if (count == 0)
        first = writeIndex_;
    ++count;
    writeIndex_ = (writeIndex_ + 1) & 31;
}

std::uint16_t QspDecoder::Decode(std::string_view chunk, bool simulatedQspProtocol,
                                 int simulatedQspFunction)
{
    int count = 0;
    int first = 0;
    if (chunk.empty())
        return 0;

    if (simulatedQspProtocol) {
        Complete(1, 1, simulatedQspFunction, false, std::string(chunk), count, first);
        return static_cast<std::uint16_t>(count * 256 + first);
    }

    for (const char ch : chunk) {
        if (count >= kRxRingLinkEntries)
            break;
        const int c = static_cast<unsigned char>(ch);
        switch (state_) {
        case 1: // address letters
            blockCheck_ ^= c;
            if (c >= 'A' && c <= 'P') {
                letters_.push_back(ch);
                if (letters_.size() > 8)
                    Reset();
            } else if (IsFunctionLetter(c)) {
                function_ = c;
                state_ = 4;
            } else if (c == '.') {
                state_ = 2;
            } else {
                Reset();
            }
            break;
        case 2: // port digit
            blockCheck_ ^= c;
            port_ = c - '0';
            if (port_ >= 0 && port_ <= 9)
                state_ = 3;
            else
                Reset();
            break;
        case 3: // function letter after the port
            blockCheck_ ^= c;
            function_ = c;
            if (IsFunctionLetter(c))
                state_ = 4;
            else
                Reset();
            break;
        case 4: // after the function letter
            if (c == kStx) {
                blockCheck_ ^= c;
                state_ = 5;
            } else if (c == kEot) {
                blockCheck_ ^= c;
                state_ = 7;
            } else if (c == kDle) {
                transparent_ = true;
            } else {
                Reset();
            }
            break;
        case 5: // text
            if (c == kEot && !transparent_) {
                blockCheck_ ^= c;
                state_ = 7;
            } else if (c == kDle) {
                if (transparent_)
                    state_ = 6;
                else
                    Reset();
            } else {
                blockCheck_ ^= c;
                if (data_.size() >= kQspMaxRxText)
                    Reset();
                else
                    data_.push_back(ch);
            }
            break;
        case 6: // the character after a DLE is literal; DLE EOT ends the text
            blockCheck_ ^= c;
            if (c == kEot) {
                state_ = 7;
            } else if (data_.size() >= kQspMaxRxText) {
                Reset();
            } else {
                data_.push_back(ch);
                state_ = 5;
            }
            break;
        case 7: // block check
            blockCheck_ ^= c;
            if (blockCheck_ == 0) {
                Complete(General::LettersToUnitId(letters_), port_, function_, transparent_,
                         std::move(data_), count, first);
            }
            Reset();
            break;
        default: // 0: hunt
            state_ = 0;
            if (c == kSoh) {
                blockCheck_ = 1;
                port_ = -1;
                function_ = -1;
                letters_.clear();
                data_.clear();
                transparent_ = false;
                state_ = 1;
            } else if (c == kAck || c == kNak || c == kDc3 || c == kEnq) {
                Complete(-1, -1, c, false, std::string(), count, first);
            }
            break;
        }
    }
    return count > 0 ? static_cast<std::uint16_t>(count * 256 + first) : std::uint16_t{0};
}

} // namespace LinkCodec
