#include "link/rxreader.h"

#include "foundation/general.h"

#include <algorithm>
#include <utility>

namespace LinkCodec {

namespace {

// A sender slower than its nominal rate (a longer stop, a short gap between characters) must
// not make a frame's own characters look like idling.
constexpr double kPaceMargin = 1.25;

bool IsPrintable(int c) { return (c >= 32 && c <= 126) || c == '\r' || c == '\n'; }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Seconds from one time of day to a later one (midnight may lie between).
double Elapsed(double from, double to)
{
    double seconds = to - from;
    if (seconds < -43200.0)
        seconds += 86400.0;
    return seconds;
}

} // namespace

void RxReader::SetPace(double charSeconds, double quietGap)
{
    charSeconds_ = charSeconds > 0.0 ? charSeconds : 0.0;
    quietGap_ = quietGap > 0.0 ? quietGap : 0.0;
}

void RxReader::Take(std::string_view chunk, double now, RxReading& out)
{
    if (chunk.empty())
        return;
    ++chunk_;
    for (const char c : chunk)
        Read(Char{c, chunk_, now, false}, out);
    // The chunk's characters may have waited unread for a while: only a frame they leave open
    // was open all that time.
    GiveUpOverdue(now, out);
}

void RxReader::Look(double now, RxReading& out) { GiveUpOverdue(now, out); }

void RxReader::GiveUpOverdue(double now, RxReading& out)
{
    while (HoldsLineEnd() && Overdue(now)) {
        GiveUp(out);
        while (!again_.empty()) {
            const Char ch = again_.front();
            again_.pop_front();
            Step(ch, out);
        }
    }
}

// The idle time since the first line end of the frame's text: the time since the chunk that
// brought it less the time the characters of the later chunks, and one more, take at the
// line's pace.
bool RxReader::Overdue(double now) const
{
    std::size_t first = 0;
    while (first < held_.size() && !held_[first].lineEnd)
        ++first;
    if (first == held_.size())
        return false;
    std::size_t since = 0;
    for (std::size_t k = first + 1; k < held_.size(); ++k)
        if (held_[k].chunk != held_[first].chunk)
            ++since;
    const double idle = Elapsed(held_[first].time, now) -
                        static_cast<double>(since + 1) * charSeconds_ * kPaceMargin;
    return idle > quietGap_;
}

void RxReader::Read(const Char& ch, RxReading& out)
{
    again_.push_back(ch);
    while (!again_.empty()) {
        const Char next = again_.front();
        again_.pop_front();
        Step(next, out);
    }
}

void RxReader::Step(const Char& ch, RxReading& out)
{
    const bool wasInFrame = frames_.InFrame();
    const std::size_t textBefore = frames_.TextSize();
    switch (frames_.Read(ch.c)) {
    case QspFrameReader::Step::Outside:
    case QspFrameReader::Step::Unread:
        Text(ch.c, out);
        break;
    case QspFrameReader::Step::Control:
        out.frames.push_back(RxQspFrame{-1, -1, static_cast<unsigned char>(ch.c), false, {}});
        Text(ch.c, out);
        break;
    case QspFrameReader::Step::Inside:
        if (!wasInFrame) {
            held_.clear();
            lineEnds_ = false;
        }
        held_.push_back(ch);
        held_.back().lineEnd = IsLineEnd(ch.c) && frames_.TextSize() > textBefore;
        if (held_.back().lineEnd)
            lineEnds_ = true;
        break;
    case QspFrameReader::Step::Dropped:
    case QspFrameReader::Step::Discarded:
        held_.push_back(ch);
        GiveUp(out);
        break;
    case QspFrameReader::Step::Complete:
        out.frames.push_back(RxQspFrame{General::LettersToUnitId(frames_.Letters()), frames_.Port(),
                                        frames_.Function(), frames_.Transparent(), frames_.TakeData()});
        // The frame stands for its SOH alone: a control character that ends a line in progress.
        Text(held_.empty() ? '\x01' : held_.front().c, out);
        held_.clear();
        lineEnds_ = false;
        break;
    }
}

void RxReader::GiveUp(RxReading& out)
{
    frames_.Reset();
    std::vector<Char> held = std::move(held_);
    held_.clear();
    lineEnds_ = false;
    if (held.empty())
        return;
    Text(held.front().c, out);
    again_.insert(again_.begin(), held.begin() + 1, held.end());
}

void RxReader::Text(char c, RxReading& out)
{
    const int code = static_cast<unsigned char>(c);
    if (!IsPrintable(code)) {
        lineState_ = 0;
        return;
    }
    std::string& line = lines_[static_cast<std::size_t>(writeIndex_)];
    if (lineState_ == 0) {
        if (!IsLineEnd(c)) {
            line.assign(1, c);
            lineState_ = 1;
        }
    } else if (IsLineEnd(c)) {
        out.lines.push_back(line);
        writeIndex_ = (writeIndex_ + 1) & 31;
        lineState_ = 0;
    } else {
        line.push_back(c);
        if (line.size() > kMaxCrLfLine)
            lineState_ = 0;
    }
}

const std::string& RxReader::Line(int position) const
{
    static const std::string empty;
    if (position < 0 || position >= static_cast<int>(lines_.size()))
        return empty;
    return lines_[static_cast<std::size_t>(position)];
}

} // namespace LinkCodec
