// Loading and checking boot-code, firmware and channel-table images, and the model a firmware
// file names. Fixture files are made to measure in a temporary folder.
#include "firmware/images.h"

#include "fwtest.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ProgFlash;
using fwtest::ByteBuffer;

namespace {

// Drives the image loaders through sizes and bank counts on both sides of their limits and
// compares the returned status with the loaded flags and the stored header. Make writes a buffer
// into the temporary folder, and its path goes to LoadImageFile, LoadImages or ReadFileModel. The
// tests on this fixture load into the shared images member; googletest builds a new fixture for
// each test, but flags from one load stay until the next, so the loading loops assign a fresh
// FlashImages first. The message test needs no files and stands outside the fixture.
class ImageFiles : public ::testing::Test {
protected:
    // Reusing a name overwrites the earlier file. A failed write is reported with EXPECT, because
    // ASSERT cannot be used in a function that returns a value.
    std::string Make(const QString& name, const ByteBuffer& bytes)
    {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(fwtest::WriteFile(path, bytes));
        return path.toStdString();
    }
    // No test may create a file of this name, or the missing-file checks lose their meaning.
    std::string Missing() const { return dir_.filePath("missing.bin").toStdString(); }
    // An existing path that is not a regular file.
    std::string Folder() const { return dir_.path().toStdString(); }

