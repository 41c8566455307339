// Private-profile (INI) files, read and written one key at a time.
//
// Section and key names compare case-insensitively (ASCII) with surrounding blanks ignored;
// the first matching section and key win. A value enclosed in matching single or double
// quotes reads without them. Writes replace a value in place and keep every other line,
// comment, order and the file's line ends; a new key goes after the last key line of its
// section, a new section at the end of the file. New files get CR LF line ends. Bytes are
// kept as they are (no encoding conversion). Each write replaces the whole file atomically
// (temporary file beside it, then rename), so either the old or the new file is on disk.
//
// File names must be absolute: a relative name is rejected (reads give the default, writes
// fail), so nothing is ever resolved against the working directory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Platform {

// The value of key in section, or defaultValue when the file, section or key is missing.
// The result is cut to bufferSize - 1 characters (an empty string for bufferSize 0 or 1).
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, std::size_t bufferSize,
                                    const std::string& fileName);

// Sets key=value in section, creating the key, section or file as needed.
// Returns false when the file cannot be written (or a name is empty / not absolute).
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName);

// Replaces the whole content of section by the key lines in text. Lines are separated by
// '\0' (a double '\0' or the end of text ends the list), CR LF, LF or CR. The section is created
// at the end of the file when missing. Returns false when the file cannot be written.
bool WritePrivateProfileSection(const std::string& section, const std::string& text,
                                const std::string& fileName);

// The key names of section, in file order, as written (trimmed); a key that occurs more than
// once is listed each time, a line without "=" not at all. Empty when the file or section is
// missing.
std::vector<std::string> GetPrivateProfileSectionKeys(const std::string& section,
                                                      const std::string& fileName);

// True when GetPrivateProfileString takes a value for key from section, not its default: the
// first line of key there carries "=" (names compared case-blind, surrounding blanks trimmed).
bool PrivateProfileKeyExists(const std::string& section, const std::string& key,
                             const std::string& fileName);

// Removes every line of key in section. Returns true when the file is left without the key
// (also when it had none); false when the file cannot be written.
bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const std::string& fileName);

// Removes every section of that name with all its lines. True when the file is left without
// it (also when it had none); false when the file cannot be written.
bool DeletePrivateProfileSection(const std::string& section, const std::string& fileName);

// Holds one file in memory while alive: the reads and writes of the profile calls on that
// file work on the copy, and the file is stored once, atomically, when the outermost batch
// for it ends (Commit, or the destructor). Writes inside a batch report success when they
// could be made on the copy; Commit tells whether the file was written. The file is stored
// only when every write of the batch succeeded: one refused write (a name or value that
// cannot be stored, a file that could not be read) leaves the file on disk as it was.
class ProfileBatch {
public:
    explicit ProfileBatch(const std::string& fileName);
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;

    // Ends this batch; the outermost one stores the file. Returns whether it was stored
    // (an inner batch: whether the copy is still good).
    bool Commit();

private:
    std::string path_;
    bool done_ = false;
    bool ok_ = false;
};

// Holds one file parsed in memory while alive, for reading: the reads of the profile calls on
// that file go through the one copy instead of opening and parsing the file for each key, with
// the same results. Writes still go to the file as usual and bring the copy up to date.
// Batches of the same file nest; the copy lives until the outermost one ends.
class ProfileReadBatch {
public:
    explicit ProfileReadBatch(const std::string& fileName);
    ~ProfileReadBatch();
    ProfileReadBatch(const ProfileReadBatch&) = delete;
    ProfileReadBatch& operator=(const ProfileReadBatch&) = delete;

private:
    std::string path_;
};

} // namespace Platform
