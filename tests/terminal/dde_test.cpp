// The DDE bridge on local sockets: names, the private folder, and execute, poke, request and
// hot links between a source and a link in this process.
#include "platform/dde.h"

#include "pty_pair.h"

#include <QDir>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Platform::Dde;

namespace {

// Changes ASCII letters only and leaves other bytes alone, whatever the locale.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A topic with one item that records what reaches it. A poke to that item replaces its value, so a
// later request or hot link reads the poked text; other item names are refused.
class RecordingTopic final : public TopicHandler {
public:
    std::vector<std::string> executed;
    std::vector<std::pair<std::string, std::string>> poked;
    std::string item = "Out";
    std::string value = "first";
    int closed = 0;

    bool DdeExecute(const std::string& command) override
    {
        // Recorded before the verdict, so a refused command is listed in executed too.
        executed.push_back(command);
        return command != "refuse";
    }
    bool DdePoke(const std::string& name, const std::string& data) override
    {
        if (name != item)
            return false;
        poked.emplace_back(name, data);
        value = data;
        return true;
    }
    std::optional<std::string> DdeItemValue(const std::string& name) override
    {
        if (name != item)
            return std::nullopt;
        return value;
    }
    void DdeConversationClosed() override { ++closed; }
};

// Gives each test a socket folder of its own. The folder is set through a free function and not
// per object, so TearDown replaces it while the temporary directory still exists: dir is destroyed
// only with the fixture.
class DdeBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The subfolder is not created here; the round-trip test finds it present and closed to
        // group and others.
        SetSocketFolder(dir.path().toStdString() + "/dde");
    }
    void TearDown() override { SetSocketFolder(""); }

    QTemporaryDir dir;
};

TEST(DdeNames, OnlyPlainNamesBecomeSocketNames)
{
    for (const char* good : {"DidararIV", "EngTerminalPrimary", "a_b-c.d", "X"})
        EXPECT_TRUE(IsValidName(good)) << good;
    for (const char* bad : {"", "../x", "a/b", "a b", ".hidden", "a|b", "名前", "x\n"})
        EXPECT_FALSE(IsValidName(bad)) << bad;
    // One character over the limit, made of letters that are fine in themselves, so only the
    // length can cause the refusal.
    EXPECT_FALSE(IsValidName(std::string(MaxNameLength + 1, 'a')));
    // The path builder has to refuse such a topic itself, or the name could lead out of the socket
    // folder.
    EXPECT_FALSE(ServerPath("App", "../../etc"));
    EXPECT_FALSE(SetApplicationName("bad name"));
}

// Mode 0755 lets group and others enter. The refusal has to reach every level: no folder is
// reported, a source cannot open and a link cannot connect.
TEST_F(DdeBridge, FolderOthersCanEnterIsRefused)
{
    const std::string open = dir.path().toStdString() + "/shared";
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    SetSocketFolder(open);
    EXPECT_FALSE(SocketFolder());
    RecordingTopic topic;
    Source source(topic);
    EXPECT_FALSE(source.Open("Console"));
    Link link;
    EXPECT_FALSE(link.Connect(ApplicationName(), "Console"));
}

