// The private-profile layer against real files in a temporary folder.
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Bytes(const QByteArray& a)
{
    return std::string(a.constData(), static_cast<std::size_t>(a.size()));
}

class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    std::string PathOf(const char* name) const { return Bytes(QFile::encodeName(dir_.filePath(name))); }

    void Put(const std::string& path, const std::string& bytes)
    {
        QFile f(QFile::decodeName(path.c_str()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    std::string Get(const std::string& path) const
    {
        QFile f(QFile::decodeName(path.c_str()));
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return Bytes(f.readAll());
    }

    std::string Read(const std::string& section, const std::string& key, const std::string& def = "<default>")
    {
        return Platform::GetPrivateProfileString(section, key, def, 1024, file_);
    }

    QTemporaryDir dir_;
    std::string file_ = PathOf("Programmer.ini");
};

// As a Windows program (and people editing it by hand) leave it.
const std::string kWindowsFile =
    "; written by the old program\r\n"
    "[Primary Port Settings]\r\n"
    "ComPort=1\r\n"
    "  BaudRate = 9600  \r\n"
    "Comment=\"  quoted value  \"\r\n"
    "Single='x y'\r\n"
    "Unbalanced=\"open\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "comport=2\r\n"
    "\r\n"
    "[ secondary port settings ]\r\n"
    "HighBytes=\xE9\xFC\xFF\r\n"
    "Tabs=\tspaced\t\r\n";

TEST_F(ProfileFile, ReadsAsTheWindowsCallsDo)
{
    Put(file_, kWindowsFile);
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    };
    const Case cases[] = {
        {"Primary Port Settings", "ComPort", "1"},
        {"PRIMARY PORT SETTINGS", "comport", "1"},       // first of two lines wins
        {"  Primary Port Settings ", " BAUDRATE ", "9600"},
        {"Primary Port Settings", "Comment", "  quoted value  "},
        {"Primary Port Settings", "Single", "x y"},
        {"Primary Port Settings", "Unbalanced", "\"open"},
        {"Primary Port Settings", "Empty", ""},
        {"Primary Port Settings", "NoEquals", "<default>"}, // a key without a value
        {"Primary Port Settings", "Missing", "<default>"},
        {"Primary Port Settings", "; written by the old program", "<default>"},
        {"Secondary Port Settings", "HighBytes", "\xE9\xFC\xFF"},
        {"Secondary Port Settings", "Tabs", "spaced"},
        {"Secondary Port Settings", "ComPort", "<default>"}, // keys do not leak across sections
        {"No Such Section", "ComPort", "<default>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.section, c.key), c.expected) << c.section << " / " << c.key;
}

TEST_F(ProfileFile, DefaultsAndBufferCut)
{
    // Missing file: the default, losing trailing blanks as the platform does.
    EXPECT_EQ(Read("S", "K", "abc  "), "abc");
    EXPECT_EQ(Platform::GetPrivateProfileString("S", "K", "abcdef", 4, file_), "abc");
    EXPECT_EQ(Platform::GetPrivateProfileString("S", "K", "abc", 0, file_), "");

    const std::string longValue(1500, 'v');
    ASSERT_TRUE(Platform::WritePrivateProfileString("S", "Long", longValue, file_));
    EXPECT_EQ(Read("S", "Long"), std::string(1023, 'v'));
    EXPECT_EQ(Platform::GetPrivateProfileString("S", "Long", "", 1, file_), "");
}

// A key is present exactly where a read takes its value rather than the default.
TEST_F(ProfileFile, KeyPresenceFollowsWhatTheReadTakes)
{
    EXPECT_FALSE(Platform::PrivateProfileKeyExists("S", "A", file_)); // no file yet
    Put(file_, "[S]\r\n  Cwid Interval  = 30\r\nEmpty=\r\nNoValue\r\nNoValue=later\r\n[T]\r\n");
    struct Case {
        const char* section;
        const char* key;
        bool present;
    };
    for (const Case& c : {Case{"S", "cwid interval", true}, Case{" s ", " CWID INTERVAL ", true},
                          Case{"S", "Empty", true}, Case{"S", "NoValue", false}, Case{"S", "Missing", false},
                          Case{"T", "Cwid Interval", false}, Case{"U", "Empty", false}, Case{"S", "", false}}) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(Platform::PrivateProfileKeyExists(c.section, c.key, file_), c.present);
        EXPECT_EQ(Read(c.section, c.key) != "<default>", c.present);
    }
}

TEST_F(ProfileFile, WriteInPlaceKeepsEveryOtherByte)
{
    Put(file_, kWindowsFile);
    std::string expected = kWindowsFile;

    struct Step {
        const char* section;
        const char* key;
        const char* value;
        const char* oldLine;
        const char* newLine;
    };
    const Step steps[] = {
        // The value is replaced; the key's spelling and layout stay.
        {"primary port settings", "BAUDRATE", "19200", "  BaudRate = 9600  \r\n", "  BaudRate = 19200\r\n"},
        // Of two lines of one key the first is written.
        {"Primary Port Settings", "COMPORT", "3", "ComPort=1\r\n", "ComPort=3\r\n"},
        // An empty value keeps the key.
        {"Primary Port Settings", "Single", "", "Single='x y'\r\n", "Single=\r\n"},
        {"Primary Port Settings", "NoEquals", "now", "NoEquals\r\n", "NoEquals=now\r\n"},
        // A new key goes after the section's last key line, before its blank lines.
        {"Primary Port Settings", "Parity", "N", "comport=2\r\n", "comport=2\r\nParity=N\r\n"},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(Platform::WritePrivateProfileString(s.section, s.key, s.value, file_)) << s.key;
        const auto at = expected.find(s.oldLine);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, std::string(s.oldLine).size(), s.newLine);
        EXPECT_EQ(Get(file_), expected) << s.key;
    }
    EXPECT_EQ(Read("Primary Port Settings", "Single"), "");
    EXPECT_EQ(Read("Primary Port Settings", "ComPort"), "3");

    // A new section goes at the end of the file.
    ASSERT_TRUE(Platform::WritePrivateProfileString("Version Window", "Left", "120", file_));
    expected += "[Version Window]\r\nLeft=120\r\n";
    EXPECT_EQ(Get(file_), expected);

    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Programmer.ini"});
}

TEST_F(ProfileFile, KeepsTheLineEndsOfTheFile)
{
    struct Case {
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"", "[S]\r\nK=v\r\n"},                                     // new file: CR LF
        {"[S]\nA=1\n", "[S]\nA=1\nK=v\n"},                          // LF file stays LF
        {"[S]\nA=1", "[S]\nA=1\nK=v\n"},                            // last line without an end
        {"[T]\r\nA=1", "[T]\r\nA=1\r\n[S]\r\nK=v\r\n"},
        {"\xEF\xBB\xBF[s]\r\n", "\xEF\xBB\xBF[s]\r\nK=v\r\n"},      // a byte-order mark stays
        {"[S]\r\n;note\r\n\r\n[U]\r\n", "[S]\r\nK=v\r\n;note\r\n\r\n[U]\r\n"},
    };
    for (const auto& c : cases) {
        if (c.before.empty())
            QFile::remove(QFile::decodeName(file_.c_str()));
        else
            Put(file_, c.before);
        ASSERT_TRUE(Platform::WritePrivateProfileString("S", "K", "v", file_));
        EXPECT_EQ(Get(file_), c.after) << c.before;
        EXPECT_EQ(Read("S", "K"), "v");
    }
}

