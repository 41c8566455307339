#include "link/rxreader.h"

#include "foundation/general.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace LinkCodec {

namespace {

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

void RxReader::SetHeldLineAge(std::optional<double> seconds)
{
    lineAge_ = seconds ? std::optional<double>(std::max(0.0, *seconds)) : std::nullopt;
}

void RxReader::Take(std::string_view chunk, double now, RxReading& out)
{
    if (chunk.empty())
        return;
    for (const char c : chunk)
        Read(Char{c, ++received_, now}, out);
    ShowAgedLines(now, out);
}

void RxReader::Look(double now, RxReading& out) { ShowAgedLines(now, out); }

bool RxReader::HoldsLineEnd() const
{
    if (!frames_.InFrame())
        return false;
    return std::any_of(held_.begin() + static_cast<std::ptrdiff_t>(std::min(judged_, held_.size())),
                       held_.end(), [](const Char& ch) { return ch.lineEnd; });
}

// The lines the frame's characters after its SOH, up to its last line end that has reached
// the age, give when read as if the frame were cut there (a frame among them still open at
// that point counts as cut too). Those not out yet go out now, and the characters that ended
// them remember it, so that a reading of the same characters after a break skips them.
void RxReader::ShowAgedLines(double now, RxReading& out)
{
    if (!lineAge_ || !frames_.InFrame()) {
        CutsCleared();
        return;
    }
    const auto after = [this](std::uint64_t number) {
        return static_cast<std::size_t>(
            std::upper_bound(held_.begin(), held_.end(), number,
                             [](std::uint64_t n, const Char& ch) { return n < ch.number; }) -
            held_.begin());
    };
    // The frame open now may be one that the readings as if cut follow already: the frame they
    // began with was given up, and reading it again came to a frame among theirs.
    const std::uint64_t origin = held_.front().number;
    if (!cuts_.empty() && cuts_.front().origin != origin) {
        const auto follows = std::find_if(cuts_.begin(), cuts_.end(),
                                          [origin](const Cut& cut) { return cut.origin == origin; });
        CutsDropped(static_cast<std::size_t>(follows - cuts_.begin()));
    }
    std::size_t from = 1;
    if (!cuts_.empty()) {
        from = after(cutUpTo_);
        judged_ = std::max(judged_, from);
    }

    std::size_t last = held_.size();
    for (std::size_t k = held_.size(); k-- > judged_;) {
        if (held_[k].lineEnd && Elapsed(held_[k].time, now) >= *lineAge_) {
            last = k;
            break;
        }
    }
    if (last == held_.size())
        return;

    if (cuts_.empty()) {
        CutsCleared();
        cuts_.emplace_back(origin);
    }
    for (std::size_t k = from; k <= last; ++k)
        Cuts(held_[k]);
    cutUpTo_ = held_[last].number;
    // Only the readings fed since the last hand-out can hold lines.
    for (std::size_t k = std::min(linesFrom_, cuts_.size()); k < cuts_.size(); ++k) {
        Cut& cut = cuts_[k];
        for (const auto& [line, ender] : cut.lines) {
            Emit(line, out);
            const auto at = std::lower_bound(held_.begin(), held_.end(), ender,
                                             [](const Char& ch, std::uint64_t n) { return ch.number < n; });
            if (at != held_.end() && at->number == ender)
                at->shown = true;
        }
        cut.lines.clear();
    }
    linesFrom_ = cuts_.size();
    judged_ = last + 1;
}

void RxReader::CutsCleared()
{
    cuts_.clear();
    plainText_.Woken();
    transparentText_.Woken();
    firstAwake_ = 0;
    linesFrom_ = 0;
}

void RxReader::CutsDropped(std::size_t count)
{
    if (count >= cuts_.size()) {
        CutsCleared();
        return;
    }
    cuts_.erase(cuts_.begin(), cuts_.begin() + static_cast<std::ptrdiff_t>(count));
    // Those asleep among the ones dropped only make the runs' limits earlier than they need be.
    firstAwake_ -= std::min(firstAwake_, count);
    linesFrom_ -= std::min(linesFrom_, count);
}

void RxReader::Cuts(const Char& ch)
{
    const int code = static_cast<unsigned char>(ch.c);
    // A character that may change a reading asleep wakes every one in a text of its kind: they
    // take the text they skipped in one step, and this character one by one like the others.
    // A plain text ends at an EOT and breaks at a DLE; a transparent text ends at a bare SOH
    // or the EOT after a DLE; either breaks when the text has no room left.
    const bool wakePlain =
        plainText_.asleep && (ch.c == kEot || ch.c == kDle || plainText_.count >= plainText_.limit);
    const bool wakeTransparent =
        transparentText_.asleep && ((ch.c == kSoh && !escaped_) || (ch.c == kEot && escaped_) ||
                                    transparentText_.count >= transparentText_.limit);
    const std::size_t from = wakePlain || wakeTransparent ? 0 : std::min(firstAwake_, cuts_.size());
    linesFrom_ = std::min(linesFrom_, from);
    if (wakePlain)
        plainText_.Woken();
    if (wakeTransparent)
        transparentText_.Woken();
    // The runs with this character (a DLE that escapes the next adds nothing to a transparent
    // text).
    const bool escapes = ch.c == kDle && !escaped_;
    const int plainXor = plainText_.xorOf ^ code;
    const std::uint64_t plainCount = plainText_.count + 1;
    const int transparentXor = escapes ? transparentText_.xorOf : transparentText_.xorOf ^ code;
    const std::uint64_t transparentCount = transparentText_.count + (escapes ? 0 : 1);

    // The deepest reading first: one whose frame breaks on ch is replaced by the next one,
    // which has read ch already.
    for (std::size_t k = cuts_.size(); k-- > from;) {
        Cut& cut = cuts_[k];
        if (cut.asleep) {
            const bool transparent = cut.frames.Transparent();
            if (!(transparent ? wakeTransparent : wakePlain))
                continue;
            const TextRun& run = transparent ? transparentText_ : plainText_;
            cut.frames.AddText(run.xorOf ^ cut.sleepXor, static_cast<std::size_t>(run.count - cut.sleepCount));
            // The DLE the run took last escapes ch in this text too.
            if (transparent && escaped_)
                cut.frames.Read(kDle);
            cut.asleep = false;
        }
        const bool wasInFrame = cut.frames.InFrame();
        switch (cut.frames.Read(ch.c)) {
        case QspFrameReader::Step::Outside:
        case QspFrameReader::Step::Control:
        case QspFrameReader::Step::Unread:
            if (cut.text.Take(ch.c) && !ch.shown)
                cut.lines.emplace_back(cut.text.line, ch.number);
            break;
        case QspFrameReader::Step::Inside:
            if (!wasInFrame) {
                cuts_.emplace_back(ch.number);
            } else if (cut.frames.InText()) {
                const bool transparent = cut.frames.Transparent();
                TextRun& run = transparent ? transparentText_ : plainText_;
                cut.asleep = true;
                cut.sleepXor = transparent ? transparentXor : plainXor;
                cut.sleepCount = transparent ? transparentCount : plainCount;
                run.asleep = true;
                run.limit = std::min(run.limit, cut.sleepCount + cut.frames.TextRoom());
            }
            break;
        case QspFrameReader::Step::Dropped:
        case QspFrameReader::Step::Discarded:
        case QspFrameReader::Step::Restarted: {
            Cut& next = cuts_[k + 1];
            // The next reading reads on as this one would after its frame broke.
            next.origin = cut.origin;
            cut.lines.insert(cut.lines.end(), std::make_move_iterator(next.lines.begin()),
                             std::make_move_iterator(next.lines.end()));
            next.lines = std::move(cut.lines);
            cuts_.erase(cuts_.begin() + static_cast<std::ptrdiff_t>(k));
            break;
        }
        case QspFrameReader::Step::Complete:
            // The frame stands for its SOH alone: a control character that ends a line.
            cut.text.inLine = false;
            cuts_.erase(cuts_.begin() + static_cast<std::ptrdiff_t>(k + 1), cuts_.end());
            break;
        }
    }
    plainText_.xorOf = plainXor;
    plainText_.count = plainCount;
    transparentText_.xorOf = transparentXor;
    transparentText_.count = transparentCount;
    escaped_ = escapes;
    firstAwake_ = from;
    while (firstAwake_ < cuts_.size() && cuts_[firstAwake_].asleep)
        ++firstAwake_;
}

void RxReader::Read(const Char& ch, RxReading& out)
{
    again_.push_back(ch);
    ReadAgain(out);
}

void RxReader::ReadAgain(RxReading& out)
{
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
        Text(ch, out);
        break;
    case QspFrameReader::Step::Control:
        out.frames.push_back(RxQspFrame{-1, -1, static_cast<unsigned char>(ch.c), false, {}});
        Text(ch, out);
        break;
    case QspFrameReader::Step::Inside:
        if (!wasInFrame) {
            held_.clear();
            judged_ = 0;
        }
        held_.push_back(ch);
        held_.back().lineEnd = IsLineEnd(ch.c) && frames_.TextSize() > textBefore;
        break;
    case QspFrameReader::Step::Dropped:
    case QspFrameReader::Step::Discarded:
    case QspFrameReader::Step::Restarted:
        held_.push_back(ch);
        GiveUp(out);
        break;
    case QspFrameReader::Step::Complete:
        out.frames.push_back(RxQspFrame{General::LettersToUnitId(frames_.Letters()), frames_.Port(),
                                        frames_.Function(), frames_.Transparent(), frames_.TakeData()});
        // The frame stands for its SOH alone: a control character that ends a line in progress.
        text_.inLine = false;
        held_.clear();
        judged_ = 0;
        CutsCleared();
        break;
    }
}

