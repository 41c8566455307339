// Another running copy of the program with its Engineer Test on a simulated unit of its own
// (the engtest_partner program), started in the DDE bridge's folder of the test: what its unit
// received and whether it is keyed, as that copy prints them, line by line.
#pragma once

#include "pty_pair.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

class PartnerCopyProcess {
public:
    PartnerCopyProcess() = default;
    ~PartnerCopyProcess() { Quit(); }
    PartnerCopyProcess(const PartnerCopyProcess&) = delete;
    PartnerCopyProcess& operator=(const PartnerCopyProcess&) = delete;

    // Started with its console in test mode and serving its topic.
    bool Start(const std::string& program, const std::string& folder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ENGTEST_PARTNER_FOLDER"), QString::fromStdString(folder));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QString::fromStdString(program), {QStringLiteral("--gtest_filter=PartnerCopy.*")});
        return process_.waitForStarted() && Heard("READY", 0, 30000);
    }

    // Its standard input closed: the copy quits, its console unloads and its links close.
    bool Quit()
    {
        if (process_.state() == QProcess::NotRunning)
            return true;
        process_.closeWriteChannel();
        const bool ended = PumpEventsUntil([this] {
            Read();
            return process_.state() == QProcess::NotRunning;
        }, 15000);
        if (!ended) {
            process_.kill();
            process_.waitForFinished(5000);
        }
        return ended;
    }

    void Tell(const std::string& line) { process_.write((line + "\n").c_str()); }

    // Where the next line will stand.
    std::size_t Mark()
    {
        Read();
        return lines_.size();
    }

    // The line was printed at or after `from` (waits for it).
    bool Heard(const std::string& line, std::size_t from, int maxMs = 5000)
    {
        const auto found = [&] {
            Read();
            return std::find(lines_.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines_.size())),
                             lines_.end(), line) != lines_.end();
        };
        return PumpEventsUntil(found, maxMs);
    }

    // The commands its unit received from line `from` on.
    std::vector<std::string> CommandsFrom(std::size_t from)
    {
        Read();
        std::vector<std::string> commands;
        for (std::size_t i = from; i < lines_.size(); ++i)
            if (lines_[i].rfind("> ", 0) == 0)
                commands.push_back(lines_[i].substr(2));
        return commands;
    }

    // Its unit transmits, as it last said.
    bool Keyed()
    {
        Read();
        for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
            if (it->rfind("KEYED ", 0) == 0)
                return *it == "KEYED 1";
        return false;
    }

    const std::vector<std::string>& Lines()
    {
        Read();
        return lines_;
    }

private:
    void Read()
    {
        partial_ += process_.readAllStandardOutput().toStdString();
        for (std::size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
            lines_.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
    }

    QProcess process_;
    std::string partial_;
    std::vector<std::string> lines_;
};