TEST_F(DdeBridge, ExecutePokeRequestAndHotLinkRoundTrip)
{
    const auto folder = SocketFolder();
    ASSERT_TRUE(folder);
    struct stat info {};
    ASSERT_EQ(::stat(folder->c_str(), &info), 0);
    // The mask keeps the group and other bits: 0700 gives 0, while 0755 would give 055.
    EXPECT_EQ(info.st_mode & 077, 0U);

    RecordingTopic topic;
    Source source(topic);
    ASSERT_TRUE(source.Open("Console"));

    Link link;
    std::vector<std::pair<std::string, std::string>> data;
    std::vector<std::pair<Request, bool>> acks;
    link.onData = [&](const std::string& item, const std::string& value) { data.emplace_back(item, value); };
    link.onAck = [&](Request request, bool accepted) { acks.emplace_back(request, accepted); };
    // Names match without regard to case.
    ASSERT_TRUE(link.Connect(Lower(ApplicationName()), "console"));
    // The source counts the conversation only once its side has handled events, so the test waits
    // here after Connect has succeeded.
    ASSERT_TRUE(PumpEventsUntil([&] { return source.ConversationCount() == 1; }));

    ASSERT_TRUE(link.Execute("do it"));
    // True here only means that the request went out; the topic's refusal comes later through
    // onAck.
    ASSERT_TRUE(link.Execute("refuse"));
    ASSERT_TRUE(link.Poke("Out", "poked"));
    ASSERT_TRUE(link.Poke("Nothing", "x"));
    ASSERT_TRUE(link.RequestItem("Out"));
    ASSERT_TRUE(link.Advise("Out"));
    ASSERT_TRUE(link.Advise("Nothing"));
    // Seven requests were sent and each brings one acknowledgement, refused or not, in the order
    // of sending.
    ASSERT_TRUE(PumpEventsUntil([&] { return acks.size() == 7; }));
    EXPECT_EQ(topic.executed, (std::vector<std::string>{"do it", "refuse"}));
    EXPECT_EQ(topic.poked, (std::vector<std::pair<std::string, std::string>>{{"Out", "poked"}}));
    // RequestItem is acknowledged as Request::Data. Execute, Poke and Advise each appear once
    // accepted and once refused.
    const std::vector<std::pair<Request, bool>> expectedAcks{
        {Request::Execute, true}, {Request::Execute, false}, {Request::Poke, true}, {Request::Poke, false},
        {Request::Data, true},    {Request::Advise, true},   {Request::Advise, false}};
    EXPECT_EQ(acks, expectedAcks);
    // The request's answer, then the hot link's present value.
    EXPECT_EQ(data, (std::vector<std::pair<std::string, std::string>>{{"Out", "poked"}, {"Out", "poked"}}));

    data.clear();
    // The topic's own value is still "poked", so the "second" that arrives comes from this call's
    // argument.
    source.ItemChanged("Out", "second");
    // No link advises on this item, so it must add nothing to data.
    source.ItemChanged("Other", "not linked");
    ASSERT_TRUE(PumpEventsUntil([&] { return !data.empty(); }));
    EXPECT_EQ(data, (std::vector<std::pair<std::string, std::string>>{{"Out", "second"}}));

    // The partner ends the conversation: the source hears of it.
    link.Close();
    ASSERT_TRUE(PumpEventsUntil([&] { return topic.closed == 1; }));
    EXPECT_EQ(source.ConversationCount(), 0);
}

// Two sources may open the same topic, and a new link reaches the one opened first. When that one
// goes, the link is closed and not moved over: it has to connect again, and then reaches the
// second.
TEST_F(DdeBridge, SharedTopicGoesToTheFirstSourceAndEndsWithIt)
{
    RecordingTopic first;
    RecordingTopic second;
    // Held by pointer so that the test can destroy this source while the second stays open.
    auto one = std::make_unique<Source>(first);
    Source two(second);
    ASSERT_TRUE(one->Open("EngTerminalPrimary"));
    ASSERT_TRUE(two.Open("EngTerminalPrimary"));

    Link link;
    int closed = 0;
    link.onClosed = [&] { ++closed; };
    ASSERT_TRUE(link.Connect(ApplicationName(), "EngTerminalPrimary"));
    link.Execute("to the first");
    ASSERT_TRUE(PumpEventsUntil([&] { return !first.executed.empty(); }));
    EXPECT_TRUE(second.executed.empty());

    one.reset();
    ASSERT_TRUE(PumpEventsUntil([&] { return closed == 1; }));
    EXPECT_FALSE(link.IsConnected());
    ASSERT_TRUE(link.Connect(ApplicationName(), "EngTerminalPrimary"));
    link.Execute("to the second");
    ASSERT_TRUE(PumpEventsUntil([&] { return !second.executed.empty(); }));

    two.Close();
    // With both sources gone nobody serves the topic, so connecting fails.
    EXPECT_FALSE(link.Connect(ApplicationName(), "EngTerminalPrimary"));
}

TEST_F(DdeBridge, MalformedFrameEndsTheConversation)
{
    RecordingTopic topic;
    Source source(topic);
    ASSERT_TRUE(source.Open("Console"));
    const auto path = ServerPath(ApplicationName(), "Console");
    ASSERT_TRUE(path);
    // A bare socket stands in for Link, so that bytes which are no proper frame can be sent.
    QLocalSocket raw;
    raw.connectToServer(QString::fromStdString(*path));
    ASSERT_TRUE(raw.waitForConnected(2000));
    // Waits until the conversation is counted, so that the zero checked at the end is a real drop
    // from one.
    ASSERT_TRUE(PumpEventsUntil([&] { return source.ConversationCount() == 1; }));
    // The four ff bytes read the same in either byte order. The explicit size of 6 keeps the last
    // zero byte, which would otherwise be taken as the end of the string.
    raw.write(QByteArray("\xff\xff\xff\xff\x01\x00", 6)); // a length beyond any frame
    raw.flush();
    ASSERT_TRUE(PumpEventsUntil([&] { return raw.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(source.ConversationCount(), 0);
    EXPECT_TRUE(topic.executed.empty());
}

} // namespace
