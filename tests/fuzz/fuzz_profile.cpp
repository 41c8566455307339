// The private-profile layer: any file, then any sequence of writes and deletions. A value
// written reads back as written (trimmed, unquoted); the same sequence inside one batch gives
// the same file byte for byte, or, when one write is refused, leaves the file as it was; and
// every read through a read batch gives what a plain read gives.
#include "fuzz_support.h"

#include "platform/profile.h"

namespace {

using namespace Platform;

// Short names and values from an alphabet that makes collisions, blanks, quotes and the
// characters with a meaning in the file likely.
std::string Piece(Fuzz::Input& in)
{
    static constexpr char kAlphabet[] = "aAbB =[];\"' \t\r\n\0x\v\x1a";
    std::string s;
    for (int n = in.Byte() % 8; n > 0; --n)
        s.push_back(kAlphabet[in.Byte() % (sizeof kAlphabet - 1)]);
    return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string Trim(std::string s)
{
    while (!s.empty() && IsBlank(s.back()))
        s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && IsBlank(s[b]))
        ++b;
    return s.substr(b);
}

bool SameName(const std::string& x, const std::string& y)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [&](char p, char q) { return lower(p) == lower(q); });
}

std::string CutAtNul(const std::string& s) { return s.substr(0, s.find('\0')); }

std::string Expected(const std::string& value)
{
    std::string v = Trim(CutAtNul(value));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

struct Op {
    int kind;
    std::string section, key, value;
};

constexpr std::size_t kBuffer = 65536;

bool Apply(const Op& op, const std::string& file)
{
    switch (op.kind) {
    case 0:
    case 1:
        return WritePrivateProfileString(op.section, op.key, op.value, file);
    case 2:
        return WritePrivateProfileSection(op.section, op.key + "=" + op.value + '\0' + op.value, file);
    case 3:
        return DeletePrivateProfileKey(op.section, op.key, file);
    default:
        return DeletePrivateProfileSection(op.section, file);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    const std::string initial = in.Bytes(in.Byte() * 4u);
    std::vector<Op> ops;
    while (!in.Empty() && ops.size() < 24)
        ops.push_back(Op{in.Byte() % 5, Piece(in), Piece(in), Piece(in)});

    const std::string a = Fuzz::TempFolder() + "/direct.ini";
    const std::string b = Fuzz::TempFolder() + "/batched.ini";
    Fuzz::WriteFile(a, initial);
    Fuzz::WriteFile(b, initial);

    // One at a time, each write read back at once.
    std::vector<bool> results;
    for (const Op& op : ops) {
        const bool ok = Apply(op, a);
        results.push_back(ok);
        if (ok && op.kind <= 1) {
            FUZZ_CHECK(GetPrivateProfileString(op.section, op.key, "<none>", kBuffer, a) == Expected(op.value));
            bool listed = false;
            for (const std::string& key : GetPrivateProfileSectionKeys(op.section, a))
                listed = listed || SameName(key, Trim(CutAtNul(op.key)));
            FUZZ_CHECK(listed);
        }
        if (ok && op.kind == 3)
            FUZZ_CHECK(GetPrivateProfileString(op.section, op.key, "<none>", kBuffer, a) == "<none>");
        if (ok && op.kind == 4)
            FUZZ_CHECK(GetPrivateProfileSectionKeys(op.section, a).empty());
    }

    // The same in one batch.
    const bool allOk = std::find(results.begin(), results.end(), false) == results.end();
    {
        ProfileBatch batch(b);
        for (std::size_t i = 0; i < ops.size(); ++i) {
            const bool ok = Apply(ops[i], b);
            if (allOk)
                FUZZ_CHECK(ok);
            if (ok && ops[i].kind <= 1)
                FUZZ_CHECK(GetPrivateProfileString(ops[i].section, ops[i].key, "<none>", kBuffer, b) ==
                           Expected(ops[i].value));
        }
        FUZZ_CHECK(batch.Commit() == allOk);
    }
    if (allOk)
        FUZZ_CHECK(Fuzz::ReadFile(a) == Fuzz::ReadFile(b));
    else
        FUZZ_CHECK(Fuzz::ReadFile(b) == initial);

    // Reads through one parsed copy give what reads of the file give.
    std::vector<std::string> plain;
    for (const Op& op : ops)
        plain.push_back(GetPrivateProfileString(op.section, op.key, "<none>", kBuffer, a));
    {
        ProfileReadBatch copy(a);
        for (std::size_t i = 0; i < ops.size(); ++i)
            FUZZ_CHECK(GetPrivateProfileString(ops[i].section, ops[i].key, "<none>", kBuffer, a) == plain[i]);
    }
    return 0;
}
