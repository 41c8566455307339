/*
 * Both ends of a topic conversation meet here, speaking length-prefixed frames over local sockets.
 * On the serving side, Accept turns each connection into a Conversation bound to a Source, and
 * Pump cuts its bytes into frames with TakeFrame and hands them to Answer, which calls the topic's
 * handler and writes the reply. On the asking side, Link queues each request it sends, and
 * Link::Impl::Read matches acknowledgements to that queue. The served topics sit in one table
 * keyed by socket path, without locks, so all calls belong on one thread. Handlers and callbacks
 * may re-enter, so state is checked again after they return.
 */
#include "platform/dde.h"

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace Platform::Dde {

namespace {

// Frame types the source sends back.
constexpr std::uint8_t kFrameData = 16;
constexpr std::uint8_t kFrameAck = 17;
// TakeFrame refuses a frame that announces more fields than this. The frames built here carry one
// or two.
constexpr int kMaxFields = 8;
// A partner's socket accepts a connection at once when it listens; this bounds the wait for
// one that does not.
constexpr int kConnectWaitMs = 2000;

struct Frame {
    std::uint8_t type = 0;
    std::vector<std::string> fields;

    // A missing field reads as an empty string, so callers need not check the count: a poke frame
    // with one field reaches the handler with empty data. The static string keeps the returned
    // reference valid.
    const std::string& Field(std::size_t index) const
    {
        static const std::string none;
        return index < fields.size() ? fields[index] : none;
    }
};

// NeedMore leaves the buffer as it was, to be tried again when more bytes come. After Bad there is
// no way to find where the next frame starts, so both readers end the conversation.
enum class TakeResult { Frame, NeedMore, Bad };

// Most significant byte first: 300 is written as 00 00 01 2C.
void PutLength(QByteArray& out, std::uint32_t value)
{
    out.append(static_cast<char>((value >> 24) & 0xFFU));
    out.append(static_cast<char>((value >> 16) & 0xFFU));
    out.append(static_cast<char>((value >> 8) & 0xFFU));
    out.append(static_cast<char>(value & 0xFFU));
}

// The caller makes sure that four bytes are there from at onwards.
std::uint32_t GetLength(const QByteArray& in, qsizetype at)
{
    std::uint32_t value = 0;
    // Each byte goes through uint8_t because char may be signed: 0xFF would otherwise widen to
    // 0xFFFFFFFF and overwrite the bytes already gathered.
    for (qsizetype k = 0; k < 4; ++k)
        value = (value << 8) | static_cast<std::uint8_t>(in.at(at + k));
    return value;
}

std::optional<QByteArray> EncodeFrame(std::uint8_t type, std::initializer_list<std::string_view> fields)
{
    // The length counts the type byte and the count byte, then four bytes plus the text per field,
    // but not the length word itself. An acknowledgement has two one-byte fields: 2 + 5 + 5 = 12,
    // so 16 bytes go out.
    std::size_t length = 2;
    for (std::string_view field : fields)
        length += 4 + field.size();
    // Checked before any narrowing to 32 bits, so the casts below lose nothing. Send takes the
    // empty result as a failure.
    if (length > MaxFrameLength)
        return std::nullopt;
    QByteArray out;
    out.reserve(static_cast<qsizetype>(length + 4));
    PutLength(out, static_cast<std::uint32_t>(length));
    out.append(static_cast<char>(type));
    out.append(static_cast<char>(fields.size()));
    for (std::string_view field : fields) {
        PutLength(out, static_cast<std::uint32_t>(field.size()));
        out.append(field.data(), static_cast<qsizetype>(field.size()));
    }
    return out;
}

// Takes one whole frame from the front of buffer.
TakeResult TakeFrame(QByteArray& buffer, Frame& frame)
{
    if (buffer.size() < 4)
        return TakeResult::NeedMore;
    const std::uint32_t length = GetLength(buffer, 0);
    // The announced length is judged before its body has arrived, so an oversized frame is refused
    // at once instead of being collected. Less than 2 could not hold the type and count bytes read
    // below.
    if (length < 2 || length > MaxFrameLength)
        return TakeResult::Bad;
    // Index just past this frame in the buffer: a length of 12 gives 16. Bytes from there on
    // belong to the next frame.
    const qsizetype end = 4 + static_cast<qsizetype>(length);
    if (buffer.size() < end)
        return TakeResult::NeedMore;
    frame.type = static_cast<std::uint8_t>(buffer.at(4));
    const int count = static_cast<std::uint8_t>(buffer.at(5));
    if (count > kMaxFields)
        return TakeResult::Bad;
    frame.fields.clear();
    qsizetype at = 6;
    for (int k = 0; k < count; ++k) {
        if (end - at < 4)
            return TakeResult::Bad;
        const std::uint32_t size = GetLength(buffer, at);
        at += 4;
        // The size is compared with the room left, in 64 bits, rather than added to at first: a
        // huge size can then neither overflow nor move at past end.
        if (static_cast<std::uint64_t>(size) > static_cast<std::uint64_t>(end - at))
            return TakeResult::Bad;
        frame.fields.emplace_back(buffer.constData() + at, static_cast<std::size_t>(size));
        at += static_cast<qsizetype>(size);
    }
    // The fields must fill the frame exactly; leftover bytes mean that the length word and the
    // fields disagree.
    if (at != end)
        return TakeResult::Bad;
    // Only a whole, well-formed frame is taken off, so the next call starts at the following
    // length word.
    buffer.remove(0, end);
    return TakeResult::Frame;
}

// True means that the whole frame was handed to the socket, not that the partner has read it.
bool Send(QLocalSocket* socket, const std::optional<QByteArray>& frame)
{
    if (socket == nullptr || !frame || socket->state() != QLocalSocket::ConnectedState)
        return false;
    if (socket->write(*frame) != frame->size())
        return false;
    // Writes out what the socket takes now without waiting, instead of leaving it all to the next
    // turn of the event loop.
    socket->flush();
    return true;
}

// The user on the other end of a connected local socket must be this user.
bool PeerIsThisUser(const QLocalSocket& socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return false;
    // The kernel fills these in for the connected socket, so they do not depend on anything the
    // partner sends. Accept and Link::Connect both ask before they read a frame.
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

// A real directory (not a link) of this user that nobody else may enter.
bool IsPrivateDirectory(const std::string& path)
{
    struct stat info {};
    // lstat does not follow a link, so a link to a good directory is seen as a link and fails the
    // S_ISDIR test below.
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    // The mask covers every permission bit of group and others: mode 0700 passes, while 0750
    // leaves 050 and is refused.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::optional<std::string> PrepareFolder(const std::string& folder)
{
    if (folder.empty() || folder.front() != '/')
        return std::nullopt;
    // Creates the last part of the path only, so the parent must exist. An entry already there is
    // no failure yet: the check below decides whether it will do, and it must stay after this
    // call.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    if (!IsPrivateDirectory(folder))
        return std::nullopt;
    return folder;
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct Settings {
    std::string applicationName = "DidararIV";
    std::string folderOverride;
};

Settings& TheSettings()
{
    static Settings settings;
    return settings;
}

// ---- Served topics -----------------------------------------------------------------------

struct Conversation {
    QPointer<QLocalSocket> socket;
    // Not owned. Source::Close clears it through EndConversation before the source goes away.
    Source* source = nullptr;
    // Items with a hot link. ItemChanged looks names up here byte for byte, so unlike application
    // and topic names their case matters.
    std::set<std::string> advised;
    QByteArray buffer;
    // Set while Pump works on this conversation, including the time a handler spends in its own
    // event loop.
    bool busy = false;
    // Never reset. Code that has called a handler looks at it before replying, since the
    // conversation may have ended meanwhile.
    bool closed = false;
};

struct TopicServer {
    std::string path;
    QPointer<QLocalServer> server;
    std::vector<Source*> sources; // the first answers new conversations
    std::vector<std::shared_ptr<Conversation>> conversations;
};

// Keyed by the full socket path, so sources of the same application and topic, in whatever case,
// share one listening socket.
std::map<std::string, std::unique_ptr<TopicServer>>& Servers()
{
    static std::map<std::string, std::unique_ptr<TopicServer>> servers;
    return servers;
}

// Null means that the source is not serving. A source is listed under at most one server, because
// Open closes it first.
TopicServer* ServerOf(const Source* source)
{
    for (auto& [path, topic] : Servers())
        if (std::find(topic->sources.begin(), topic->sources.end(), source) != topic->sources.end())
            return topic.get();
    return nullptr;
}

// Topic may be null when the conversation is no longer listed. Do not pass a reference to an
// element of topic->conversations: the erase below would change it in mid-use. Callers pass a
// pointer of their own, which also keeps the object alive.
void EndConversation(TopicServer* topic, const std::shared_ptr<Conversation>& conversation)
{
    conversation->closed = true;
    conversation->source = nullptr;
    if (topic != nullptr) {
        auto& list = topic->conversations;
        list.erase(std::remove(list.begin(), list.end(), conversation), list.end());
    }
    if (QLocalSocket* socket = conversation->socket.data(); socket != nullptr) {
        // The signals are cut before disconnecting, so PartnerLeft does not run for an end made on
        // this side and the handler hears only of partners that left.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->disconnectFromServer();
        // Deleted later because this can run inside one of the socket's own signals, as when Pump
        // finds a bad frame.
        socket->deleteLater();
    }
}

TopicServer* ServerOfConversation(const Conversation* conversation)
{
    for (auto& [path, topic] : Servers())
        for (const auto& known : topic->conversations)
            if (known.get() == conversation)
                return topic.get();
    return nullptr;
}

bool Ack(Conversation& conversation, std::uint8_t request, bool accepted)
{
    // Needs a name of its own: the string_view below points at it until EncodeFrame has copied the
    // byte.
    const char requestByte = static_cast<char>(request);
    return Send(conversation.socket.data(),
                EncodeFrame(kFrameAck, {std::string_view(&requestByte, 1), accepted ? "1" : "0"}));
}

// One message of a client; false when it was not a message of the protocol.
bool Answer(const std::shared_ptr<Conversation>& conversation, const Frame& frame)
{
    Source* source = conversation->source;
    const std::string& first = frame.Field(0);
    // The enum has a fixed one-byte base, so any type byte may be cast. One that matches no case
    // falls through to false, and Pump ends the conversation.
    switch (static_cast<Request>(frame.type)) {
    case Request::Execute: {
        // The handler may run an event loop in which the partner leaves or the source closes, so
        // closed is tested after the call and before the reply. The other cases that call a
        // handler do the same.
        const bool accepted = source != nullptr && source->Handler().DdeExecute(first);
        if (!conversation->closed)
            Ack(*conversation, frame.type, accepted);
        return true;
    }
    case Request::Poke: {
        const bool accepted =
            source != nullptr && source->Handler().DdePoke(first, frame.Field(1));
        if (!conversation->closed)
            Ack(*conversation, frame.type, accepted);
        return true;
    }
    case Request::Data: {
        const auto value =
            source != nullptr ? source->Handler().DdeItemValue(first) : std::nullopt;
        if (conversation->closed)
            return true;
        // The value goes out before the acknowledgement, so the client has it by the time its
        // onAck runs.
        if (value)
            Send(conversation->socket.data(), EncodeFrame(kFrameData, {first, *value}));
        Ack(*conversation, frame.type, value.has_value());
        return true;
    }
    case Request::Advise: {
        const auto value =
            source != nullptr ? source->Handler().DdeItemValue(first) : std::nullopt;
        if (conversation->closed)
            return true;
        // Only an item the handler knows becomes a hot link. Here the acknowledgement goes first
        // and the present value follows like any later change.
        if (value)
            conversation->advised.insert(first);
        Ack(*conversation, frame.type, value.has_value());
        if (value)
            Send(conversation->socket.data(), EncodeFrame(kFrameData, {first, *value}));
        return true;
    }
    case Request::Unadvise:
        // Erasing an item that was not linked does nothing, and the request is accepted all the
        // same.
        conversation->advised.erase(first);
        Ack(*conversation, frame.type, true);
        return true;
    }
    return false;
}

void Pump(const std::shared_ptr<Conversation>& conversation)
{
    // A handler that runs an event loop lets more data arrive; it is taken after the
    // handler has returned, in order.
    if (conversation->busy)
        return;
    conversation->busy = true;
    // Tested again on each turn, since the handler called by Answer may have ended the
    // conversation or let its socket go.
    while (!conversation->closed && !conversation->socket.isNull()) {
        // Reads on every turn, not just once: a readyRead that came during a handler returned at
        // once because of busy, and its bytes are picked up here.
        conversation->buffer += conversation->socket->readAll();
        Frame frame;
        const TakeResult result = TakeFrame(conversation->buffer, frame);
        if (result == TakeResult::NeedMore)
            break;
        if (result == TakeResult::Bad || !Answer(conversation, frame)) {
            EndConversation(ServerOfConversation(conversation.get()), conversation);
            break;
        }
    }
    conversation->busy = false;
}

// The source is remembered first because EndConversation clears it. The handler is told last, when
// ConversationCount no longer includes this conversation.
void PartnerLeft(const std::shared_ptr<Conversation>& conversation)
{
    if (conversation->closed)
        return;
    Source* source = conversation->source;
    EndConversation(ServerOfConversation(conversation.get()), conversation);
    if (source != nullptr)
        source->Handler().DdeConversationClosed();
}

void Accept(TopicServer& topic)
{
    QLocalServer* server = topic.server.data();
    if (server == nullptr)
        return;
    // One newConnection signal may stand for several waiting connections, so all of them are
    // taken.
    while (server->hasPendingConnections()) {
        QLocalSocket* socket = server->nextPendingConnection();
        if (socket == nullptr)
            break;
        if (!PeerIsThisUser(*socket) || topic.sources.empty()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto conversation = std::make_shared<Conversation>();
        conversation->socket = socket;
        // The conversation stays with this source for its whole life; it is not passed on to
        // another one when the source closes.
        conversation->source = topic.sources.front();
        topic.conversations.push_back(conversation);
        // The topic's list owns the conversation. A strong pointer in the socket's handlers would
        // keep it alive after it has been taken off that list.
        std::weak_ptr<Conversation> weak = conversation;
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [weak] {
            if (auto held = weak.lock())
                Pump(held);
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [weak] {
            if (auto held = weak.lock())
                PartnerLeft(held);
        });
        // Bytes that arrived before readyRead was connected would raise no signal of their own, so
        // they are handled now.
        if (socket->bytesAvailable() > 0)
            Pump(conversation);
    }
}

TopicServer* StartServer(const std::string& path)
{
    auto& servers = Servers();
    if (auto found = servers.find(path); found != servers.end())
        return found->second.get();
    const QString name = QString::fromLocal8Bit(path.c_str());
    // The name carries this program's process id: a socket file under it was left behind by
    // a program that ended.
    QLocalServer::removeServer(name);
    auto topic = std::make_unique<TopicServer>();
    topic->path = path;
    auto* server = new QLocalServer();
    // Must come before listen, which creates the socket file with these access rights.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        delete server;
        return nullptr;
    }
    topic->server = server;
    TopicServer* raw = topic.get();
    // Captures the path instead of the TopicServer, which Source::Close destroys while the
    // QLocalServer lives on until deleteLater takes effect. A late signal then finds no entry and
    // does nothing.
    QObject::connect(server, &QLocalServer::newConnection, server, [path] {
        auto& all = Servers();
        if (auto found = all.find(path); found != all.end())
            Accept(*found->second);
    });
    servers.emplace(path, std::move(topic));
    return raw;
}

} // namespace

// ---- Names and folder ------------------------------------------------------------------------

bool IsValidName(std::string_view name)
{
    if (name.empty() || name.size() > MaxNameLength || name.front() == '.')
        return false;
    // The ranges are spelled out so that the locale plays no part. With "/" and "+" excluded, a
    // name can neither lead out of the folder nor look like a separator in a socket name.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
               || c == '_' || c == '.' || c == '-';
    });
}

const std::string& ApplicationName()
{
    return TheSettings().applicationName;
}

bool SetApplicationName(const std::string& name)
{
    if (!IsValidName(name))
        return false;
    TheSettings().applicationName = name;
    return true;
}

std::optional<std::string> SocketFolder()
{
    const Settings& settings = TheSettings();
    // A folder set by hand has no fallback: if it fails the checks, there is no folder at all.
    if (!settings.folderOverride.empty())
        return PrepareFolder(settings.folderOverride);
    // The runtime directory must itself be private before a folder is made in it. If it is not, or
    // the folder fails, the temp directory is tried.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/' && IsPrivateDirectory(runtime)) {
        if (auto folder = PrepareFolder(std::string(runtime) + "/ddebridge"))
            return folder;
    }
    const std::string temp = QDir::tempPath().toLocal8Bit().toStdString();
    // The temp directory is shared between users, so the user id keeps their folders apart: user
    // 1000 gets "ddebridge-1000".
    return PrepareFolder(temp + "/ddebridge-" + std::to_string(::geteuid()));
}

void SetSocketFolder(const std::string& folder)
{
    TheSettings().folderOverride = folder;
}

namespace {

// The start of the socket names of application|topic, the process id follows. "+" is no name
// character, so application, topic and process id cannot run into each other.
std::string SocketStem(std::string_view application, std::string_view topic)
{
    // "DidararIV" and "Main" give "didarariv+main+", and process 4321 then serves on
    // "didarariv+main+4321".
    return Lower(application) + "+" + Lower(topic) + "+";
}

struct Candidate {
    std::string path;
    long long processId = 0;
};

// The sockets of application|topic in the folder, own copy first (AnyCopy) or left out
// (OtherCopy), the others in the order of their process ids.
std::vector<Candidate> Candidates(const std::string& folder, std::string_view application,
                                  std::string_view topic, Reach reach)
{
    const std::string stem = SocketStem(application, topic);
    const long long self = static_cast<long long>(::getpid());
    std::vector<Candidate> found;
    // Qt counts sockets as system files, so without QDir::System they would not be listed.
    const QStringList names = QDir(QString::fromLocal8Bit(folder.c_str()))
                                  .entryList(QDir::System | QDir::Files | QDir::Hidden);
    for (const QString& entry : names) {
        const std::string name = entry.toLocal8Bit().toStdString();
        // A name no longer than the stem has no process id, and stoll below needs at least one
        // digit.
        if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0)
            continue;
        const std::string digits = name.substr(stem.size());
        // Eighteen digits stay below the 64-bit limit of about 9.2 * 10^18, so stoll cannot
        // overflow and throw.
        if (digits.size() > 18
            || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long long processId = std::stoll(digits);
        if (reach == Reach::OtherCopy && processId == self)
            continue;
        found.push_back({folder + "/" + name, processId});
    }
    // With this program as 500 and sockets of 300, 500 and 900, the order is 500, 300, 900.
    std::sort(found.begin(), found.end(), [self](const Candidate& a, const Candidate& b) {
        if ((a.processId == self) != (b.processId == self))
            return a.processId == self;
        return a.processId < b.processId;
    });
    return found;
}

// A socket file whose program has ended: nobody will answer on it again.
void ForgetIfEnded(const Candidate& candidate)
{
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone means that
    // it is gone; a refusal for lack of permission means that it runs. Ids are held to the range
    // of pid_t, and 0 is left out because kill would take it as the caller's own process group.
    if (candidate.processId > 0 && candidate.processId <= std::numeric_limits<pid_t>::max()
        && ::kill(static_cast<pid_t>(candidate.processId), 0) != 0 && errno == ESRCH)
        QLocalServer::removeServer(QString::fromLocal8Bit(candidate.path.c_str()));
}

} // namespace

std::optional<std::string> ServerPath(std::string_view application, std::string_view topic)
{
    if (!IsValidName(application) || !IsValidName(topic))
        return std::nullopt;
    const auto folder = SocketFolder();
    if (!folder)
        return std::nullopt;
    return *folder + "/" + SocketStem(application, topic) + std::to_string(::getpid());
}

// ---- Source --------------------------------------------------------------------------------

Source::Source(TopicHandler& handler) : handler_(handler) {}

Source::~Source()
{
    Close();
}

bool Source::Open(const std::string& topic, const std::string& application)
{
    // Closing first means that a failed Open leaves the source closed, with no topic, and that it
    // never sits under two servers.
    Close();
    const auto path = ServerPath(application.empty() ? ApplicationName() : application, topic);
    if (!path)
        return false;
    TopicServer* server = StartServer(*path);
    if (server == nullptr)
        return false;
    // Added at the end: Accept gives new conversations to the front, so a source opened earlier
    // keeps them.
    server->sources.push_back(this);
    topic_ = topic;
    return true;
}

void Source::Close()
{
    TopicServer* topic = ServerOf(this);
    topic_.clear();
    if (topic == nullptr)
        return;
    // A copy, because EndConversation erases from the topic's own list.
    const auto conversations = topic->conversations;
    for (const auto& conversation : conversations)
        if (conversation->source == this)
            EndConversation(topic, conversation);
    auto& sources = topic->sources;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
    // Other sources still serve this topic, so the socket stays open for them.
    if (!sources.empty())
        return;
    if (QLocalServer* server = topic->server.data(); server != nullptr) {
        server->close(); // also removes the socket file
        // Deleted later, since Close may be called from a handler that runs beneath this server's
        // newConnection signal.
        server->deleteLater();
    }
    // Copied because erase destroys the TopicServer, and with it the string that would otherwise
    // serve as the key.
    const std::string path = topic->path;
    Servers().erase(path);
}

void Source::ItemChanged(const std::string& item, const std::string& value)
{
    TopicServer* topic = ServerOf(this);
    if (topic == nullptr)
        return;
    // Encoded once and sent to every linked conversation. A value too large for a frame gives
    // nothing to send.
    const auto frame = EncodeFrame(kFrameData, {item, value});
    const auto conversations = topic->conversations;
    for (const auto& conversation : conversations)
        if (conversation->source == this && !conversation->closed
            && conversation->advised.count(item) != 0)
            Send(conversation->socket.data(), frame);
}

int Source::ConversationCount() const
{
    const TopicServer* topic = ServerOf(this);
    if (topic == nullptr)
        return 0;
    return static_cast<int>(std::count_if(
        topic->conversations.begin(), topic->conversations.end(),
        [this](const auto& conversation) { return conversation->source == this; }));
}

// ---- Link ----------------------------------------------------------------------------------

struct Link::Impl {
    // Set by Link's constructor. A Link cannot be copied or moved, so the pointer holds as long as
    // the Impl does.
    Link* owner = nullptr;
    QPointer<QLocalSocket> socket;
    QByteArray buffer;
    // Requests sent and not yet acknowledged, oldest first.
    std::deque<Request> pending;
    bool busy = false;

    ~Impl() { Drop(); }

    void Drop()
    {
        pending.clear();
        buffer.clear();
        if (QLocalSocket* held = socket.data(); held != nullptr) {
            // Cut before abort, whose disconnected signal would otherwise run Broken and so
            // onClosed. It also matters in the destructor, because the connected lambdas hold a
            // plain pointer to this Impl.
            QObject::disconnect(held, nullptr, nullptr, nullptr);
            held->abort();
            held->deleteLater();
        }
        socket = nullptr;
    }

    bool SendRequest(Request request, std::initializer_list<std::string_view> fields)
    {
        if (!Send(socket.data(), EncodeFrame(static_cast<std::uint8_t>(request), fields)))
            return false;
        // Recorded only once sent: a request that never left gets no acknowledgement and would
        // shift every later answer by one.
        pending.push_back(request);
        return true;
    }

    void Read()
    {
        if (busy)
            return;
        busy = true;
        // Remembers the socket this loop began with. A callback that closes the link or connects
        // it anew changes socket, and the loop then stops.
        QPointer<QLocalSocket> reading = socket;
        while (!reading.isNull() && reading == socket) {
            buffer += reading->readAll();
            Frame frame;
            const TakeResult result = TakeFrame(buffer, frame);
            if (result == TakeResult::NeedMore)
                break;
            if (result == TakeResult::Bad
                || (frame.type != kFrameData && frame.type != kFrameAck)) {
                Broken();
                break;
            }
            if (frame.type == kFrameData) {
                if (owner->onData)
                    owner->onData(frame.Field(0), frame.Field(1));
            } else {
                Request request = Request::Execute;
                // The partner answers in order, so the oldest pending request is the one
                // acknowledged; the request byte in the frame is not consulted. It is taken off
                // before onAck runs, so requests sent from the callback queue up behind the rest.
                if (!pending.empty()) {
                    request = pending.front();
                    pending.pop_front();
                }
                if (owner->onAck)
                    owner->onAck(request, frame.Field(1) == "1");
            }
        }
        busy = false;
    }

    void Broken()
    {
        // Dropped before the callback, so onClosed sees an unconnected link and may call Connect
        // again. Requests still pending get no onAck.
        Drop();
        if (owner->onClosed)
            owner->onClosed();
    }
};

Link::Link() : impl_(std::make_unique<Impl>())
{
    impl_->owner = this;
}

Link::~Link() = default;

bool Link::Connect(const std::string& application, const std::string& topic, Reach reach)
{
    // The old conversation ends even when the new one cannot be opened.
    impl_->Drop();
    if (!IsValidName(application) || !IsValidName(topic))
        return false;
    const auto folder = SocketFolder();
    if (!folder)
        return false;
    QLocalSocket* socket = nullptr;
    for (const Candidate& candidate : Candidates(*folder, application, topic, reach)) {
        auto* trying = new QLocalSocket();
        trying->connectToServer(QString::fromLocal8Bit(candidate.path.c_str()));
        // The system completes a connection to a listening socket before the server accepts it, so
        // this also succeeds for a topic of this same program, whose Accept runs later from the
        // event loop.
        if (trying->waitForConnected(kConnectWaitMs) && PeerIsThisUser(*trying)) {
            socket = trying;
            break;
        }
        trying->abort();
        delete trying;
        // Removes the file only if its process is gone. A running copy that merely failed to
        // answer keeps its socket.
        ForgetIfEnded(candidate);
    }
    if (socket == nullptr)
        return false;
    impl_->socket = socket;
    Impl* impl = impl_.get();
    // Connected only for the partner chosen, so failed tries never reach Read or Broken.
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [impl] { impl->Read(); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [impl] { impl->Broken(); });
    return true;
}

bool Link::Execute(const std::string& command)
{
    return impl_->SendRequest(Request::Execute, {command});
}

bool Link::Poke(const std::string& item, const std::string& data)
{
    return impl_->SendRequest(Request::Poke, {item, data});
}

bool Link::RequestItem(const std::string& item)
{
    // A known item brings onData and then onAck with true; an unknown one brings only onAck with
    // false.
    return impl_->SendRequest(Request::Data, {item});
}

bool Link::Advise(const std::string& item)
{
    return impl_->SendRequest(Request::Advise, {item});
}

bool Link::Unadvise(const std::string& item)
{
    return impl_->SendRequest(Request::Unadvise, {item});
}

void Link::Close()
{
    impl_->Drop();
}

bool Link::IsConnected() const
{
    // The socket can still be held while it is closing, so its state is asked as well.
    return !impl_->socket.isNull() && impl_->socket->state() == QLocalSocket::ConnectedState;
}

} // namespace Platform::Dde