TEST_F(ProfileFile, UnwritablePlacesFailAndChangeNothing)
{
    // A path below a regular file cannot be created by anyone, root included.
    Put(PathOf("plain"), "x");
    const std::string belowFile = PathOf("plain") + "/settings.ini";
    EXPECT_FALSE(Platform::WritePrivateProfileString("S", "K", "v", belowFile));
    EXPECT_FALSE(Platform::WritePrivateProfileSection("S", "K=v", belowFile));
    EXPECT_EQ(Read("S", "K"), "<default>");

    // A folder given as the file.
    EXPECT_FALSE(Platform::WritePrivateProfileString("S", "K", "v", Bytes(QFile::encodeName(dir_.path()))));

    // A read-only folder, where the test's user is bound by permissions.
    if (geteuid() != 0) {
        const std::string inLocked = PathOf("locked") + "/settings.ini";
        ASSERT_TRUE(QDir(dir_.path()).mkdir("locked"));
        Put(inLocked, "[S]\r\nK=old\r\n");
        ASSERT_EQ(chmod(PathOf("locked").c_str(), 0555), 0);
        EXPECT_FALSE(Platform::WritePrivateProfileString("S", "K", "new", inLocked));
        EXPECT_EQ(Get(inLocked), "[S]\r\nK=old\r\n");
        chmod(PathOf("locked").c_str(), 0755);
    }
}

