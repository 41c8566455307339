// The link's receive path: bytes from a (fake) serial port, in any chunks, through the link's
// dispatch to a subscribed window that gathers text replies and hands them to the modem's
// reply parsers, as the windows do. The window gets exactly the entries a decoder of its own
// finds in the same chunks, and every reply it takes leaves texts that a file can hold.
#include "fuzz_support.h"

#include "fake_serial.h"
#include "link/classcomm.h"
#include "link/qsp.h"
#include "link/rings.h"
#include "link/syncesc.h"
#include "modem/globalx.h"
#include "platform/dialogs.h"

#include <QCoreApplication>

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

    void RxQspData(std::int16_t rxQspIndex) override
    {
        const QspRxEntry* e = FindQspRxEntry(rxQspIndex);
        FUZZ_CHECK(e != nullptr);
        entries.push_back(std::to_string(e->id) + "/" + std::to_string(e->port) + "/" +
                          std::to_string(e->func) + "/" + std::to_string(e->dleMode) + "/" + e->data);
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
    std::vector<std::string> expected;
    if (binary) {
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
    } else {
        FUZZ_CHECK(link.RegisterForQspData(&window, false));
        link.OverrideQspSettings();
        LinkCodec::QspDecoder decoder(kSecondaryRingBase);
        for (const std::string& chunk : chunks) {
            const std::uint16_t result = decoder.Decode(chunk);
            for (int k = 0; k < DecodedCount(result); ++k) {
                const QspRxEntry* e = FindQspRxEntry(kSecondaryRingBase + DecodedPosition(result, k));
                expected.push_back(std::to_string(e->id) + "/" + std::to_string(e->port) + "/" +
                                   std::to_string(e->func) + "/" + std::to_string(e->dleMode) + "/" + e->data);
            }
        }
    }
    for (const std::string& chunk : chunks)
        port->Receive(chunk);
    for (int tick = 0; tick < 4; ++tick)
        link.timerCtrl_Timer();
    FUZZ_CHECK(window.entries == expected);
    return 0;
}
