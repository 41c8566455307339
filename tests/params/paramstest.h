// Helpers shared by the parameter tests.
#pragma once

#include "params/modemparmimage.h"

#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace paramstest {

// A modem identity with the given model code and firmware version.
inline ModemIdentity Identity(std::int32_t modelCode, std::int16_t major, std::int16_t minor)
{
    ModemIdentity id;
    id.modelCode = modelCode;
    id.major = major;
    id.minor = minor;
    id.versionNumber = major * 100.0 + minor;
    return id;
}

// A Zoruvur-MX 2.21: every feature gate open (wide short IDs, sixteen channels, CSMA, ...).
inline ModemIdentity AllFeatures() { return Identity(2, 2, 21); }
// A Zoruvur-M 1.00: every gate closed.
inline ModemIdentity NoFeatures() { return Identity(1, 1, 0); }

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

// Joins lines with CR LF (and ends the last one with CR LF too).
inline std::string CrLf(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

inline std::string PathIn(const QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QString::fromLatin1(name)).toStdString();
}

} // namespace paramstest
