// A simulated unit behind a device path of its own: the path is a symbolic link to a fresh
// pseudo-terminal, so the unit can go away (its device and path with it, as an unplugged
// adapter's node goes) and another unit can appear at the same path, as when a cable moves
// from one unit to another on one adapter.
#pragma once

#include "pty_pair.h"
#include "sim_modem.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

class UnitOnPath {
public:
    UnitOnPath() = default;
    UnitOnPath(const UnitOnPath&) = delete;
    UnitOnPath& operator=(const UnitOnPath&) = delete;
    ~UnitOnPath() { Unplug(); }

    // The banner of a unit whose serial number is given by its letters ("BCD" is 564, "BCE"
    // 565), with its short ID and comment.
    static std::string Banner(int shortId, const std::string& serialLetters, const std::string& comment)
    {
        char unit[16];
        std::snprintf(unit, sizeof unit, "%03d", shortId);
        return std::string(unit) + ":LUMENWAVE v2.10.05 Zoruvur-MX " + serialLetters + " \"" + comment + "\"";
    }

    // A device (and a modem at its far end) appears at the path; false when it could not.
    bool Plug(const std::string& path)
    {
        Unplug();
        device_ = std::make_unique<PtyPair>();
        if (!device_->Ok())
            return false;
        std::remove(path.c_str());
        if (::symlink(device_->SlavePath().c_str(), path.c_str()) != 0)
            return false;
        path_ = path;
        modem_ = std::make_unique<SimModem>(*device_);
        return true;
    }

    // The device goes away, its path with it: pseudo-terminal numbers are shared by every
    // process, and a path left leading to a closed one could lead to another's terminal.
    void Unplug()
    {
        if (!path_.empty())
            std::remove(path_.c_str());
        path_.clear();
        modem_.reset();
        device_.reset();
    }

    bool Plugged() const { return modem_ != nullptr; }
    SimModem& Modem() { return *modem_; }

private:
    std::string path_;
    std::unique_ptr<PtyPair> device_;
    std::unique_ptr<SimModem> modem_;
};