void RxReader::GiveUp(RxReading& out)
{
    frames_.Reset();
    std::vector<Char> held = std::move(held_);
    held_.clear();
    judged_ = 0;
    if (held.empty())
        return;
    Text(held.front(), out);
    again_.insert(again_.begin(), held.begin() + 1, held.end());
}

void RxReader::Text(const Char& ch, RxReading& out)
{
    // A line whose end went out while its frame was open goes out no second time.
    if (text_.Take(ch.c) && !ch.shown)
        Emit(text_.line, out);
}

bool RxReader::LineCutter::Take(char ch)
{
    if (!IsPrintable(static_cast<unsigned char>(ch))) {
        inLine = false;
        return false;
    }
    if (!inLine) {
        if (!IsLineEnd(ch)) {
            line.assign(1, ch);
            inLine = true;
        }
        return false;
    }
    if (IsLineEnd(ch)) {
        inLine = false;
        return true;
    }
    line.push_back(ch);
    if (line.size() > kMaxCrLfLine)
        inLine = false;
    return false;
}

void RxReader::Emit(const std::string& line, RxReading& out)
{
    lines_[static_cast<std::size_t>(writeIndex_)] = line;
    writeIndex_ = (writeIndex_ + 1) & 31;
    out.lines.push_back(line);
}

const std::string& RxReader::Line(int position) const
{
    static const std::string empty;
    if (position < 0 || position >= static_cast<int>(lines_.size()))
        return empty;
    return lines_[static_cast<std::size_t>(position)];
}

} // namespace LinkCodec
