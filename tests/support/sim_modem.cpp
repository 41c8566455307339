#include "sim_modem.h"

#include <unistd.h>

#include <algorithm>
#include <array>

namespace {

constexpr char kSoh = 1;
constexpr char kStx = 2;
constexpr char kEot = 4;
constexpr char kAck = 6;
constexpr char kDle = 16;
constexpr char kCr = 13;

} // namespace

const std::string& SimModem::DefaultBanner()
{
    static const std::string banner = "001:LUMENWAVE v2.10.05 Zoruvur-MX BCD \"Lab unit 3\"";
    return banner;
}

std::string SimModem::Frame(const std::string& unitLetters, int port, char function,
                            const std::string& text, bool withCr, bool badBlockCheck)
{
    std::string frame(1, kSoh);
    frame += unitLetters;
    if (port >= 0 && port <= 9) {
        frame += '.';
        frame += static_cast<char>('0' + port);
    }
    frame += function;
    frame += kStx;
    frame += text;
    if (withCr)
        frame += kCr;
    frame += kEot;
    int check = 0;
    for (const char c : frame)
        check ^= static_cast<unsigned char>(c);
    if (badBlockCheck)
        check ^= 0x55;
    frame += static_cast<char>(check);
    return frame;
}

SimModem::SimModem(PtyPair& pty) : pty_(pty)
{
    replies_[""] = DefaultBanner();
    replies_["GETRev"] = "001:3";
    replies_["LIST"] = "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                       "T1=03 X04 T2=05 PM=06 RM=07 DM=08 BF=0100/0200";
    notifier_ = std::make_unique<QSocketNotifier>(pty_.MasterFd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
}

SimModem::~SimModem() = default;

void SimModem::OnReadable()
{
    std::array<char, 1024> buffer{};
    while (true) {
        const ssize_t n = ::read(pty_.MasterFd(), buffer.data(), buffer.size());
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            Take(buffer[static_cast<std::size_t>(i)]);
    }
}

void SimModem::Take(char c)
{
    switch (state_) {
    case State::Hunt:
        if (c == kAck) {
            ++acksReceived_;
        } else if (c == kSoh) {
            raw_.assign(1, c);
            blockCheck_ = static_cast<unsigned char>(c);
            transparent_ = false;
            state_ = State::Body;
        }
        break;
    case State::Body:
        if (c == kDle) {
            // After the function letter: a transparent frame; in its text: the next
            // character is literal; before the closing EOT: the end.
            if (!transparent_ && raw_.find(kStx) == std::string::npos) {
                transparent_ = true;
            } else if (transparent_) {
                state_ = State::DleInText;
            }
            break;
        }
        raw_ += c;
        blockCheck_ ^= static_cast<unsigned char>(c);
        if (c == kEot && !transparent_)
            state_ = State::BlockCheck;
        if (raw_.size() > 4096)
            state_ = State::Hunt;
        break;
    case State::DleInText:
        raw_ += c;
        blockCheck_ ^= static_cast<unsigned char>(c);
        state_ = c == kEot ? State::BlockCheck : State::Body;
        break;
    case State::BlockCheck:
        blockCheck_ ^= static_cast<unsigned char>(c);
        state_ = State::Hunt;
        if (blockCheck_ != 0)
            ++badFrames_;
        else
            FrameComplete();
        break;
    }
}

void SimModem::FrameComplete()
{
    // raw_: SOH letters ["." digit] function STX text [CR] EOT
    std::size_t pos = 1;
    std::string letters;
    while (pos < raw_.size() && raw_[pos] >= 'A' && raw_[pos] <= 'P')
        letters += raw_[pos++];
    if (pos < raw_.size() && raw_[pos] == '.')
        pos += 2;
    if (pos >= raw_.size())
        return;
    const char function = raw_[pos++];
    if (pos < raw_.size() && raw_[pos] == kStx)
        ++pos;
    std::string text = raw_.substr(pos, raw_.size() - pos - 1); // up to the EOT
    if (!text.empty() && text.back() == kCr)
        text.pop_back();
    lastBaud_ = pty_.SlaveBaudRate();
    if (function != 's') {
        ++ignored_;
        return;
    }
    commands_.push_back(text);
    if (silent_ || (onlyAtBaud_ != 0 && lastBaud_ != onlyAtBaud_)) {
        ++ignored_;
        return;
    }
    Answer(letters, text);
}

void SimModem::Answer(const std::string& letters, const std::string& text)
{
    std::string out;
    if (!noAck_)
        out += kAck;
    const auto reply = replies_.find(text);
    if (reply == replies_.end()) {
        ++ignored_;
        pty_.WriteMaster(out);
        return;
    }
    const std::string& body = reply->second;
    const auto frames = static_cast<std::size_t>(splitFrames_);
    const std::size_t piece = std::max<std::size_t>(1, (body.size() + frames - 1) / frames);
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < body.size(); start += piece)
        parts.push_back(body.substr(start, piece));
    if (parts.empty())
        parts.emplace_back();
    // Only the last frame of a split reply closes the line with its CR.
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += Frame(letters, 0, 's', parts[i], i + 1 == parts.size(), badBlockCheck_);
    ++answered_;
    pty_.WriteMaster(out);
}
