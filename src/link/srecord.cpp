/*
 * Builds the hexadecimal body of an S-record and finds such records again in a stream of
 * characters. The decoder handles one character at a time and keeps its state and partial sums in
 * the object, so a record may be split over several chunks. It writes straight into the current
 * ring slot and moves to the next slot only when the checksum agrees, so a failed record's slot is
 * used again. The result of Decode tells the caller which slots to read.
 */
#include "link/srecord.h"

#include "foundation/general.h"
#include "link/qsp.h"

#include <algorithm>
#include <utility>

namespace LinkCodec {

namespace {

bool IsPrintable(int c) { return (c >= 32 && c <= 126) || c == '\r' || c == '\n'; }

// Value of a hexadecimal digit of either case, or -1.
int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Three records from position 5 on give 3 * 256 + 5 = 773. The position is relative to the link's
// ring base, not to the whole ring.
std::uint16_t PackResult(int count, int first)
{
    return count > 0 ? static_cast<std::uint16_t>(count * 256 + first) : std::uint16_t{0};
}

} // namespace

std::string MessSRecord(std::uint32_t tmpAddr, std::span<const std::uint8_t> dataBuf)
{
    // A 16-bit address serves while the address and that of the last data byte fit it.
    const std::size_t fitsShort = std::min<std::size_t>(dataBuf.size(), 252);
    // The sum is made in 64 bits so that a large address cannot wrap to a small one. Address 65535
    // with one data byte gives 65535 and stays short; with two bytes it gives 65536 and needs
    // three address bytes.
    const std::uint64_t lastShort = std::uint64_t{tmpAddr} + (fitsShort > 0 ? fitsShort - 1 : 0);
    const bool longAddress = lastShort > 65535;

    const int addressBytes = longAddress ? 3 : 2;
    const std::size_t dataBytes =
        std::min<std::size_t>(dataBuf.size(), static_cast<std::size_t>(254 - addressBytes));
    // The count covers address, data and checksum but not itself: 3 data bytes with a short
    // address give 6. The cut above keeps it at 255 or less, so it fits two digits.
    const int count = static_cast<int>(dataBytes) + addressBytes + 1;

    std::string text;
    text.reserve(2 * (dataBytes + 5));
    // Subtracting each byte from 255 leaves the one's complement of the sum's low byte: 6 + 16 + 0
    // + 1 + 2 + 3 = 28 gives 227, written E3.
    int checksum = 255;
    const auto putByte = [&](int value) {
        text += General::Hex2(value);
        checksum = (checksum - value) & 255;
    };
    putByte(count);
    if (longAddress)
        putByte(static_cast<int>((tmpAddr >> 16) & 0xFFu));
    putByte(static_cast<int>((tmpAddr >> 8) & 0xFFu));
    putByte(static_cast<int>(tmpAddr & 0xFFu));
    for (std::size_t i = 0; i < dataBytes; ++i)
        putByte(dataBuf[i]);
    text += General::Hex2(checksum);
    return text;
}

// States: 0 hunt, 1 type digit, 2-3 count, 4-5 address bytes, 6-7 data bytes and checksum.
SRecordDecoder::SRecordDecoder(int ringBase)
    : ringBase_(ringBase == kPrimaryRingBase ? kPrimaryRingBase : kSecondaryRingBase)
{
}

std::uint16_t SRecordDecoder::Decode(std::string_view chunk)
{
    auto& ring = SRecordRing();
    int count = 0;
    int first = 0;
    for (const char ch : chunk) {
        // Stopping here keeps one chunk from going round the ring and overwriting records it has
        // just counted.
        if (count >= kRxRingLinkEntries)
            break;
        const int c = static_cast<unsigned char>(ch);
        // CR and LF pass this test, but they are no hexadecimal digits, so they too break off a
        // record in progress.
        if (!IsPrintable(c)) {
            state_ = 0;
            continue;
        }
        SRecordLine& slot = ring[static_cast<std::size_t>(ringBase_ + writeIndex_)];
        const int digit = HexValue(c);
        // A character a record state does not expect is looked at again as a record start.
        bool again = true;
        // Runs at most twice, because a repeat starts in state 0 and the hunt never asks for
        // another. In "SS1" the second S is no type digit, so it goes back to the hunt and starts
        // the record.
        while (again) {
            again = false;
            switch (state_) {
            case 1:
                if (c >= '0' && c <= '9') {
                    const int type = c - '0';
                    addressBytes_ = type == 2 ? 3 : (type == 8 ? 1 : 2);
                    weight_ = type == 2 ? 65536 : (type == 8 ? 1 : 256);
                    overhead_ = addressBytes_ + 1;
                    slot.typeDigit = static_cast<std::int16_t>(type);
                    state_ = 2;
                } else {
                    state_ = 0;
                    again = true;
                }
                break;
            case 2:
            case 4:
            case 6:
                if (digit >= 0) {
                    byteValue_ = digit * 16;
                    ++state_;
                } else {
                    state_ = 0;
                    again = true;
                }
                break;
            case 3:
                if (digit < 0) {
                    state_ = 0;
                    again = true;
                    break;
                }
                byteValue_ += digit;
                bytesExpected_ = byteValue_;
                checksum_ = (checksum_ + byteValue_) & 255;
                // A count of 6 with two address bytes has an overhead of 3 and leaves 3 data
                // bytes. A result of 0 is a valid record without data.
                slot.dataCount = byteValue_ - overhead_;
                byteValue_ = 0;
                // The count must cover the address bytes and the checksum.
                state_ = slot.dataCount >= 0 ? 4 : 0;
                break;
            case 5:
                if (digit < 0) {
                    state_ = 0;
                    again = true;
                    break;
                }
                byteValue_ += digit;
                // The high byte comes first: for address 1000 hexadecimal, 16 * 256 is added, then
                // the weight drops to 1 and the second byte adds 0.
                slot.address += weight_ * byteValue_;
                checksum_ = (checksum_ + byteValue_) & 255;
                byteValue_ = 0;
                --bytesExpected_;
                if (--addressBytes_ > 0) {
                    weight_ /= 256;
                    state_ = 4;
                } else {
                    state_ = 6;
                }
                break;
            case 7:
                if (digit < 0) {
                    state_ = 0;
                    again = true;
                    break;
                }
                byteValue_ += digit;
                checksum_ = (checksum_ + byteValue_) & 255;
                // After the address this counter holds the data bytes plus the checksum, so the
                // byte that brings it to 0 is the checksum and is not stored.
                if (--bytesExpected_ <= 0) {
                    state_ = 0;
                    if (checksum_ == 0) {
                        if (count == 0)
                            first = writeIndex_;
                        ++count;
                        writeIndex_ = (writeIndex_ + 1) & 31;
                    }
                } else {
                    // A byte beyond the slot's capacity is not stored, but it still counts towards
                    // the checksum and the length.
                    if (dataIndex_ >= 0 && dataIndex_ < kSRecordDataCapacity)
                        slot.data[static_cast<std::size_t>(dataIndex_)] =
                            static_cast<std::uint8_t>(byteValue_);
                    ++dataIndex_;
                    state_ = 6;
                }
                byteValue_ = 0;
                break;
            default: // 0: hunt for a record letter
                state_ = 0;
                // Any capital letter claims the slot, so the fields of an older record in it are
                // lost even if no valid record follows.
                if (c >= 'A' && c <= 'Z') {
                    slot.typeLetter = static_cast<std::int16_t>(c);
                    slot.typeDigit = 0;
                    slot.dataCount = 0;
                    slot.address = 0;
                    dataIndex_ = 0;
                    byteValue_ = 0;
                    // Starting at 1 makes a good record end at 0: 1 + 28 + 227 = 256, whose low
                    // byte is 0.
                    checksum_ = 1;
                    state_ = 1;
                }
                break;
            }
        }
    }
    return PackResult(count, first);
}

} // namespace LinkCodec