TEST_F(ProfileFile, RefusesRelativeNamesAndLineInjection)
{
    Put(file_, "[S]\r\nK=old\r\n");
    const std::string before = Get(file_);

    // Never resolved against the working directory.
    EXPECT_EQ(Platform::GetPrivateProfileString("S", "K", "d", 1024, "Programmer.ini"), "d");
    EXPECT_FALSE(Platform::WritePrivateProfileString("S", "K", "v", "relative.ini"));
    EXPECT_FALSE(QFile::exists("relative.ini"));
    EXPECT_FALSE(Platform::WritePrivateProfileString("S", "K", "v", ""));

    struct Bad {
        std::string section, key, value;
    };
    const Bad bad[] = {
        {"S", "K", "new\r\n[Evil]\r\nX=1"},
        {"S", "K", "new\nX=1"},
        {"S]\r\n[Evil", "K", "v"},
        {"S", "K=1\r\nX", "v"},
        {"S", "A=B", "v"},
        {"S", "[T]", "v"},
        {"S", "", "v"},
        {"  ", "K", "v"},
    };
    for (const auto& b : bad)
        EXPECT_FALSE(Platform::WritePrivateProfileString(b.section, b.key, b.value, file_)) << b.key;
    EXPECT_EQ(Get(file_), before);
}

