// Debug-mode dumps: their layout, their file names, and writing them safely.
#include "firmware/debugfiles.h"

#include "fwtest.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ProgFlash;
using fwtest::ByteBuffer;

namespace {

// Checks the debug dumps from text to disk: first the layout of an image dump and a sector dump,
// then the file names derived from the image paths, then the writing itself. The layout test loads
// a two-bank firmware image, dumps it, and cuts the same image into a sector table for the second
// dump. The writing test reads its files back through this helper to see what replacing, appending
// and a refused link leave behind.
std::string ReadAll(const QString& path)
{
    QFile file(path);
    // A marker instead of an empty string keeps a file that cannot be opened from passing as an
    // empty one.
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll().toStdString();
}

TEST(DebugDumps, ImageAndSectorLayout)
{
    FlashImages images;
    // 65536 bytes at 128 per line make 512 lines. Bytes 0 and 127 get known values because they
    // are the first and last of the opening line; the next line then starts at 0080.
    ByteBuffer bytes = fwtest::FirmwareBytes(65536, 2, 29691);
    bytes[0] = 0x0A;
    bytes[127] = 0xF0;
    ASSERT_EQ(LoadImageBytes(images, FlashImageKind::Firmware, bytes), ImageLoadStatus::Ok);
    const std::string dump = ImageDumpText(images.firmwareImage);
    EXPECT_TRUE(dump.starts_with("[Code File]\r\n0000 = 0A "));
    EXPECT_NE(dump.find(" F0 \r\n0080 = "), std::string::npos);
    EXPECT_NE(dump.find("\r\nFF80 = "), std::string::npos); // line 511, the last of two banks
    EXPECT_TRUE(dump.ends_with(" \r\n\r\n"));
    std::size_t lines = 0;
    for (std::size_t at = dump.find("\r\n"); at != std::string::npos; at = dump.find("\r\n", at + 2))
        ++lines;
    // One line end for the heading, 512 for the data and one for the empty closing line.
    EXPECT_EQ(lines, 1u + 512u + 1u);

    // The dump starts at sector 0x118 = 256 + 24: bank 1 begins at sector 256, and 24 sectors of
    // 128 bytes reach 0xC00, where the header stands. 0x2FF is the last sector of bank 2.
    SectorTable table;
    table.ResetSectorTable(FlashGeometry{});
    ASSERT_EQ(table.FormatImage(FlashImageKind::Firmware, images.firmwareImage), FormatResult::Ok);
    const std::string sectors = SectorDumpText(table);
    EXPECT_TRUE(sectors.starts_with("[Code Sectors]\r\n0118 = "));
    EXPECT_NE(sectors.find("\r\n02FF = "), std::string::npos);
    EXPECT_EQ(sectors.find("\r\n0117 = "), std::string::npos);
    // The heading and its line end take 16 characters, so the search from there finds the end of
    // the first sector line.
    const std::size_t firstLine = sectors.find("\r\n", 16);
    EXPECT_EQ(firstLine - 16, 7u + 128u * 3u); // "0118 = " and 128 bytes as "XX "
}

TEST(DebugDumps, FileNames)
{
    const std::string folder = DebugFolder();
    // Has to stop the test, since back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(ImageDumpFileName(FlashImageKind::BootCode, "/fw/zoruvurboot.bin", "/fw/zoruvurm.bin"),
              folder + "zoruvurboot.txt");
    // Backslashes count as folder separators too, and the name is cut at its first dot, not its
    // last.
    EXPECT_EQ(ImageDumpFileName(FlashImageKind::Firmware, "/fw/zoruvurboot.bin", "C:\\fw\\Zoruvurm.v2.bin"),
              folder + "Zoruvurm.txt");
    EXPECT_EQ(ImageDumpFileName(FlashImageKind::ChanTable, "", ""), folder + "ChanTable.txt");
    EXPECT_EQ(SectorDumpFileName(), folder + "SectorInfo.txt");
    // The log takes its name from the image file by the same rule as the dump: the boot file for a
    // boot upgrade, the firmware file for the firmware stage.
    EXPECT_EQ(StatisticsLogFileName(FlashStage::StageBootUpgrade, "/fw/b.bin", "/fw/m.bin"), folder + "b.txt");
    EXPECT_EQ(StatisticsLogFileName(FlashStage::StageFirmware, "/fw/b.bin", "/fw/m.bin"), folder + "m.txt");
    // These two stages yield no log name at all, rather than an empty one.
    EXPECT_FALSE(StatisticsLogFileName(FlashStage::StageEraseParms, "/fw/b.bin", "/fw/m.bin"));
    EXPECT_FALSE(StatisticsLogFileName(FlashStage::StageBootVersion, "/fw/b.bin", "/fw/m.bin"));
}

TEST(DebugDumps, WritesReplacesAppendsAndRefusesLinks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dump.txt");
    ASSERT_TRUE(WriteDebugFile(path.toStdString(), "first\r\n", false));
    // Without the append flag the earlier content is dropped, so "first" must be gone from the
    // final text.
    ASSERT_TRUE(WriteDebugFile(path.toStdString(), "second\r\n", false));
    ASSERT_TRUE(WriteDebugFile(path.toStdString(), "stats\r\n", true));
    EXPECT_EQ(ReadAll(path), "second\r\nstats\r\n");

    const QString target = dir.filePath("precious.txt");
    ASSERT_TRUE(fwtest::WriteFile(target, ByteBuffer{'k', 'e', 'e', 'p'}));
    const QString link = dir.filePath("SectorInfo.txt");
    // The link carries the sector dump's own file name. Writing through it would change the
    // target, so both modes must fail and leave "keep" intact.
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(WriteDebugFile(link.toStdString(), "overwrite", false));
    EXPECT_FALSE(WriteDebugFile(link.toStdString(), "append", true));
    EXPECT_EQ(ReadAll(target), "keep");

    EXPECT_FALSE(WriteDebugFile(dir.filePath("no/such/folder.txt").toStdString(), "x", false));
}

} // namespace
