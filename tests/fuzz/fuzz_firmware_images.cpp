// The firmware image checks: any boot-code, firmware or channel-table image is loaded only
// when every check passes, then holds exactly the image's bytes (255 after them), a header
// read from those bytes and a bank count that fits the flash; the bootloader banner reader
// takes a text whole or hands it back unchanged.
#include "fuzz_support.h"

#include "firmware/bootversion.h"
#include "firmware/images.h"

using namespace ProgFlash;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    const std::uint8_t which = in.Byte();
    // The image's length apart from the input's: long images with few input bytes reach the
    // version text at 0x7000 and the size limits. The input's bytes go at the start and, for
    // long images, again from 0x7000 on; the rest of the image is one filler byte.
    const std::size_t length = (static_cast<std::size_t>(in.Byte()) << 9) | (in.Byte() << 1);
    const std::uint8_t filler = in.Byte();
    const std::string rest = in.Rest();
    std::vector<std::uint8_t> bytes(std::max(length, rest.size()), filler);
    std::copy(rest.begin(), rest.end(), bytes.begin());
    if (bytes.size() > kBootVersionFirst + rest.size())
        std::copy(rest.begin(), rest.end(), bytes.begin() + kBootVersionFirst);

    const FlashImageKind kinds[] = {FlashImageKind::BootCode, FlashImageKind::BootUpgrade,
                                    FlashImageKind::Firmware, FlashImageKind::ChanTable};
    const FlashImageKind kind = kinds[which % 4];
    FlashImages images;
    const ImageLoadStatus status = LoadImageBytes(images, kind, bytes);
    const FlashImage& image = images.Of(kind);
    FUZZ_CHECK(image.loaded == (status == ImageLoadStatus::Ok));
    FUZZ_CHECK(image.buffer.size() == kImageBufferSize);
    const std::size_t limit = kind == FlashImageKind::Firmware ? kMaxFirmwareFileBytes : kMaxBootFileBytes;
    if (bytes.size() > limit)
        FUZZ_CHECK(status == ImageLoadStatus::TooLarge);
    if (status == ImageLoadStatus::Ok) {
        FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(), image.buffer.begin()));
        FUZZ_CHECK(std::all_of(image.buffer.begin() + static_cast<std::ptrdiff_t>(bytes.size()),
                               image.buffer.end(), [](std::uint8_t b) { return b == 255; }));
        if (kind == FlashImageKind::ChanTable) {
            FUZZ_CHECK(image.header == ChanTableHeader());
        } else {
            FUZZ_CHECK(bytes.size() >= kImageHeaderEnd);
            FUZZ_CHECK(image.header == ReadImageHeader(image.buffer));
            FUZZ_CHECK(image.header.BanksForProgram >= 1 &&
                       FirstBankOf(kind) + image.header.BanksForProgram <= kFlashBanks);
        }
    }
    const std::int32_t model = ModelFromBytes(bytes);
    FUZZ_CHECK(model >= 0);

    // The banner reader on the input as received text.
    for (const bool prompt : {false, true}) {
        BootloaderVersion version;
        version.major = 77;
        const BootloaderVersion before = version;
        const std::string kept = ParseBanner(version, rest, prompt);
        if (IsBannerComplete(rest, prompt)) {
            FUZZ_CHECK(kept.empty());
            BootloaderVersionText(version);
        } else {
            FUZZ_CHECK(kept == rest);
            FUZZ_CHECK(version == before);
        }
    }
    return 0;
}
