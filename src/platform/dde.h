// Dynamic data exchange between programs of the same user, on local sockets.
//
// A program serves topics under its application name ("DidararIV" unless set otherwise); a
// partner opens a conversation with application|topic and then sends execute commands,
// pokes data into items, requests items, or asks for a hot link on an item, after which every
// change of that item reaches it without asking. Either side may end the conversation.
//
// Transport: one Unix-domain socket per served application|topic and running program, named
// "<application>+<topic>+<process id>" (names lower-cased: they match without regard to case,
// as they always did), so that several running copies of the program serve the same names;
// all inside a folder that only this user can enter: $XDG_RUNTIME_DIR/ddebridge, or
// <temp>/ddebridge-<uid> when there is no runtime folder. The folder must be a real
// directory owned by the user with no access for group and others, else nothing is served or
// reached. The sockets themselves are created for the user only, and each side checks the
// other's user id on the socket before it believes a word. Names a partner supplies become
// part of a socket name only after IsValidName accepted them.
//
// Messages are frames: a 32-bit big-endian length of what follows, a type byte, a field count
// byte, then each field as a 32-bit big-endian length and its bytes. Every request a client
// sends (execute, poke, request, advise, unadvise) is answered by exactly one acknowledgement
// in order; a request is answered by the item's data first, an accepted hot link by the
// item's present value right after its acknowledgement. A malformed or oversized frame ends
// the conversation.
//
// Everything runs on the event loop of the one thread; no call waits for the partner, so a
// program can talk to its own topics.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Dde {

// Longest application or topic name.
inline constexpr std::size_t MaxNameLength = 32;
// Largest frame accepted (bytes after the length word).
inline constexpr std::uint32_t MaxFrameLength = 4U * 1024U * 1024U;

// 1 .. MaxNameLength characters of A-Z, a-z, 0-9, "_", "." and "-", not starting with ".".
bool IsValidName(std::string_view name);

// The application name this program serves under.
const std::string& ApplicationName();
// Changes it (sources opened later use it); false, and nothing changes, for an invalid name.
bool SetApplicationName(const std::string& name);

// The folder of the conversation sockets, created when missing; std::nullopt when no folder
// safe for this user can be had.
std::optional<std::string> SocketFolder();
// Uses another folder (tests); "" returns to the default. The same checks apply to it.
void SetSocketFolder(const std::string& folder);
// The socket on which this program serves application|topic; std::nullopt for invalid names
// or no safe folder.
std::optional<std::string> ServerPath(std::string_view application, std::string_view topic);

// Which running copies a link may reach.
enum class Reach {
    AnyCopy,   // this program's own topic first, then the other copies'
    OtherCopy, // only another running copy's topic, never this program's own
};

// What a served topic answers. Handlers may run message boxes and event loops; a conversation
// takes its next message only after the handler of the previous one has returned.
class TopicHandler {
public:
    virtual ~TopicHandler() = default;
    // An execute command; false refuses it.
    virtual bool DdeExecute(const std::string& command) = 0;
    // Data poked into an item; false refuses it (no such item).
    virtual bool DdePoke(const std::string& item, const std::string& data) = 0;
    // An item's present value for a request or a new hot link; std::nullopt: no such item.
    virtual std::optional<std::string> DdeItemValue(const std::string& item) = 0;
    // A partner ended its conversation with this topic.
    virtual void DdeConversationClosed() {}
};

// One topic this program serves, answered by its handler. Two sources of one program may open
// the same topic: conversations go to the one that opened it first and still serves it; when
// it closes, its conversations end and the next one takes new conversations. Other running
// copies serve the same topic on sockets of their own.
class Source {
public:
    explicit Source(TopicHandler& handler);
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Starts serving the topic under ApplicationName(), or under application when one is
    // given (closing a topic served before); false for an invalid name, no safe folder, or a
    // socket that cannot be had.
    bool Open(const std::string& topic, const std::string& application = {});
    // Ends every conversation of this source and stops serving.
    void Close();
    bool IsOpen() const { return !topic_.empty(); }
    const std::string& Topic() const { return topic_; }

    // Tells every hot link on item its new value.
    void ItemChanged(const std::string& item, const std::string& value);
    // Conversations this source answers now.
    int ConversationCount() const;

    TopicHandler& Handler() const { return handler_; }

private:
    TopicHandler& handler_;
    std::string topic_;
};

// What a conversation can ask of the partner.
enum class Request : std::uint8_t { Execute = 1, Poke = 2, Data = 3, Advise = 4, Unadvise = 5 };

// A conversation this program opens with a partner's topic (a destination's link). Its
// callbacks may close it, but must not destroy it.
class Link {
public:
    Link();
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Opens the conversation (closing one held before) with a running copy that serves
    // application|topic, as reach allows; among other copies the one started first answers.
    // False when the names are invalid or no such partner answers.
    bool Connect(const std::string& application, const std::string& topic,
                 Reach reach = Reach::AnyCopy);
    // The requests; each returns false when it could not be sent. Their answers arrive later
    // through onAck (and onData).
    bool Execute(const std::string& command);
    bool Poke(const std::string& item, const std::string& data);
    bool RequestItem(const std::string& item);
    bool Advise(const std::string& item);
    bool Unadvise(const std::string& item);
    // Ends the conversation (onClosed does not run for it).
    void Close();
    bool IsConnected() const;

    // An item's value: the answer to RequestItem, and every change of a hot-linked item.
    std::function<void(const std::string& item, const std::string& value)> onData;
    // The partner's answer to one request, in the order they were sent.
    std::function<void(Request request, bool accepted)> onAck;
    // The partner ended the conversation (or it broke).
    std::function<void()> onClosed;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Platform::Dde
