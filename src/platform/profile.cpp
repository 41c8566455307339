#include "platform/profile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace Platform {
namespace {

constexpr char kCrLf[] = "\r\n";
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string Trim(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerName(const std::string& s)
{
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    return lower;
}

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// A C string argument ends at its first NUL.
std::string CutAtNul(const std::string& s)
{
    const auto nul = s.find('\0');
    return nul == std::string::npos ? s : s.substr(0, nul);
}

bool HasLineBreak(const std::string& s)
{
    return s.find_first_of("\r\n") != std::string::npos;
}

// The file name as a QString, or nothing when it is empty or not absolute.
std::optional<QString> ResolveFileName(const std::string& fileName)
{
    if (fileName.empty() || fileName.find('\0') != std::string::npos)
        return std::nullopt;
    const QString path = QFile::decodeName(QByteArray(fileName.data(), static_cast<qsizetype>(fileName.size())));
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    return path;
}

enum class LineKind { Blank, Comment, Section, Key, Other };

struct Line {
    std::string text; // without its line end
    std::string end;  // "\r\n", "\n", "\r" or "" (last line without one)
};

struct LineInfo {
    LineKind kind = LineKind::Blank;
    std::string name;              // section or key name, trimmed
    std::optional<std::string> value; // key value, trimmed; none for a key line without '='
    std::size_t valueStart = 0;    // offset of the value in the line (key lines with '=')
};

LineInfo Classify(const std::string& text)
{
    LineInfo info;
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    if (first == text.size())
        return info;
    if (text[first] == ';') {
        info.kind = LineKind::Comment;
        return info;
    }
    if (text[first] == '[') {
        const auto close = text.find(']', first + 1);
        const auto stop = close == std::string::npos ? text.size() : close;
        info.kind = LineKind::Section;
        info.name = Trim(text.substr(first + 1, stop - first - 1));
        return info;
    }
    const auto eq = text.find('=');
    if (eq == std::string::npos) {
        info.kind = LineKind::Key;
        info.name = Trim(text);
        return info;
    }
    info.name = Trim(text.substr(0, eq));
    if (info.name.empty()) {
        info.kind = LineKind::Other;
        return info;
    }
    info.kind = LineKind::Key;
    std::size_t v = eq + 1;
    while (v < text.size() && IsBlank(text[v]))
        ++v;
    info.valueStart = v;
    info.value = Trim(text.substr(v));
    return info;
}

std::string Unquote(const std::string& value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

class IniDocument {
public:
    static IniDocument Parse(const std::string& bytes)
    {
        IniDocument doc;
        std::size_t pos = 0;
        if (bytes.compare(0, 3, kUtf8Bom) == 0) {
            doc.bom_ = kUtf8Bom;
            pos = 3;
        }
        while (pos < bytes.size()) {
            // A line ends at CR LF, LF or a CR alone (files from other installations).
            const auto stop = bytes.find_first_of("\r\n", pos);
            Line line;
            if (stop == std::string::npos) {
                line.text = bytes.substr(pos);
                pos = bytes.size();
            } else {
                line.text = bytes.substr(pos, stop - pos);
                if (bytes.compare(stop, 2, kCrLf) == 0)
                    line.end = kCrLf;
                else
                    line.end = bytes.substr(stop, 1);
                pos = stop + line.end.size();
            }
            doc.lines_.push_back(std::move(line));
        }
        doc.info_.reserve(doc.lines_.size());
        for (const auto& line : doc.lines_)
            doc.info_.push_back(Classify(line.text));
        return doc;
    }

    std::string Serialise() const
    {
        std::string out = bom_;
        for (const auto& line : lines_) {
            out += line.text;
            out += line.end;
        }
        return out;
    }

    struct Range {
        std::size_t header; // index of the "[section]" line
        std::size_t end;    // one past the section's last line
    };

    // The first section of that name.
    std::optional<Range> FindSection(const std::string& name) const
    {
        const Index& index = GetIndex();
        const auto it = index.sections.find(LowerName(name));
        if (it == index.sections.end())
            return std::nullopt;
        const std::size_t header = index.entries[it->second].header;
        std::size_t end = header + 1;
        while (end < info_.size() && info_[end].kind != LineKind::Section)
            ++end;
        return Range{header, end};
    }

    // The first key line of that name in the section found by FindSection.
    std::optional<std::size_t> FindKey(const Range& range, const std::string& key) const
    {
        const Index& index = GetIndex();
        const auto section = index.sections.find(LowerName(info_[range.header].name));
        if (section != index.sections.end() && index.entries[section->second].header == range.header) {
            const auto& keys = index.entries[section->second].keys;
            const auto it = keys.find(LowerName(key));
            if (it == keys.end())
                return std::nullopt;
            return it->second;
        }
        for (std::size_t i = range.header + 1; i < range.end; ++i)
            if (info_[i].kind == LineKind::Key && SameName(info_[i].name, key))
                return i;
        return std::nullopt;
    }

    // Where a new key line of the section goes: after its last key line, else after its header.
    std::size_t InsertionPoint(const Range& range) const
    {
        std::size_t at = range.header + 1;
        for (std::size_t i = range.header + 1; i < range.end; ++i)
            if (info_[i].kind == LineKind::Key || info_[i].kind == LineKind::Other)
                at = i + 1;
        return at;
    }

    const LineInfo& Info(std::size_t i) const { return info_[i]; }
    const std::string& Text(std::size_t i) const { return lines_[i].text; }

    void ReplaceLine(std::size_t i, std::string text)
    {
        lines_[i].text = std::move(text);
        LineInfo info = Classify(lines_[i].text);
        // A new value under the same name leaves the index as it is.
        if (info.kind != info_[i].kind || info.name != info_[i].name)
            index_.reset();
        info_[i] = std::move(info);
    }

    void InsertLine(std::size_t at, std::string text)
    {
        // The line before must end, or the new one would join it.
        const std::string newline = Newline();
        if (at > 0 && lines_[at - 1].end.empty())
            lines_[at - 1].end = newline;
        Line line{std::move(text), newline};
        info_.insert(info_.begin() + static_cast<std::ptrdiff_t>(at), Classify(line.text));
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
        IndexInsertedLine(at);
        if (newline == "\r" || (at > 0 && lines_[at - 1].end == "\r"))
            mayJoin_ = true;
    }

    void EraseLine(std::size_t i)
    {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
        info_.erase(info_.begin() + static_cast<std::ptrdiff_t>(i));
        index_.reset();
        if (i > 0 && lines_[i - 1].end == "\r")
            mayJoin_ = true;
    }

    // Run after each change: a line ending in a CR alone followed by an empty line ending in
    // LF would be read back as one line ending in CR LF, losing the empty line. The first
    // line then ends in CR LF, so that the document stays what its file reads back as (a
    // batch goes on from the same lines as writes made one by one). Only files with CR line
    // ends can come to this.
    void Settle()
    {
        if (!mayJoin_)
            return;
        mayJoin_ = false;
        for (std::size_t i = 0; i + 1 < lines_.size(); ++i)
            if (lines_[i].end == "\r" && lines_[i + 1].text.empty() && lines_[i + 1].end == "\n")
                lines_[i].end = kCrLf;
    }

    std::size_t LineCount() const { return lines_.size(); }

    // Appends "[section]" at the end of the file and returns its range.
    Range AppendSection(const std::string& section)
    {
        InsertLine(lines_.size(), "[" + section + "]");
        return Range{lines_.size() - 1, lines_.size()};
    }

private:
    // Where the first section of each name and the first key of each name in it are, so that
    // a lookup does not walk the file. Built on the first lookup; kept up to date while lines
    // are replaced under the same name or inserted as key, comment or blank lines, dropped
    // (and built again when next needed) on any other change.
    struct SectionEntry {
        std::size_t header;
        std::unordered_map<std::string, std::size_t> keys; // lower-case key -> first key line
        std::size_t lastKey = 0; // the greatest line in keys (header when there is none)
    };
    struct Index {
        std::unordered_map<std::string, std::size_t> sections; // lower-case name -> entries
        std::vector<SectionEntry> entries;
    };

    const Index& GetIndex() const
    {
        if (!index_) {
            Index index;
            SectionEntry* current = nullptr; // the section being walked, when it is a first one
            for (std::size_t i = 0; i < info_.size(); ++i) {
                const LineInfo& info = info_[i];
                if (info.kind == LineKind::Section) {
                    current = nullptr;
                    const auto [it, added] = index.sections.try_emplace(LowerName(info.name), index.entries.size());
                    if (added) {
                        index.entries.push_back(SectionEntry{i, {}, i});
                        current = &index.entries.back();
                    }
                } else if (info.kind == LineKind::Key && current != nullptr) {
                    if (current->keys.try_emplace(LowerName(info.name), i).second)
                        current->lastKey = i;
                }
            }
            index_ = std::move(index);
        }
        return *index_;
    }

    void IndexInsertedLine(std::size_t at)
    {
        if (!index_)
            return;
        const LineInfo& info = info_[at];
        if (info.kind == LineKind::Section) {
            index_.reset();
            return;
        }
        // Lines are mostly added after the last key of a section (a file being written from
        // scratch): then no key line of that section or the ones before it moves.
        for (SectionEntry& entry : index_->entries) {
            if (entry.header >= at)
                ++entry.header;
            if (entry.lastKey < at)
                continue;
            ++entry.lastKey;
            for (auto& key : entry.keys)
                if (key.second >= at)
                    ++key.second;
        }
        if (info.kind != LineKind::Key)
            return;
        std::size_t header = at;
        while (header > 0 && info_[header - 1].kind != LineKind::Section)
            --header;
        if (header == 0)
            return; // a key line before any section belongs to none
        --header;
        const auto section = index_->sections.find(LowerName(info_[header].name));
        if (section == index_->sections.end() || index_->entries[section->second].header != header)
            return;
        auto& keys = index_->entries[section->second].keys;
        const auto [it, added] = keys.try_emplace(LowerName(info.name), at);
        if (!added && it->second > at)
            it->second = at;
        auto& entry = index_->entries[section->second];
        entry.lastKey = std::max(entry.lastKey, at);
    }

    std::string bom_;
    // New lines end as the file's first line end does (CR LF when none has one). Taken from
    // the lines as they are now, so that a document changed in memory goes on as the file it
    // would be read back from.
    std::string Newline() const
    {
        for (const Line& line : lines_)
            if (!line.end.empty())
                return line.end;
        return kCrLf;
    }

    std::vector<Line> lines_;
    std::vector<LineInfo> info_;
    mutable std::optional<Index> index_;
    bool mayJoin_ = false; // a change put a line ending in a CR alone before another
};

// Reads the whole file; nothing when it does not exist or cannot be read.
std::optional<std::string> ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The document to change: the file's content, or an empty document when there is no file.
// Nothing when a file exists but cannot be read (it must not be replaced by a new one).
std::optional<IniDocument> LoadForWrite(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return IniDocument::Parse({});
    if (!info.isFile())
        return std::nullopt;
    const auto bytes = ReadBytes(path);
    if (!bytes)
        return std::nullopt;
    return IniDocument::Parse(*bytes);
}

// Replaces the file as a whole: a temporary file beside it, then a rename.
bool SaveAtomically(const QString& path, const std::string& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Writes the document unless it is unchanged.
bool Store(const QString& path, const IniDocument& doc, const std::string& before)
{
    const std::string after = doc.Serialise();
    if (after == before && QFileInfo::exists(path))
        return true;
    return SaveAtomically(path, after);
}

// Section and key names that can be written: not empty, and unable to start a new line,
// a new section or a value.
bool WritableSection(const std::string& section)
{
    return !Trim(section).empty() && !HasLineBreak(section) && section.find(']') == std::string::npos;
}

bool WritableKey(const std::string& key)
{
    const std::string name = Trim(key);
    return !name.empty() && !HasLineBreak(key) && key.find('=') == std::string::npos
        && name.front() != '[' && name.front() != ';';
}

// Splits a section's text into its lines: '\0'-separated (a double '\0' ends the list),
// or separated by the line ends the file reader knows (CR LF, LF, CR), so that every line
// written reads back as that line. Empty lines are dropped.
std::vector<std::string> SplitSectionText(const std::string& text)
{
    std::vector<std::string> lines;
    std::string current;
    auto flush = [&] {
        if (!Trim(current).empty())
            lines.push_back(current);
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            if (current.empty() && i > 0 && text[i - 1] == '\0')
                break;
            flush();
        } else if (c == '\n' || c == '\r') {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return lines;
}

// Files that a ProfileBatch holds in memory: their document, as loaded, changed by the
// writes of the batch and stored once when the outermost batch ends.
struct BatchedFile {
    QString path;
    std::optional<IniDocument> doc; // nothing when the file could not be read
    std::string before;
    int depth = 0;
    bool failed = false;
};

// The process-wide list of held files of one kind (one entry per file).
template <typename Held>
std::vector<Held>& HeldFiles()
{
    static std::vector<Held> files;
    return files;
}

template <typename Held>
Held* FindHeld(const QString& path)
{
    for (auto& held : HeldFiles<Held>())
        if (held.path == path)
            return &held;
    return nullptr;
}

std::vector<BatchedFile>& Batches() { return HeldFiles<BatchedFile>(); }
BatchedFile* FindBatch(const QString& path) { return FindHeld<BatchedFile>(path); }

// Files that a ProfileReadBatch holds parsed: the document as on disk (nothing when there is
// no readable file), brought up to date by every write that reaches the file.
struct ReadCopy {
    QString path;
    std::optional<IniDocument> doc;
    int depth = 0;
};

std::vector<ReadCopy>& ReadCopies() { return HeldFiles<ReadCopy>(); }
ReadCopy* FindReadCopy(const QString& path) { return FindHeld<ReadCopy>(path); }

std::optional<IniDocument> ReadDocument(const QString& path)
{
    const auto bytes = ReadBytes(path);
    if (!bytes)
        return std::nullopt;
    return IniDocument::Parse(*bytes);
}

// The document of a file as a reader sees it: the write batch's copy, else the read batch's,
// else the file's content (kept in holder). Null when there is no readable file.
const IniDocument* DocumentForRead(const QString& path, std::optional<IniDocument>& holder)
{
    if (const BatchedFile* batch = FindBatch(path))
        return batch->doc ? &*batch->doc : nullptr;
    if (const ReadCopy* copy = FindReadCopy(path))
        return copy->doc ? &*copy->doc : nullptr;
    holder = ReadDocument(path);
    return holder ? &*holder : nullptr;
}

// Stores the document and keeps a read batch of the file in step with what is on disk.
bool StoreAndShare(const QString& path, const IniDocument& doc, const std::string& before)
{
    if (!Store(path, doc, before))
        return false;
    if (ReadCopy* copy = FindReadCopy(path))
        copy->doc = doc;
    return true;
}

// A write that is refused: inside a batch it spoils the batch, so that the file is not
// stored with part of the changes.
bool Refuse(const std::optional<QString>& path)
{
    if (path) {
        if (BatchedFile* batch = FindBatch(*path))
            batch->failed = true;
    }
    return false;
}

// Runs a change on the file's document and stores it (at once, or when the batch ends).
template <typename Change>
bool Modify(const QString& path, Change&& change)
{
    if (BatchedFile* batch = FindBatch(path)) {
        if (!batch->doc || batch->failed || !change(*batch->doc)) {
            batch->failed = true;
            return false;
        }
        batch->doc->Settle();
        return true;
    }
    auto doc = LoadForWrite(path);
    if (!doc)
        return false;
    const std::string before = doc->Serialise();
    if (!change(*doc))
        return false;
    doc->Settle();
    return StoreAndShare(path, *doc, before);
}

} // namespace

ProfileBatch::ProfileBatch(const std::string& fileName)
{
    const auto resolved = ResolveFileName(fileName);
    if (!resolved)
        return;
    path_ = resolved->toStdString();
    if (BatchedFile* batch = FindBatch(*resolved)) {
        ++batch->depth;
        return;
    }
    BatchedFile batch;
    batch.path = *resolved;
    batch.doc = LoadForWrite(*resolved);
    if (batch.doc)
        batch.before = batch.doc->Serialise();
    batch.depth = 1;
    Batches().push_back(std::move(batch));
}

ProfileBatch::~ProfileBatch()
{
    Commit();
}

bool ProfileBatch::Commit()
{
    if (done_ || path_.empty())
        return !path_.empty() && ok_;
    done_ = true;
    auto& batches = Batches();
    const QString path = QString::fromStdString(path_);
    for (auto it = batches.begin(); it != batches.end(); ++it) {
        if (it->path != path)
            continue;
        if (--it->depth > 0)
            return ok_ = !it->failed && it->doc.has_value();
        BatchedFile batch = std::move(*it);
        batches.erase(it);
        ok_ = !batch.failed && batch.doc && StoreAndShare(path, *batch.doc, batch.before);
        return ok_;
    }
    return ok_ = false;
}

ProfileReadBatch::ProfileReadBatch(const std::string& fileName)
{
    const auto resolved = ResolveFileName(fileName);
    if (!resolved)
        return;
    path_ = resolved->toStdString();
    if (ReadCopy* copy = FindReadCopy(*resolved)) {
        ++copy->depth;
        return;
    }
    ReadCopies().push_back(ReadCopy{*resolved, ReadDocument(*resolved), 1});
}

ProfileReadBatch::~ProfileReadBatch()
{
    if (path_.empty())
        return;
    auto& copies = ReadCopies();
    const QString path = QString::fromStdString(path_);
    for (auto it = copies.begin(); it != copies.end(); ++it) {
        if (it->path != path)
            continue;
        if (--it->depth == 0)
            copies.erase(it);
        return;
    }
}

namespace {

// The value of the first line of key in section as every reader takes it (names compared
// case-blind and trimmed); none when the file, the section or such a line with "=" is missing.
std::optional<std::string> FindValue(const std::string& section, const std::string& key,
                                     const std::string& fileName)
{
    const std::string sectionName = Trim(CutAtNul(section));
    const std::string keyName = Trim(CutAtNul(key));
    const auto path = ResolveFileName(fileName);
    if (!path || sectionName.empty() || keyName.empty())
        return std::nullopt;
    std::optional<IniDocument> holder;
    const IniDocument* loaded = DocumentForRead(*path, holder);
    if (loaded == nullptr)
        return std::nullopt;
    const IniDocument& doc = *loaded;
    const auto range = doc.FindSection(sectionName);
    if (!range)
        return std::nullopt;
    const auto line = doc.FindKey(*range, keyName);
    if (!line)
        return std::nullopt;
    return doc.Info(*line).value;
}

} // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, std::size_t bufferSize,
                                    const std::string& fileName)
{
    auto fit = [bufferSize](std::string value) {
        const std::size_t room = bufferSize == 0 ? 0 : bufferSize - 1;
        if (value.size() > room)
            value.resize(room);
        return value;
    };
    if (const auto value = FindValue(section, key, fileName))
        return fit(Unquote(*value));
    // As the platform does, the default loses its trailing blanks.
    std::string fallback = CutAtNul(defaultValue);
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.pop_back();
    return fit(fallback);
}

bool PrivateProfileKeyExists(const std::string& section, const std::string& key,
                             const std::string& fileName)
{
    return FindValue(section, key, fileName).has_value();
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName)
{
    const std::string sectionName = CutAtNul(section);
    const std::string keyName = CutAtNul(key);
    const std::string text = CutAtNul(value);
    const auto path = ResolveFileName(fileName);
    if (!path || !WritableSection(sectionName) || !WritableKey(keyName) || HasLineBreak(text))
        return Refuse(path);
    return Modify(*path, [&](IniDocument& d) {
        IniDocument* doc = &d;
        auto range = doc->FindSection(Trim(sectionName));
        if (!range)
            range = doc->AppendSection(sectionName);
        if (const auto line = doc->FindKey(*range, Trim(keyName))) {
            const LineInfo& old = doc->Info(*line);
            const std::string& oldText = doc->Text(*line);
            if (old.value) {
                // Keep the line as written up to its value.
                doc->ReplaceLine(*line, oldText.substr(0, old.valueStart) + text);
            } else {
                // A key line without '=': keep its indentation and spelling.
                const auto first = oldText.find_first_not_of(" \t");
                const std::string indent = oldText.substr(0, first == std::string::npos ? 0 : first);
                doc->ReplaceLine(*line, indent + old.name + "=" + text);
            }
        } else {
            doc->InsertLine(doc->InsertionPoint(*range), keyName + "=" + text);
        }
        return true;
    });
}

bool WritePrivateProfileSection(const std::string& section, const std::string& text,
                                const std::string& fileName)
{
    const std::string sectionName = CutAtNul(section);
    const auto path = ResolveFileName(fileName);
    if (!path || !WritableSection(sectionName))
        return Refuse(path);
    const auto newLines = SplitSectionText(text);
    for (const auto& line : newLines) {
        // Each line is a key line; one that would open a section is refused.
        if (Classify(line).kind == LineKind::Section)
            return Refuse(path);
    }
    return Modify(*path, [&](IniDocument& d) {
        IniDocument* doc = &d;
        auto range = doc->FindSection(Trim(sectionName));
        if (!range)
            range = doc->AppendSection(sectionName);
        // Drop the section's former lines, but keep the blank lines that part it from the next.
        std::size_t keepFrom = range->end;
        while (keepFrom > range->header + 1 && doc->Info(keepFrom - 1).kind == LineKind::Blank)
            --keepFrom;
        for (std::size_t i = keepFrom; i > range->header + 1; --i)
            doc->EraseLine(i - 1);
        std::size_t at = range->header + 1;
        for (const auto& line : newLines)
            doc->InsertLine(at++, line);
        return true;
    });
}

std::vector<std::string> GetPrivateProfileSectionKeys(const std::string& section,
                                                      const std::string& fileName)
{
    std::vector<std::string> keys;
    const std::string sectionName = Trim(CutAtNul(section));
    const auto path = ResolveFileName(fileName);
    if (!path || sectionName.empty())
        return keys;
    std::optional<IniDocument> holder;
    const IniDocument* loaded = DocumentForRead(*path, holder);
    if (loaded == nullptr)
        return keys;
    const IniDocument& doc = *loaded;
    const auto range = doc.FindSection(sectionName);
    if (!range)
        return keys;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        // Every key line in file order, a repeated key as often as it occurs; a line without
        // "=" names no key.
        const LineInfo& info = doc.Info(i);
        if (info.kind == LineKind::Key && info.value)
            keys.push_back(info.name);
    }
    return keys;
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const std::string& fileName)
{
    const std::string sectionName = Trim(CutAtNul(section));
    const std::string keyName = Trim(CutAtNul(key));
    const auto path = ResolveFileName(fileName);
    if (!path || sectionName.empty() || keyName.empty())
        return Refuse(path);
    if (!FindBatch(*path) && !QFileInfo::exists(*path))
        return true;
    return Modify(*path, [&](IniDocument& doc) {
        if (const auto range = doc.FindSection(sectionName)) {
            for (std::size_t i = range->end; i > range->header + 1; --i) {
                const LineInfo& info = doc.Info(i - 1);
                if (info.kind == LineKind::Key && SameName(info.name, keyName))
                    doc.EraseLine(i - 1);
            }
        }
        return true;
    });
}

bool DeletePrivateProfileSection(const std::string& section, const std::string& fileName)
{
    const std::string sectionName = Trim(CutAtNul(section));
    const auto path = ResolveFileName(fileName);
    if (!path || sectionName.empty())
        return Refuse(path);
    if (!FindBatch(*path) && !QFileInfo::exists(*path))
        return true;
    return Modify(*path, [&](IniDocument& doc) {
        while (const auto range = doc.FindSection(sectionName)) {
            for (std::size_t i = range->end; i > range->header; --i)
                doc.EraseLine(i - 1);
        }
        return true;
    });
}

} // namespace Platform
