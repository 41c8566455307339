/*
 * Covers the INI access of General: reading and writing single keys and whole sections, bringing
 * stored numbers into the locale's form, and choosing the file's location. The IniFile tests run
 * on real files in a temporary folder, and they compare raw file text as well as values read back,
 * since comments and line ends must survive a write. Tests whose results contain a decimal or
 * negative sign set the separators first. The location test changes the global mode flags and has
 * to put them back.
 */
#include "foundation/general.h"
#include "foundation/modes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads without the text flag so that \r\n reaches the comparisons unchanged. A file that cannot
// be opened gives empty text, the same as an empty file.
std::string FileText(const std::string& name)
{
    QFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

void WriteFileText(const std::string& name, const std::string& text)
{
    QFile file(QString::fromStdString(name));
    // ASSERT_TRUE returns from the enclosing function on failure, so this helper has to return
    // void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// GoogleTest builds a new fixture object for each test, so every test gets a folder of its own and
// no keys carry over.
class IniFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string Name(const char* file = "settings.ini") const
    {
        return dir_.filePath(QString::fromLatin1(file)).toStdString();
    }

    // Removes the folder with its files when the fixture is destroyed.
    QTemporaryDir dir_;
};

TEST(NormaliseNumber, RewritesToTheLocalesForm)
{
    struct Case {
        const char* decimal;
        const char* in;
        const char* out;
    };
    // A stray character between digits is taken as the decimal separator: "1_000" becomes "1.000"
    // and "7+1" becomes "7.1". A leading blank turns into the negative sign, a leading plus is
    // dropped, and the plus of an exponent stays. The literal with \xC4 is split because the digit
    // 5 would otherwise extend the escape.
    const Case cases[] = {
        {",", "12.5", "12,5"},   {",", "-0.75", "-0,75"}, {",", "1,5", "1,5"},
        {".", "12,5", "12.5"},   {".", "-3", "-3"},       {".", "True", "True"},
        {".", "+5", "5"},        {",", "+2.5", "2,5"},    {".", " 5", "-5"},
        {".", "1E+20", "1E+20"}, {",", "1.5E-05", "1,5E-05"}, {".", "2e+3", "2e+3"},
        {".", "1_000", "1.000"}, {".", "", ""},           {",", "12\xC4" "5", "12,5"},
        {".", "7+1", "7.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.decimal) + " " + c.in);
        const General::ScopedLocaleSeparators locale(c.decimal, "-");
        EXPECT_EQ(General::NormaliseNumber(c.in), c.out);
    }
}

TEST(NormaliseNumber, UsesTheLocalesNegativeSign)
{
    const General::ScopedLocaleSeparators locale(",", "~");
    EXPECT_EQ(General::NormaliseNumber("-12.5"), "~12,5");
    // The minus of an exponent is replaced by the locale's sign too, not just the one in front.
    EXPECT_EQ(General::NormaliseNumber("1E-5"), "1E~5");
    EXPECT_EQ(General::NormaliseNumber("~3"), "~3");
}

TEST_F(IniFile, NumericReadsAreNormalisedTextReadsAreNot)
{
    const General::ScopedLocaleSeparators locale(",", "-");
    const std::string ini = Name();
    WriteFileText(ini, "[Main Window]\r\nLeft=12.5\r\nFlag=True\r\nSign=+5\r\n");
    // The type of the default decides how the stored text is treated. A numeric default normalises
    // 12.5 to "12,5", while a text default returns it as it stands in the file.
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Left", 0), "12,5");
    // Section and key names are matched without regard to case.
    EXPECT_EQ(General::ReadIni(ini, "main window", "LEFT", 0.0), "12,5");
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Left", ""), "12.5");
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Left", std::string("x")), "12.5");
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Flag", 0), "True");
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Sign", 0), "5");
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Missing", 0), "0");
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Missing", -7), "-7");
    // A default that is used goes through the same conversion to text, so 2.5 comes back with the
    // locale's comma and true as "True".
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Missing", 2.5), "2,5");
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Missing", true), "True");
    EXPECT_EQ(General::ReadIni(ini, "No Section", "Left", "dflt"), "dflt");
    // An absent file behaves like a missing key and gives the default.
    EXPECT_EQ(General::ReadIni(Name("absent.ini"), "Main Window", "Left", 3), "3");
}

TEST_F(IniFile, WritesReadBackAndKeepTheRestOfTheFile)
{
    const General::ScopedLocaleSeparators locale(",", "-");
    const std::string ini = Name();
    WriteFileText(ini, "; comment\r\n[Filenames]\r\nData=a.dat\r\n[Other]\r\nX=1\r\n");
    EXPECT_TRUE(General::WriteIni(ini, "Filenames", "Data", "b.dat"));
    EXPECT_TRUE(General::WriteIni(ini, "Filenames", "Ratio", 12.5));
    EXPECT_TRUE(General::WriteIni(ini, "Filenames", "Count", static_cast<std::int16_t>(-3)));
    // The largest unsigned value must be written as such and not as -1.
    EXPECT_TRUE(General::WriteIni(ini, "Filenames", "Big", std::uint32_t{4294967295u}));
    EXPECT_TRUE(General::WriteIni(ini, "Filenames", "On", true));
    EXPECT_TRUE(General::WriteIni(ini, "New Section", "Empty", std::string()));

    // The raw text is examined because ReadIni could not show a lost comment, a changed line end
    // or damage to the neighbouring section.
    const std::string text = FileText(ini);
    EXPECT_NE(text.find("; comment\r\n"), std::string::npos);
    EXPECT_NE(text.find("Data=b.dat\r\n"), std::string::npos);
    EXPECT_NE(text.find("Ratio=12,5\r\n"), std::string::npos);
    EXPECT_NE(text.find("Count=-3\r\n"), std::string::npos);
    EXPECT_NE(text.find("Big=4294967295\r\n"), std::string::npos);
    EXPECT_NE(text.find("On=True\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Other]\r\nX=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("[New Section]\r\nEmpty=\r\n"), std::string::npos);

    // A key that exists with no value is not a missing key: the result is empty text and the
    // default is not used, even a numeric one.
    EXPECT_EQ(General::ReadIni(ini, "New Section", "Empty", "dflt"), "");
    EXPECT_EQ(General::ReadIni(ini, "New Section", "Empty", 5), "");
    EXPECT_EQ(General::ReadIni(ini, "Filenames", "Ratio", 0.0), "12,5");
}

TEST_F(IniFile, LongValuesAreCutTo1023Characters)
{
    const std::string ini = Name();
    const std::string value(1500, 'v');
    // The cut is silent: writing 1500 characters reports success, and the read returns the first
    // 1023.
    ASSERT_TRUE(General::WriteIni(ini, "S", "Long", value));
    EXPECT_EQ(General::ReadIni(ini, "S", "Long", ""), value.substr(0, 1023));
}

TEST_F(IniFile, WholeSectionsAreReplaced)
{
    const std::string ini = Name();
    ASSERT_TRUE(General::WriteIni(ini, "Alarms", "Old", "1"));
    ASSERT_TRUE(General::WriteIni(ini, "Keep", "K", "2"));
    // The entries are separated by NULs and closed by a second one. The explicit length 9 is
    // needed because a plain literal would end at the first NUL, after "A=1".
    ASSERT_TRUE(General::WriteIniSection(ini, "Alarms", std::string("A=1\0B=2\0\0", 9)));
    // Old has to be gone because the new entries replace the section instead of being merged into
    // it, while the section Keep is left as it was.
    EXPECT_EQ(General::ReadIni(ini, "Alarms", "Old", "gone"), "gone");
    EXPECT_EQ(General::ReadIni(ini, "Alarms", "B", ""), "2");
    EXPECT_EQ(General::ReadIni(ini, "Keep", "K", ""), "2");
}

TEST_F(IniFile, FailedWritesReportFalse)
{
    // An ordinary file is used as if it were a folder, so the path below it cannot be created
    // whatever rights the test runs with.
    const std::string blocker = Name("plain-file");
    WriteFileText(blocker, "x");
    const std::string impossible = blocker + "/settings.ini";
    EXPECT_FALSE(General::WriteIni(impossible, "S", "K", "v"));
    EXPECT_FALSE(General::WriteIniSection(impossible, "S", "K=v"));
    // A path that is not absolute is refused as well.
    EXPECT_FALSE(General::WriteIni("relative.ini", "S", "K", "v"));
}

TEST(GetIniFileName, BesideTheProgramOrInTheConfigFolderInProductionMode)
{
    // The flags are global and later tests see them, so they are saved here and restored below.
    // The checks in between use EXPECT, because a failing ASSERT would leave the test before the
    // restore.
    const bool savedEngineer = EngineerMode;
    const bool savedProduction = ProductionMode;
    const std::string program = General::ProgramName() + ".ini";

    EngineerMode = false;
    ProductionMode = false;
    EXPECT_EQ(General::GetIniFileName(),
              QCoreApplication::applicationDirPath().toStdString() + "/" + program);

    // Production mode alone moves the file to the user's configuration folder; the file name stays
    // the same.
    ProductionMode = true;
    EXPECT_EQ(General::GetIniFileName(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                      .toStdString() +
                  "/" + program);

    EngineerMode = true; // engineering keeps the file beside the program
    EXPECT_EQ(General::GetIniFileName(),
              QCoreApplication::applicationDirPath().toStdString() + "/" + program);

    EngineerMode = savedEngineer;
    ProductionMode = savedProduction;
    // Runs after the restore, so it checks the path for the mode the test program started in.
    EXPECT_TRUE(QDir::isAbsolutePath(QString::fromStdString(General::GetIniFileName())));
}

} // namespace