TEST_F(ProfileFile, SectionWriteReplacesOnlyThatSection)
{
    Put(file_,
        "[Alarms]\r\n"
        "Old1=a\r\n"
        ";old comment\r\n"
        "Old2=b\r\n"
        "\r\n"
        "[Filters]\r\n"
        "F=1\r\n");

    // '\0'-separated, as the Windows call takes it (a double '\0' ends the list).
    const std::string nulText("A1=10\0A2=\0 A3 = x \0\0Ignored=1", 29);
    ASSERT_TRUE(Platform::WritePrivateProfileSection("alarms", nulText, file_));
    EXPECT_EQ(Get(file_),
              "[Alarms]\r\nA1=10\r\nA2=\r\n A3 = x \r\n\r\n[Filters]\r\nF=1\r\n");
    EXPECT_EQ(Read("Alarms", "A3"), "x");
    EXPECT_EQ(Read("Alarms", "Old1"), "<default>");

    // Line-separated text, and a section that is new.
    ASSERT_TRUE(Platform::WritePrivateProfileSection("Extra", "X=1\r\nY=2\nZ=3", file_));
    EXPECT_EQ(Platform::GetPrivateProfileSectionKeys("EXTRA", file_), (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(Read("Filters", "F"), "1");

    // An empty text empties the section but keeps its header.
    ASSERT_TRUE(Platform::WritePrivateProfileSection("Filters", "", file_));
    EXPECT_TRUE(Platform::GetPrivateProfileSectionKeys("Filters", file_).empty());
    EXPECT_NE(Get(file_).find("[Filters]\r\n[Extra]"), std::string::npos);

    // A line that would open another section is refused.
    const std::string before = Get(file_);
    EXPECT_FALSE(Platform::WritePrivateProfileSection("Extra", "X=1\r\n[Evil]\r\nY=2", file_));
    EXPECT_EQ(Get(file_), before);
}

TEST_F(ProfileFile, LinesEndingInCrAloneAreReadAndKeepTheirEnds)
{
    Put(file_, "[Main Window]\rLeft=120\rTop=45\r[Filenames]\rData=C:\\x.dat\r");
    EXPECT_EQ(Read("Main Window", "Top"), "45");
    EXPECT_EQ(Read("Filenames", "Data"), "C:\\x.dat");
    EXPECT_EQ(Platform::GetPrivateProfileSectionKeys("Main Window", file_), (std::vector<std::string>{"Left", "Top"}));

    // A write changes its value in place and a new key takes the file's line end.
    ASSERT_TRUE(Platform::WritePrivateProfileString("Main Window", "Top", "50", file_));
    ASSERT_TRUE(Platform::WritePrivateProfileString("Main Window", "Width", "900", file_));
    EXPECT_EQ(Get(file_), "[Main Window]\rLeft=120\rTop=50\rWidth=900\r[Filenames]\rData=C:\\x.dat\r");

    // Mixed ends: each line keeps its own.
    Put(file_, "[S]\r\nA=1\nB=2\rC=3");
    EXPECT_EQ(Read("S", "B"), "2");
    EXPECT_EQ(Read("S", "C"), "3");
    ASSERT_TRUE(Platform::WritePrivateProfileString("S", "B", "x", file_));
    EXPECT_EQ(Get(file_), "[S]\r\nA=1\nB=x\rC=3");
}

TEST_F(ProfileFile, KeysAndDeletion)
{
    // A repeated key is listed each time it occurs; a line without "=" is no key.
    Put(file_, "[S]\r\nB=1\r\n;c=3\r\na=2\r\nno equals sign\r\nb=9\r\n[T]\r\nC=1\r\n");
    EXPECT_EQ(Platform::GetPrivateProfileSectionKeys("s", file_), (std::vector<std::string>{"B", "a", "b"}));
    Put(file_, "[S]\r\nB=1\r\n;c=3\r\na=2\r\nb=9\r\n[T]\r\nC=1\r\n");
    EXPECT_TRUE(Platform::GetPrivateProfileSectionKeys("missing", file_).empty());

    ASSERT_TRUE(Platform::DeletePrivateProfileKey("S", "b", file_));
    EXPECT_EQ(Get(file_), "[S]\r\n;c=3\r\na=2\r\n[T]\r\nC=1\r\n");
    EXPECT_TRUE(Platform::DeletePrivateProfileKey("S", "nothing", file_));
    EXPECT_TRUE(Platform::DeletePrivateProfileKey("S", "K", PathOf("absent.ini")));
    EXPECT_FALSE(QFile::exists(dir_.filePath("absent.ini")));
}

TEST_F(ProfileFile, WriteKeepsTheFilesPermissions)
{
    Put(file_, "[S]\r\nK=1\r\n");
    ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
    ASSERT_TRUE(Platform::WritePrivateProfileString("S", "K", "2", file_));
    struct stat st {};
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

} // namespace

namespace {

TEST_F(ProfileFile, BatchKeepsChangesInMemoryAndStoresThemOnce)
{
    Put(file_, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    {
        Platform::ProfileBatch batch(file_);
        EXPECT_TRUE(Platform::WritePrivateProfileString("A", "x", "10", file_));
        EXPECT_TRUE(Platform::WritePrivateProfileString("C", "z", "3", file_));
        EXPECT_TRUE(Platform::DeletePrivateProfileSection("B", file_));
        // Readers see the batch; the file is not touched yet.
        EXPECT_EQ(Read("A", "x"), "10");
        EXPECT_EQ(Read("B", "y"), "<default>");
        EXPECT_EQ(Get(file_), "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
        {
            Platform::ProfileBatch inner(file_);
            EXPECT_TRUE(Platform::WritePrivateProfileString("A", "w", "4", file_));
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_EQ(Get(file_), "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(Get(file_), "[A]\r\nx=10\r\nw=4\r\n[C]\r\nz=3\r\n");
}

TEST_F(ProfileFile, BatchOnAFileThatCannotBeReadFailsAndLeavesIt)
{
    const std::string folderAsFile = PathOf("folder.ini");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ini"));
    Platform::ProfileBatch batch(folderAsFile);
    EXPECT_FALSE(Platform::WritePrivateProfileString("A", "x", "1", folderAsFile));
    EXPECT_FALSE(batch.Commit());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folderAsFile)).isDir());
}

TEST_F(ProfileFile, OneRefusedWriteInABatchLeavesTheFileAsItWas)
{
    const std::string before = "[A]\r\nx=1\r\n[B]\r\ny=2\r\n";
    struct Case {
        const char* name;
        bool (*refused)(const std::string& file);
    };
    const Case cases[] = {
        {"value with a line break",
         [](const std::string& f) { return Platform::WritePrivateProfileString("A", "k", "a\rb", f); }},
        {"key that opens a section",
         [](const std::string& f) { return Platform::WritePrivateProfileString("A", "[k", "v", f); }},
        {"section text that opens a section",
         [](const std::string& f) { return Platform::WritePrivateProfileSection("B", "k=1\n\v[C]", f); }},
        {"empty key to delete", [](const std::string& f) { return Platform::DeletePrivateProfileKey("A", " ", f); }},
    };
    for (const Case& c : cases) {
        Put(file_, before);
        const std::string fresh = PathOf("fresh.ini");
        {
            Platform::ProfileBatch batch(file_);
            Platform::ProfileBatch newFile(fresh);
            EXPECT_TRUE(Platform::WritePrivateProfileString("A", "x", "10", file_));
            EXPECT_TRUE(Platform::WritePrivateProfileString("A", "x", "10", fresh));
            EXPECT_FALSE(c.refused(file_)) << c.name;
            EXPECT_FALSE(c.refused(fresh)) << c.name;
            // Later writes cannot mend the batch.
            EXPECT_FALSE(Platform::WritePrivateProfileString("B", "y", "20", file_)) << c.name;
            EXPECT_FALSE(batch.Commit()) << c.name;
            EXPECT_FALSE(newFile.Commit()) << c.name;
        }
        EXPECT_EQ(Get(file_), before) << c.name;
        EXPECT_EQ(Get(fresh), "<missing>") << c.name;
    }
}

TEST_F(ProfileFile, ReadBatchReadsOneCopyWithTheSameResults)
{
    Put(file_, kWindowsFile);
    const std::string missing = PathOf("missing.ini");
    const char* const keys[][2] = {{"primary port settings", "comport"}, {"Primary Port Settings", "BaudRate"},
                                   {"Primary Port Settings", "Comment"}, {"Primary Port Settings", "NoEquals"},
                                   {"Secondary Port Settings", "HighBytes"}, {"Secondary Port Settings", "tabs"},
                                   {"Nowhere", "x"}, {"Primary Port Settings", "none"}};
    std::vector<std::string> direct;
    for (const auto& k : keys)
        direct.push_back(Read(k[0], k[1]));
    {
        Platform::ProfileReadBatch batch(file_);
        Platform::ProfileReadBatch none(missing);
        // The file changing behind the batch's back is not seen: the copy was taken at the start.
        Put(file_, "[Primary Port Settings]\r\nComPort=9\r\n");
        for (std::size_t i = 0; i < std::size(keys); ++i)
            EXPECT_EQ(Read(keys[i][0], keys[i][1]), direct[i]) << keys[i][1];
        EXPECT_EQ(Platform::GetPrivateProfileSectionKeys("Primary Port Settings", file_).size(), 7u);
        EXPECT_EQ(Platform::GetPrivateProfileString("A", "x", "d", 10, missing), "d");

        // Writes of this program go to the file and are read back at once.
        Put(file_, kWindowsFile);
        EXPECT_TRUE(Platform::WritePrivateProfileString("Primary Port Settings", "ComPort", "3", file_));
        EXPECT_TRUE(Platform::WritePrivateProfileString("New", "k", "v", file_));
        EXPECT_TRUE(Platform::WritePrivateProfileString("A", "x", "1", missing));
        EXPECT_EQ(Read("Primary Port Settings", "ComPort"), "3");
        EXPECT_EQ(Read("new", "K"), "v");
        EXPECT_EQ(Platform::GetPrivateProfileString("A", "x", "d", 10, missing), "1");
        {
            Platform::ProfileBatch write(file_);
            EXPECT_TRUE(Platform::WritePrivateProfileString("New", "k", "w", file_));
        }
        EXPECT_EQ(Read("New", "k"), "w");
    }
    EXPECT_EQ(Read("New", "k"), "w");
    EXPECT_EQ(Read("Primary Port Settings", "ComPort"), "3");
}

TEST_F(ProfileFile, BatchGivesTheBytesOfWritesMadeOneByOne)
{
    // Once every line of a file with LF ends is gone, new lines end as in a new file (CR LF),
    // in a batch as well as one write at a time.
    const std::string fresh = PathOf("fresh.ini");
    for (const std::string& file : {file_, fresh}) {
        Put(file, "[A]\nx=1\n");
        std::optional<Platform::ProfileBatch> batch;
        if (file == fresh)
            batch.emplace(file);
        EXPECT_TRUE(Platform::DeletePrivateProfileSection("A", file));
        EXPECT_TRUE(Platform::WritePrivateProfileString("B", "k", "v", file));
        if (batch) {
            EXPECT_TRUE(batch->Commit());
        }
        EXPECT_EQ(Get(file), "[B]\r\nk=v\r\n");
    }
    // A section line ending in CR would take the CR into its line end.
    EXPECT_TRUE(Platform::WritePrivateProfileSection("B", std::string("k=\r\0j=1\r\r", 10), file_));
    EXPECT_EQ(Get(file_), "[B]\r\nk=\r\nj=1\r\n");
    // A CR inside a line ends it, as it does when the file is read: the same lines with or
    // without a batch, and a later write replaces the key's line alone.
    for (const bool batched : {false, true}) {
        std::optional<Platform::ProfileBatch> batch;
        if (batched)
            batch.emplace(file_);
        EXPECT_TRUE(Platform::WritePrivateProfileSection("B", "k=x\rj=2", file_));
        EXPECT_TRUE(Platform::WritePrivateProfileString("B", "k", "y", file_));
        if (batch) {
            EXPECT_TRUE(batch->Commit());
        }
        EXPECT_EQ(Get(file_), "[B]\r\nk=y\r\nj=2\r\n") << batched;
    }
    // In a file with CR line ends, the empty line (LF) that parts a rewritten section from the
    // next stays, also when the section is rewritten again.
    for (const bool batched : {false, true}) {
        Put(file_, "[A]\rk=1\r\n\n[B]\rj=2\r");
        std::optional<Platform::ProfileBatch> batch;
        if (batched)
            batch.emplace(file_);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(Platform::WritePrivateProfileSection("A", std::string("k=2\0m=3", 7), file_));
        if (batch) {
            EXPECT_TRUE(batch->Commit());
        }
        EXPECT_EQ(Get(file_), "[A]\rk=2\rm=3\r\n\n[B]\rj=2\r") << batched;
    }
}

TEST_F(ProfileFile, LookupsFollowInsertionsAndRenames)
{
    // First match wins for sections and keys, also after lines were added in front of them.
    Put(file_, "[S]\r\nk=1\r\nK=2\r\n[T]\r\nk=3\r\n[s]\r\nk=4\r\nj=5\r\n");
    Platform::ProfileBatch batch(file_);
    EXPECT_EQ(Read("s", "k"), "1");
    EXPECT_EQ(Read("S", "j"), "<default>");
    EXPECT_TRUE(Platform::WritePrivateProfileString("S", "j", "6", file_));
    EXPECT_TRUE(Platform::WritePrivateProfileString("S", "i", "7", file_));
    EXPECT_EQ(Read("S", "j"), "6");
    EXPECT_EQ(Read("S", "i"), "7");
    EXPECT_EQ(Read("T", "k"), "3");
    EXPECT_TRUE(Platform::WritePrivateProfileString("T", "k", "8", file_));
    EXPECT_TRUE(Platform::DeletePrivateProfileKey("S", "k", file_));
    EXPECT_EQ(Read("S", "k"), "<default>");
    EXPECT_TRUE(Platform::WritePrivateProfileSection("S", "a=1\r\nk=9", file_));
    EXPECT_EQ(Read("S", "k"), "9");
    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(Get(file_), "[S]\r\na=1\r\nk=9\r\n[T]\r\nk=8\r\n[s]\r\nk=4\r\nj=5\r\n");
}

} // namespace
