// Report files: the save dialog set-up, the overwrite/append question and the lines written.
#include "foundation/reportfile.h"
#include "linktests/reportfile.h"

#include "scripted_responder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Binary mode leaves the "\r\n" line ends as they are in the file, so the tests compare exact
// bytes; a file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ReportFile, RightAlignKeepsLongValuesWhole)
{
    EXPECT_EQ(LinkTests::RightAlign("12", 5), "   12");
    EXPECT_EQ(LinkTests::RightAlign("12345", 5), "12345");
    EXPECT_EQ(LinkTests::RightAlign("123456", 5), "123456");
    EXPECT_EQ(LinkTests::DropLast("97.000 %", 2), "97.000");
    // Dropping two characters from a one-character text gives an empty text, not a length below
    // zero.
    EXPECT_EQ(LinkTests::DropLast("%", 2), "");
}

TEST(ReportFile, DialogIsSetUpFromTheLastPathAndCancelWritesNothing)
{
    ScriptedResponder boxes;
    // Two ways of choosing nothing, no answer at all and an empty path, are queued in order; both
    // must come back as no file.
    boxes.AnswerFile(std::nullopt);
    boxes.AnswerFile(std::string());
    EXPECT_FALSE(ReportFile::ChooseFile("Save Link Test File As", "/data/reports/LinkTst.txt"));
    EXPECT_FALSE(ReportFile::ChooseFile("Save Link Test File As", "/data/reports/LinkTst.txt"));
    ASSERT_EQ(boxes.Files().size(), 2u);
    const auto& request = boxes.Files()[0].request;
    EXPECT_EQ(request.mode, Platform::FileDialogMode::Save);
    EXPECT_EQ(request.title, "Save Link Test File As");
    EXPECT_EQ(request.filter, "All Files (*.*)|*.*|Text Files (*.txt)|*.txt");
    // Counted from one, 2 is the Text Files entry of the filter above, which goes with the default
    // extension.
    EXPECT_EQ(request.filterIndex, 2);
    EXPECT_EQ(request.defaultExtension, "txt");
    EXPECT_EQ(request.initialFolder, "/data/reports");
    EXPECT_EQ(request.fileName, "LinkTst.txt");
    EXPECT_FALSE(request.fileMustExist);
}

TEST(ReportFile, NewFileGetsHeaderNoAppendsYesReplacesCancelKeeps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("r.txt").toStdString();
    ScriptedResponder boxes;

    // Runs the two calls in the order they need: WriteLines is reached only when AskMode gave a
    // mode, so a cancelled question leaves the file alone.
    auto save = [&](const std::string& row) {
        const auto mode = ReportFile::AskMode(path, "Title");
        if (mode) {
            EXPECT_TRUE(ReportFile::WriteLines(path, *mode, {"HEAD"}, {row}));
        }
        return mode.has_value();
    };
    EXPECT_TRUE(save("one"));
    EXPECT_TRUE(boxes.Boxes().empty());
    // The answer must be queued before the save that asks for it. No appends the row alone, so
    // HEAD stands once, in front of "one" and "two".
    boxes.Answer(Platform::MsgResult::No);
    EXPECT_TRUE(save("two"));
    EXPECT_EQ(ReadAll(path), "HEAD\r\none\r\ntwo\r\n");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().title, "Title");
    EXPECT_EQ(boxes.LastBox().buttons, Platform::MsgButtons::YesNoCancel);
    EXPECT_EQ(boxes.LastBox().text, path + " already exists!\r\nClick Yes to Over-Write.\r\n"
                                           "Click No to Append data to end of file.\r\n"
                                           "Click Cancel to do nothing.");
    boxes.Answer(Platform::MsgResult::Cancel);
    EXPECT_FALSE(save("three"));
    boxes.Answer(Platform::MsgResult::Yes);
    EXPECT_TRUE(save("four"));
    EXPECT_EQ(ReadAll(path), "HEAD\r\nfour\r\n");
}

TEST(ReportFile, UnwritablePathFailsQuietly)
{
    ScriptedResponder boxes;
    // The folder does not exist, so the file cannot be opened; the false result is the only sign
    // of it, as no box is shown.
    EXPECT_FALSE(ReportFile::WriteLines("/nonexistent-folder/x/r.txt", ReportFile::Mode::Create,
                                        {"H"}, {"row"}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
