// Reading and writing the values of the program's INI-format data files one key at a time,
// in the text forms those files use: integers, Booleans ("True"/"False"), texts, floats in
// the locale's form, frequencies in MHz, unit-ID letters, RSSI levels and comma-separated
// rows. Every read passes the field's current value as the default, so a missing key or a
// value that does not convert leaves the field as it was.
#pragma once

#include "platform/profile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ParamFiles {

// Text forms shared by readers and writers.
std::optional<bool> ParseBoolean(std::string_view text);
// A frequency in Hz as MHz with six decimals ("450.012500", the locale's separator).
std::string MhzText(std::int32_t freq);
// A 32-bit float as the general number text of up to seven significant digits, or more when
// seven do not read back as the same float.
std::string SingleText(float value);

// Reads one file: it is parsed once, when the reader is made, and every key comes from that
// copy while the reader lives.
class IniReader {
public:
    explicit IniReader(std::string fileName) : fileName_(std::move(fileName)), batch_(fileName_) {}

    // The text of a key, or defaultText when missing (not normalised). Line breaks in a value
    // (a lone CR inside a line) are dropped, so that the text can be saved again.
    std::string Text(std::string_view section, std::string_view key, std::string_view defaultText) const;
    void ReadText(std::string_view section, std::string_view key, std::string& field) const;

    // Numbers (normalised to the locale first); a value that does not convert or does not fit
    // the field leaves it unchanged. The std::optional forms give nothing for a value that
    // does not convert.
    std::optional<std::int16_t> Int16(std::string_view section, std::string_view key,
                                      std::int16_t defaultValue) const;
    std::optional<std::int32_t> Int32(std::string_view section, std::string_view key,
                                      std::int32_t defaultValue) const;
    std::optional<double> Double(std::string_view section, std::string_view key,
                                 double defaultValue) const;
    // The value of a key the file holds; nothing when the file lacks the key or its value does
    // not convert. For keys whose absence means something of its own: every value the field
    // can hold, -1 included, reads as itself.
    std::optional<std::int16_t> HeldInt16(std::string_view section, std::string_view key) const;
    void Read(std::string_view section, std::string_view key, std::int16_t& field) const;
    void Read(std::string_view section, std::string_view key, std::int32_t& field) const;
    void Read(std::string_view section, std::string_view key, double& field) const;
    void Read(std::string_view section, std::string_view key, float& field) const;
    void Read(std::string_view section, std::string_view key, bool& field) const;
    std::optional<bool> Boolean(std::string_view section, std::string_view key, bool defaultValue) const;

    // A frequency in MHz into a field in Hz (rounded, halves to even).
    void Mhz(std::string_view section, std::string_view key, std::int32_t& freqHz) const;
    // An RSSI threshold written as a level in dB (with or without its sign) into a raw-scale
    // field. The level is taken in 32 bits, so the levels of raw values near the bottom of the
    // 16-bit range (-32768 is written as 32898) read back.
    void Rssi(std::string_view section, std::string_view key, std::int16_t& rawLevel) const;
    // Unit-ID letters into an unsigned 32-bit value.
    void Letters(std::string_view section, std::string_view key, std::uint32_t& value) const;
    // Comma-separated two-digit hex values over the entries (a short list changes only the
    // first entries, an empty text nothing, an empty piece gives 0).
    void HexRow(std::string_view section, std::string_view key, std::span<std::int16_t> row) const;
    // Comma-separated integers over the entries (a piece that does not convert keeps its entry).
    void IntegerList(std::string_view section, std::string_view key, std::span<std::int16_t> entries) const;

    // Whether the file holds the section with at least one key, and whether it holds the key
    // (names compared as the reads compare them: without regard to case or surrounding blanks).
    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    Platform::ProfileReadBatch batch_;
};

// Writes key by key. After the first write that fails nothing more is written and Ok() is
// false, so the caller can tell the operator once.
class IniWriter {
public:
    // The file is held in memory while the writer lives and stored once, by Ok(), and only
    // when every write succeeded: a failed save leaves the file as it was.
    explicit IniWriter(std::string fileName) : fileName_(std::move(fileName)), batch_(fileName_) {}

    // A text with blanks at either end, or enclosed in quotes, is written enclosed in double
    // quotes, so that it reads back unchanged.
    void Text(std::string_view section, std::string_view key, std::string_view value);
    void Integer(std::string_view section, std::string_view key, std::int64_t value);
    void Boolean(std::string_view section, std::string_view key, bool value);
    void Double(std::string_view section, std::string_view key, double value);
    void Single(std::string_view section, std::string_view key, float value);
    void Mhz(std::string_view section, std::string_view key, std::int32_t freqHz);
    // 130 minus the raw value, in 32 bits (never cut to 16: every raw value up to 130 reads
    // back as itself; a raw value above 130 is a level above 0 dBm, which the sign-blind
    // reading takes for the level below 0 dBm of the same size).
    void Rssi(std::string_view section, std::string_view key, std::int16_t rawLevel);
    void Letters(std::string_view section, std::string_view key, std::uint32_t value);
    void HexRow(std::string_view section, std::string_view key, std::span<const std::int16_t> row);
    void IntegerList(std::string_view section, std::string_view key, std::span<const std::int16_t> entries);
    // Removes a key (used to drop keys of older layouts); a failure counts as a failed write.
    void Remove(std::string_view section, std::string_view key);
    // Removes a section with all its keys.
    void RemoveSection(std::string_view section);

    // Stores the file (the first call) and tells whether every write reached it.
    bool Ok()
    {
        const bool stored = batch_.Commit();
        ok_ = ok_ && stored;
        return ok_;
    }
    const std::string& FileName() const { return fileName_; }

private:
    void Put(std::string_view section, std::string_view key, std::string_view value);

    std::string fileName_;
    Platform::ProfileBatch batch_;
    bool ok_ = true;
};

// Tells the operator that a file could not be written (a message box titled "File Error").
void ReportWriteFailure(const std::string& fileName);

// True when fileName names an existing regular file (never resolved against the working
// directory: a relative name gives false).
bool FileExists(const std::string& fileName);

} // namespace ParamFiles
