/*
 * Builds outgoing QSP frames and turns received characters into entries of the receive ring. A
 * frame is SOH, unit letters, an optional dot and port digit, a function letter, STX, text, EOT
 * and a block check. The check is the XOR of all characters before it except inserted DLEs, so
 * builder and reader must leave out the same ones. Decode feeds a chunk to the reader character by
 * character and fills one ring slot for each lone control character or complete frame it reports.
 */
#include "link/qsp.h"

#include "foundation/general.h"

#include <utility>

namespace LinkCodec {

namespace {

// EOT is left out on purpose: in transparent text a bare EOT is data, while DLE EOT ends the text.
// An SOH needs its DLE because a bare one makes the reader start a new frame.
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

// A port outside 0..9 or a function outside 0..255 is left out of the frame. The text A EOT B
// travels as DLE STX A EOT B DLE EOT.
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
    // Pushed directly, as the check does not cover itself; it may take any value, even that of a
    // control character.
    frame.push_back(static_cast<char>(static_cast<unsigned char>(blockCheck)));
    return frame;
}

QspFrameReader::Step QspFrameReader::Drop()
{
    Reset();
    return Step::Dropped;
}

// The port, function, transparent flag and block check stay as they are, since the next SOH sets
// them anew.
void QspFrameReader::Reset()
{
    state_ = State::Hunt;
    letters_.clear();
    data_.clear();
    textSize_ = 0;
}

// Counts the character even when the text is not kept, so the length limit holds either way; false
// makes the caller drop the whole frame.
bool QspFrameReader::AppendText(char ch)
{
    if (textSize_ >= kQspMaxRxText)
        return false;
    ++textSize_;
    if (keepText_)
        data_.push_back(ch);
    return true;
}

// Folds in a run of text the caller has already scanned, given its XOR and length. The characters
// are not examined here, so the run must hold none that the Text state treats specially. Outside
// that state, with kept text or without room, the call does nothing and reports nothing.
void QspFrameReader::AddText(int xorOfText, std::size_t count)
{
    if (state_ != State::Text || keepText_ || count > TextRoom())
        return;
    blockCheck_ ^= xorOfText;
    textSize_ += count;
}

QspFrameReader::Step QspFrameReader::Take(char ch)
{
    // Checked before the character is read, so the state stays untouched. More entries than the
    // link's part of the ring holds would overwrite the first ones of the same chunk.
    if (entries_ >= kRxRingLinkEntries)
        return Step::Unread;
    const Step step = Read(ch);
    if (step == Step::Control || step == Step::Complete)
        ++entries_;
    return step;
}

QspFrameReader::Step QspFrameReader::Read(char ch)
{
    const int c = static_cast<unsigned char>(ch);
    switch (state_) {
    case State::Hunt:
        if (ch == kAck || ch == kNak || ch == kDc3 || ch == kEnq)
            return Step::Control;
        if (ch != kSoh)
            return Step::Outside;
        // Starts at the value of the SOH just taken. For SOH A b EOT the check runs 0x01, 0x40,
        // 0x22, 0x26, so a final 0x26 brings it to 0.
        blockCheck_ = 1;
        port_ = -1;
        function_ = -1;
        letters_.clear();
        data_.clear();
        textSize_ = 0;
        transparent_ = false;
        state_ = State::Letters;
        return Step::Inside;
    case State::Letters:
        blockCheck_ ^= c;
        if (c >= 'A' && c <= 'P') {
            letters_.push_back(ch);
            return letters_.size() > 8 ? Drop() : Step::Inside;
        }
        if (IsFunctionLetter(c)) {
            function_ = c;
            state_ = State::AfterFunction;
            return Step::Inside;
        }
        if (ch == '.') {
            state_ = State::Port;
            return Step::Inside;
        }
        return Drop();
    case State::Port:
        blockCheck_ ^= c;
        port_ = c - '0';
        if (port_ < 0 || port_ > 9)
            return Drop();
        state_ = State::Function;
        return Step::Inside;
    case State::Function:
        blockCheck_ ^= c;
        function_ = c;
        if (!IsFunctionLetter(c))
            return Drop();
        state_ = State::AfterFunction;
        return Step::Inside;
    case State::AfterFunction:
        if (ch == kStx || ch == kEot) {
            blockCheck_ ^= c;
            state_ = ch == kStx ? State::Text : State::BlockCheck;
            return Step::Inside;
        }
        // This DLE stays out of the check, as the builder leaves it out, and the state stays to
        // await the STX.
        if (ch == kDle) {
            transparent_ = true;
            return Step::Inside;
        }
        return Drop();
    case State::Text:
        if (ch == kSoh && transparent_) {
            // Going through Hunt again lets this SOH open the new frame with all fields reset; the
            // unfinished one yields no entry.
            state_ = State::Hunt;
            Read(ch);
            return Step::Restarted;
        }
        if (ch == kEot && !transparent_) {
            blockCheck_ ^= c;
            state_ = State::BlockCheck;
            return Step::Inside;
        }
        if (ch == kDle) {
            if (!transparent_)
                return Drop();
            state_ = State::AfterDle;
            return Step::Inside;
        }
        blockCheck_ ^= c;
        return AppendText(ch) ? Step::Inside : Drop();
    case State::AfterDle: // the character after a DLE is literal; DLE EOT ends the text
        blockCheck_ ^= c;
        if (ch == kEot) {
            state_ = State::BlockCheck;
            return Step::Inside;
        }
        if (!AppendText(ch))
            return Drop();
        state_ = State::Text;
        return Step::Inside;
    case State::BlockCheck:
        blockCheck_ ^= c;
        // Letters and text are kept until the next SOH, so the caller can still fetch them after
        // Complete.
        state_ = State::Hunt;
        return blockCheck_ == 0 ? Step::Complete : Step::Discarded;
    }
    return Step::Outside;
}

QspDecoder::QspDecoder(int ringBase)
    : ringBase_(ringBase == kPrimaryRingBase ? kPrimaryRingBase : kSecondaryRingBase)
{
}

// Overwrites the slot at the write index whether or not it was read; after slot 31 comes slot 0.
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

int QspDecoder::Store(std::int64_t id, int port, int func, bool dleMode, std::string data)
{
    int count = 0;
    int first = 0;
    Complete(id, port, func, dleMode, std::move(data), count, first);
    // Includes the ring base, unlike the slot number Decode returns.
    return ringBase_ + first;
}

std::uint16_t QspDecoder::Decode(std::string_view chunk, bool simulatedQspProtocol,
                                 int simulatedQspFunction)
{
    int count = 0;
    int first = 0;
    if (chunk.empty())
        return 0;

    if (simulatedQspProtocol) {
        // The whole chunk becomes one entry without passing through the frame reader.
        Complete(1, 1, simulatedQspFunction, false, std::string(chunk), count, first);
        return static_cast<std::uint16_t>(count * 256 + first);
    }

    frames_.BeginChunk();
    for (const char ch : chunk) {
        const QspFrameReader::Step step = frames_.Take(ch);
        if (step == QspFrameReader::Step::Unread)
            break; // 32 entries from this chunk: the rest of it is dropped
        // A control character has no sender, so id and port are -1 and its code stands as the
        // function.
        if (step == QspFrameReader::Step::Control)
            Complete(-1, -1, static_cast<unsigned char>(ch), false, std::string(), count, first);
        else if (step == QspFrameReader::Step::Complete)
            Complete(General::LettersToUnitId(frames_.Letters()), frames_.Port(), frames_.Function(),
                     frames_.Transparent(), frames_.TakeData(), count, first);
    }
    // The high byte is the count, the low byte the first slot relative to the ring base: two
    // entries from slot 31 give 2 * 256 + 31 = 543, the second lying in slot 0. Any entry gives at
    // least 256, so 0 can only mean none.
    return count > 0 ? static_cast<std::uint16_t>(count * 256 + first) : std::uint16_t{0};
}

} // namespace LinkCodec