    QTemporaryDir dir_;
    FlashImages images;
};

TEST_F(ImageFiles, BootCodeChecks)
{
    struct Case {
        const char* label;
        std::size_t size;
        std::size_t versionAt;
        std::uint8_t banks;
        ImageLoadStatus expected;
    };
    // The search for the version text begins at 0x7000, so a text at 0x6FFF is missed by one byte.
    // The second row is just long enough for the 41 characters the search takes. Boot code belongs
    // in bank 3, the last one, so a header naming two banks would run past the end of the flash.
    const Case cases[] = {
        {"largest file, text near the end", 32768, 0x7FF0, 1, ImageLoadStatus::Ok},
        {"text starts at 0x7000", 0x7000 + 41, 0x7000, 1, ImageLoadStatus::Ok},
        {"text only before 0x7000", 32768, 0x6FFF, 1, ImageLoadStatus::NoBootVersion},
        {"one byte too many", 32769, 0x7FF0, 1, ImageLoadStatus::TooLarge},
        {"empty file", 0, 0, 1, ImageLoadStatus::NoBootVersion},
        {"two banks from the last bank", 32768, 0x7FF0, 2, ImageLoadStatus::BadBankCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ByteBuffer bytes = fwtest::BootBytes(c.size, c.versionAt);
        // BootBytes writes a bank count of 1; this replaces it with the row's value at header
        // offset 0x0E. The size test keeps the empty file from being indexed.
        if (bytes.size() > 0xC0E)
            bytes[0xC0E] = c.banks;
        const std::string path = Make("boot.bin", bytes);
        images = FlashImages{};
        EXPECT_EQ(LoadImageFile(images, FlashImageKind::BootCode, path), c.expected);
        EXPECT_EQ(images.bootImage.loaded, c.expected == ImageLoadStatus::Ok);
        // The buffer has its full size after a failed load too, so its size says nothing about
        // success; only loaded does.
        EXPECT_EQ(images.bootImage.buffer.size(), kImageBufferSize);
        if (c.expected == ImageLoadStatus::Ok) {
            EXPECT_EQ(images.fileBootVersion.major, 1);
            EXPECT_EQ(images.fileBootVersion.minor, 2);
            EXPECT_EQ(images.bootImage.byteCount, static_cast<std::int32_t>(c.size));
        }
    }
}

TEST_F(ImageFiles, FirmwareChecks)
{
    struct Case {
        const char* label;
        std::size_t size;
        std::uint8_t banks;
        ImageLoadStatus expected;
    };
    // The header takes 0x11 bytes from 0xC00, so 0xC11 is the smallest file that holds it and
    // 0xC10 misses its last byte. The upper limit is two banks of 32768 bytes.
    const Case cases[] = {
        {"largest file", 65536, 2, ImageLoadStatus::Ok},
        {"one byte too many", 65537, 2, ImageLoadStatus::TooLarge},
        {"empty file", 0, 2, ImageLoadStatus::NoHeader},
        {"header cut short", 0xC10, 1, ImageLoadStatus::NoHeader},
        {"header just inside", 0xC11, 1, ImageLoadStatus::Ok},
        {"no banks", 40000, 0, ImageLoadStatus::BadBankCount},
        // Firmware owns banks 1 and 2; a third bank would overwrite the boot code in bank 3.
        {"three banks reach the boot code's bank", 40000, 3, ImageLoadStatus::BadBankCount},
        {"four banks pass the last", 40000, 4, ImageLoadStatus::BadBankCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ByteBuffer bytes = fwtest::FirmwareBytes(c.size, c.banks, 29691, "", 0);
        // An all-zero file would name 0 banks, so getting NoHeader here shows that the length is
        // tested before the bank count.
        if (c.size == 0xC10)
            bytes = ByteBuffer(0xC10, 0);
        const std::string path = Make("code.bin", bytes);
        images = FlashImages{};
        EXPECT_EQ(LoadImageFile(images, FlashImageKind::Firmware, path), c.expected);
        EXPECT_EQ(images.firmwareImage.loaded, c.expected == ImageLoadStatus::Ok);
    }
}

TEST_F(ImageFiles, FirmwareBufferAndHeader)
{
    // A stale CRC in the file is kept in the header and does not fail the load: the bank CRC
    // is computed again when the image is cut into sectors.
    const ByteBuffer bytes = fwtest::FirmwareBytes(40000, 2, 29691);
    ASSERT_EQ(LoadImageFile(images, FlashImageKind::Firmware, Make("code.bin", bytes)), ImageLoadStatus::Ok);
    const FlashImage& image = images.firmwareImage;
    EXPECT_EQ(image.byteCount, 40000);
    // Must stop the test on a wrong size, because the next two checks step through the buffer on
    // the strength of it.
    ASSERT_EQ(image.buffer.size(), kImageBufferSize);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.buffer.begin()));
    // The part of the buffer past the file's 40000 bytes is filled with 0xFF, not 0.
    EXPECT_TRUE(std::all_of(image.buffer.begin() + 40000, image.buffer.end(), [](auto b) { return b == 0xFF; }));
    EXPECT_EQ(image.header.Crc, 0xDEADBEEFu);
    // Two-byte fields are stored low byte first: 29691 is 0x73FB, in the file as FB 73.
    EXPECT_EQ(image.header.CodeLength, 29691);
    // Each revision is a single byte in the file, widened to 16 bits in the header.
    EXPECT_EQ(image.header.BankRev, (std::array<std::int16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(image.header.ExeStartAddress, 0x0E00);
    EXPECT_EQ(image.header.NmiVectorAddress, 0x0C4C);
    EXPECT_EQ(image.header.BanksForProgram, 2);
    EXPECT_EQ(image.header.LogicalBankNumber, 1);
    EXPECT_EQ(image.header.ProductCode, 128);
}

TEST_F(ImageFiles, UnreadableFiles)
{
    EXPECT_EQ(LoadImageFile(images, FlashImageKind::Firmware, Missing()), ImageLoadStatus::Unreadable);
    // A folder, like the empty path below, is reported as Unreadable and not as an image without a
    // header.
    EXPECT_EQ(LoadImageFile(images, FlashImageKind::BootCode, Folder()), ImageLoadStatus::Unreadable);
    EXPECT_EQ(LoadImageFile(images, FlashImageKind::Firmware, ""), ImageLoadStatus::Unreadable);
    EXPECT_FALSE(images.firmwareImage.loaded);
    // A pipe with no writer neither hangs the load nor counts as a file.
    const std::string fifo = dir_.filePath("pipe.bin").toStdString();
    // Opening a pipe for reading normally blocks until a writer appears, so the loader has to deal
    // with this path without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(LoadImageFile(images, FlashImageKind::Firmware, fifo), ImageLoadStatus::Unreadable);
    EXPECT_EQ(ReadFileModel(fifo), 6);
}

TEST_F(ImageFiles, ChannelTable)
{
    // An empty table is valid. Its header cannot come from the data, so it has to equal the one
    // ChanTableHeader builds.
    ASSERT_EQ(LoadTableImage(images, ByteBuffer{}), ImageLoadStatus::Ok);
    EXPECT_TRUE(images.tableImage.loaded);
    EXPECT_EQ(images.tableImage.header, ChanTableHeader());
    EXPECT_EQ(images.tableImage.header.CodeLength, 29691);
    EXPECT_EQ(images.tableImage.header.BanksForProgram, 1);
    EXPECT_EQ(LoadTableImage(images, ByteBuffer(32768, 1)), ImageLoadStatus::Ok);
    // The limit is one bank of 32768 bytes. The load before this one left loaded set, so the check
    // below also shows that a failed load clears it.
    EXPECT_EQ(LoadTableImage(images, ByteBuffer(32769, 1)), ImageLoadStatus::TooLarge);
    EXPECT_FALSE(images.tableImage.loaded);
}

TEST_F(ImageFiles, LoadImagesByStage)
{
    ImageSources sources;
    sources.bootFileName = Make("zoruvurboot.bin", fwtest::BootBytes(32768, 0x7800));
    sources.codeFileName = Make("zoruvurm.bin", fwtest::FirmwareBytes(30000, 1, 1000));
    sources.withTable = true;

    // A boot upgrade loads all three images in one call, the table because withTable is set.
    ImageLoadResult result = LoadImages(images, FlashStage::StageBootUpgrade, sources);
    EXPECT_TRUE(result.Ok());
    EXPECT_TRUE(images.bootImage.loaded && images.firmwareImage.loaded && images.tableImage.loaded);

    // The firmware stage loads the table its following table stage writes.
    images = FlashImages{};
    result = LoadImages(images, FlashStage::StageFirmware, sources);
    EXPECT_TRUE(result.Ok());
    EXPECT_FALSE(images.bootImage.loaded);
    EXPECT_TRUE(images.firmwareImage.loaded && images.tableImage.loaded);

    images = FlashImages{};
    sources.withTable = false;
    EXPECT_TRUE(LoadImages(images, FlashStage::StageFirmware, sources).Ok());
    EXPECT_FALSE(images.tableImage.loaded);

    // A failing firmware file stops a boot-code stage after the boot code.
    images = FlashImages{};
    // 70000 bytes exceed the 65536 allowed for firmware, so the load ends with TooLarge whatever
    // the header holds.
    sources.codeFileName = Make("big.bin", ByteBuffer(70000, 0));
    result = LoadImages(images, FlashStage::StageBootCode, sources);
    EXPECT_EQ(result.status, ImageLoadStatus::TooLarge);
    // The result names the image that failed, not the stage's first one. The boot code loaded
    // before it stays loaded, so a caller has to go by the status and not by a single flag.
    EXPECT_EQ(result.kind, FlashImageKind::Firmware);
    EXPECT_EQ(result.path, sources.codeFileName);
    EXPECT_TRUE(images.bootImage.loaded);
    EXPECT_FALSE(images.tableImage.loaded);

    EXPECT_EQ(LoadImages(images, FlashStage::StageEraseParms, sources).status, ImageLoadStatus::NotAnImageStage);
    // Succeeds although withTable is off and codeFileName still names the oversized file, so this
    // stage depends on neither.
    EXPECT_TRUE(LoadImages(images, FlashStage::StageChanTable, sources).Ok());
}

TEST(ImageMessages, TextsAndNames)
{
    EXPECT_EQ(ImageLoadMessage({ImageLoadStatus::NoBootVersion, FlashImageKind::BootCode, "/fw/boot.bin"}),
              "The File, /fw/boot.bin\r\nis NOT a Valid Zoruvur Boot Code File!");
    EXPECT_EQ(ImageLoadMessage({ImageLoadStatus::TooLarge, FlashImageKind::BootUpgrade, "/fw/boot.bin"}),
              "The File, /fw/boot.bin\r\nis NOT a Valid Zoruvur Boot Code File!");
    EXPECT_EQ(ImageLoadMessage({ImageLoadStatus::NoHeader, FlashImageKind::Firmware, "/fw/m.bin"}),
              "The File, /fw/m.bin\r\nis NOT a Valid Zoruvur Firmware File!");
    // The fourth value is the bank count from the header, and it appears in the text only for
    // BadBankCount. The permitted banks depend on the image kind: 1 to 2 for firmware, 3 for boot
    // code.
    EXPECT_EQ(ImageLoadMessage({ImageLoadStatus::BadBankCount, FlashImageKind::Firmware, "/fw/m.bin", 3}),
              "The File, /fw/m.bin\r\nis NOT a Valid Zoruvur Firmware File!\r\n"
              "Its header spans 3 Flash Banks; Firmware may only use Banks 1 to 2.");
    EXPECT_EQ(ImageLoadMessage({ImageLoadStatus::BadBankCount, FlashImageKind::BootCode, "/fw/boot.bin", 2}),
              "The File, /fw/boot.bin\r\nis NOT a Valid Zoruvur Boot Code File!\r\n"
              "Its header spans 2 Flash Banks; Boot Code may only use Bank 3.");
    EXPECT_EQ(ImageLoadMessage({ImageLoadStatus::Unreadable, FlashImageKind::Firmware, "/fw/m.bin"}),
              "The File, /fw/m.bin\r\ncould NOT be Read!");
    // The table has no file to name, so even a failure gives an empty text. An empty message
    // therefore does not prove success.
    EXPECT_EQ(ImageLoadMessage({ImageLoadStatus::TooLarge, FlashImageKind::ChanTable, ""}), "");
    EXPECT_EQ(ImageLoadMessage({ImageLoadStatus::Ok, FlashImageKind::Firmware, "/fw/m.bin"}), "");
    EXPECT_EQ(ImageDisplayName(FlashImageKind::Firmware, "/fw/zoruvurm.bin"), "zoruvurm.bin");
    EXPECT_EQ(ImageDisplayName(FlashImageKind::ChanTable, ""), "Table Information");
}

TEST_F(ImageFiles, FileModel)
{
    struct Case {
        const char* label;
        // Offset in the file and the text placed there.
        std::vector<std::pair<std::size_t, std::string>> texts;
        std::int32_t expected;
    };
    // The search works on blocks of 4096 bytes and does not join them. At 4096 - 8 the eight
    // characters "Zoruvur-" fill the block's end and the deciding letter falls into the next one,
    // so the mark is lost and the result is 6. A split mark does not end the search, whereas a
    // whole mark with an unknown letter does: "Zoruvur-z" gives 6 even with a K after it.
    const Case cases[] = {
        {"Zoruvur-MX", {{100, "Zoruvur-MX"}}, 2},
        {"Zoruvur-M alone", {{100, "Zoruvur-M "}}, 2},
        {"lower-case k", {{5000, "Zoruvur-k"}}, 3},
        {"Zova", {{9000, "Zoruvur-A"}}, 4},
        {"first mark decides", {{100, "Zoruvur-z"}, {200, "Zoruvur-K"}}, 6},
        {"no mark", {}, 6},
        {"mark ends its block", {{4096 - 8, "Zoruvur-K"}}, 6},
        {"mark split over blocks, later one found", {{4096 - 4, "Zoruvur-M"}, {9000, "Zoruvur-K"}}, 3},
        {"mark split over blocks only", {{8192 - 3, "Zoruvur-M"}}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Three blocks of a filler that cannot form a mark by accident.
        ByteBuffer bytes(12288, 'x');
        for (const auto& [at, text] : c.texts)
            fwtest::Put(bytes, at, text);
        EXPECT_EQ(ModelFromBytes(bytes), c.expected);
        // The file goes through the same rows as the buffer, so reading it must keep the same
        // block borders.
        EXPECT_EQ(ReadFileModel(Make("model.bin", bytes)), c.expected);
    }
    // A file that cannot be read gives the same 6 as one without a mark; the caller cannot tell
    // the two apart from the number.
    EXPECT_EQ(ReadFileModel(Missing()), 6);
    EXPECT_EQ(ReadFileModel(Folder()), 6);
}

} // namespace
