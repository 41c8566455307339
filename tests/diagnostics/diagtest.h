// Small helpers of the diagnostics tests: files in a temporary folder.
#pragma once

#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace DiagTest {

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A temporary folder and a path inside it.
class TempFolder {
public:
    std::string Path(const std::string& name) const
    {
        return dir_.path().toStdString() + "/" + name;
    }
    bool IsValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

// The ids joined with "," (from first, count of them).
inline std::string Joined(int first, int count, int step = 1)
{
    std::ostringstream s;
    for (int i = 0; i < count; ++i)
        s << (i ? "," : "") << first + i * step;
    return s.str();
}

} // namespace DiagTest
