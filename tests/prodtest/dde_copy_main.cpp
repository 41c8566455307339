// Another running copy of the program as the engineering console's DDE partner sees it, in a
// process of its own: it serves <application>|EngTest, takes a controller's link request
// ("App=... Topic=... Item=..."), links back to that item of another copy and prints what it
// hears, one line each ("READY", "EXEC <command>", "LINKED" or "NOLINK", "DATA <value>").
// It ends when its standard input closes.
//
// Arguments: the bridge's socket folder, the application name.
#include "platform/dde.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The value of "Key=" in a link request, up to the next blank.
std::string Field(const std::string& command, const std::string& key)
{
    const std::size_t at = command.find(key + "=");
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + key.size() + 1;
    return command.substr(from, command.find(' ', from) - from);
}

class Console final : public Platform::Dde::TopicHandler {
public:
    Platform::Dde::Link back;

    bool DdeExecute(const std::string& command) override
    {
        Say("EXEC " + command);
        const std::string application = Field(command, "App");
        const std::string topic = Field(command, "Topic");
        const std::string item = Field(command, "Item");
        if (application.empty() && topic.empty() && item.empty())
            return true; // a command line, not a link request
        if (!back.Connect(application, topic, Platform::Dde::Reach::OtherCopy) || !back.Advise(item)) {
            Say("NOLINK");
            return true;
        }
        Say("LINKED");
        return true;
    }
    bool DdePoke(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> DdeItemValue(const std::string& item) override
    {
        if (item != "labelDdeSrc")
            return std::nullopt;
        return std::string("Source");
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    Platform::Dde::SetSocketFolder(argv[1]);
    if (!Platform::Dde::SetApplicationName(argv[2]))
        return 2;
    Console console;
    console.back.onData = [](const std::string&, const std::string& value) { Say("DATA " + value); };
    Platform::Dde::Source source(console);
    if (!source.Open("EngTest")) {
        Say("NOSERVE");
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    Say("READY");
    return app.exec();
}
