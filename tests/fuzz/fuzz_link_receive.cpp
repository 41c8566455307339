// The link's receive path: bytes from a (fake) serial port, in any chunks at the line's pace
// with the line idling now and then (on a clock the target moves, the polling tick every 50 ms
// of idling), through the link's dispatch to a subscribed window that gathers text replies and
// hands them to the modem's reply parsers, as the windows do. Binary frames: the window gets
// exactly the entries a decoder of its own finds in the same chunks. QSP frames and lines: the
// window gets exactly the entries and lines the reading written from the rules finds in the
// chunks the link read and at the looks its tick made, the entries the same as with no pause
// at all, and every reply it takes leaves texts that a file can hold.
#include "fuzz_support.h"

#include "../link/crlf_reference.h"

#include "fake_serial.h"
#include "link/classcomm.h"
#include "link/qsp.h"
#include "link/rings.h"
#include "link/syncesc.h"
#include "modem/globalx.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QCoreApplication>

// The one private value the target reads: whether characters wait for the tick.
class ClassCommTestAccess {
public:
    static int HoldOff(const classComm& link) { return link.rxHoldOffTicks; }
};

namespace {

class NoDialogs final : public Platform::DialogService {
public:
    Platform::MsgResult MsgBox(const Platform::MsgBoxRequest&) override { return Platform::MsgResult::OK; }
    std::optional<std::string> InputBox(const Platform::InputBoxRequest&) override { return std::nullopt; }
    std::optional<std::string> FileDialog(const Platform::FileDialogRequest&) override { return std::nullopt; }
};

bool Storable(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

class Window : public CommSubscriber {
public:
    std::vector<std::string> entries;
    std::vector<CrLfReference::Entry> qsp;
    std::vector<std::string> lines;
    std::vector<std::string> chunks;

    void RxRawData(std::string& rxStr) override { chunks.push_back(rxStr); }
    void RxCrLfData(std::string rxStr) override
    {
        FUZZ_CHECK(rxStr.size() >= 2 && rxStr.compare(rxStr.size() - 2, 2, "\r\n") == 0);
        lines.push_back(rxStr.substr(0, rxStr.size() - 2));
    }

    void RxQspData(std::int16_t rxQspIndex) override
    {
        const QspRxEntry* e = FindQspRxEntry(rxQspIndex);
        FUZZ_CHECK(e != nullptr);
        entries.push_back(std::to_string(e->id) + "/" + std::to_string(e->port) + "/" +
                          std::to_string(e->func) + "/" + std::to_string(e->dleMode) + "/" + e->data);
        qsp.push_back(CrLfReference::Entry{e->func, e->data, 0});
        if (e->func != QspFuncText && e->func != QspFuncTextAlt)
            return;
        gathered += e->data;
        if (gathered.size() > 65536)
            gathered.clear();
        // As the query windows do: each parser on what has been gathered so far.
        if (GlobalX::ParseVersionReply(identity, gathered).empty())
            FUZZ_CHECK(Storable(identity.comment) && Storable(identity.versionText) && Storable(identity.modelWord));
        if (GlobalX::ParseCwidReply(cwid, gathered).empty())
            FUZZ_CHECK(Storable(cwid.idText));
        GlobalX::ParseListParameters(list, gathered);
        GlobalX::ParseBoardRevReply(identity, gathered);
    }
    void RxDecodedData(std::int16_t& rxOpCode, std::int16_t& rxLength, RxDataArray& data) override
    {
        FUZZ_CHECK(rxLength >= 0 && rxLength <= kRxDataCapacity);
        entries.push_back(std::to_string(rxOpCode) + "/" +
                          std::string(data.begin(), data.begin() + rxLength));
    }

private:
    std::string gathered;
    ModemIdentity identity;
    CwidParameters cwid;
    UnitListParameters list;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static NoDialogs dialogs;
    Platform::SetDialogService(&dialogs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    const bool binary = in.Byte() & 1;
    const std::uint32_t seed = in.U32();
    const auto chunks = Fuzz::Chunks(in.Rest(), seed, 64);

    classComm link;
    auto fake = std::make_unique<FakeSerialControl>();
    FakeSerialControl* port = fake.get();
    link.InitCommCtrl(std::move(fake), 0, 1, nullptr);
    link.SetWaitFunction([](float, bool) {});
    Window window;
    if (binary) {
        std::vector<std::string> expected;
        FUZZ_CHECK(link.RegisterForDecodedData(&window, false));
        LinkCodec::SyncEscDecoder decoder(kSecondaryRingBase);
        const LinkCodec::SyncEscFraming framing; // the link's defaults
        for (const std::string& chunk : chunks) {
            const std::uint16_t result = decoder.Decode(chunk, framing);
            for (int k = 0; k < DecodedCount(result); ++k) {
                const DecodedMessage* e = FindDecodedMessage(kSecondaryRingBase + DecodedPosition(result, k));
                expected.push_back(std::to_string(e->rxOpCode) + "/" +
                                   std::string(e->rxData.begin(), e->rxData.begin() + e->rxLength));
            }
        }
        for (const std::string& chunk : chunks)
            port->Receive(chunk);
        for (int tick = 0; tick < 4; ++tick)
            link.timerCtrl_Timer();
        FUZZ_CHECK(window.entries == expected);
        return 0;
    }

    FUZZ_CHECK(link.RegisterForRawData(&window, false));
    FUZZ_CHECK(link.RegisterForQspData(&window, false));
    FUZZ_CHECK(link.RegisterForRxCrLf(&window, false));
    link.OverrideQspSettings();
    Platform::TestClock clock{86399.5}; // midnight comes by on the way
    Platform::ScopedClock useClock{clock};
    const double charSeconds = 1.0 / link.GetBytesPerSecond();
    std::vector<CrLfReference::Event> events;
    const auto tick = [&] {
        clock.Advance(0.05);
        link.timerCtrl_Timer();
        // The tick looks at the line when no characters wait for it.
        if (ClassCommTestAccess::HoldOff(link) == 0)
            events.push_back(CrLfReference::Event{std::string(), clock.SecondsSinceMidnight()});
    };
    std::uint32_t state = seed ^ 0x9E3779B9U;
    for (const std::string& chunk : chunks) {
        clock.Advance(static_cast<double>(chunk.size()) * charSeconds);
        port->Receive(chunk);
        for (std::string& read : window.chunks)
            events.push_back(CrLfReference::Event{std::move(read), clock.SecondsSinceMidnight()});
        window.chunks.clear();
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The line idles after one chunk in four, for up to half a second.
        if (state % 4 == 0)
            for (std::uint32_t idle = 0; idle <= (state >> 8) % 10; ++idle)
                tick();
    }
    for (int idle = 0; idle < 6; ++idle)
        tick();

    const CrLfReference::Reading want = CrLfReference::Read(events, link.GetHeldLineAge());
    std::vector<CrLfReference::Entry> wantEntries;
    for (CrLfReference::Entry entry : want.entries) {
        entry.event = 0;
        wantEntries.push_back(std::move(entry));
    }
    std::vector<std::string> wantLines;
    for (const CrLfReference::Line& line : want.lines)
        wantLines.push_back(line.text);
    FUZZ_CHECK(window.qsp == wantEntries);
    // The frames are those of the same characters with no pause: none is given up by time.
    std::vector<CrLfReference::Event> atOnce;
    for (const CrLfReference::Event& e : events)
        if (!e.chunk.empty())
            atOnce.push_back(CrLfReference::Event{e.chunk, 0.0});
    std::vector<CrLfReference::Entry> untimed;
    for (CrLfReference::Entry entry : CrLfReference::Read(atOnce).entries) {
        entry.event = 0;
        untimed.push_back(std::move(entry));
    }
    FUZZ_CHECK(window.qsp == untimed);
    FUZZ_CHECK(window.lines == wantLines);
    return 0;
}
