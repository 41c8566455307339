// The senders on a real serial path: the Primary link opened on a pseudo-terminal, the far
// end reading what arrives.
#include "modem/zoruvurtx.h"

#include "link/classcomm.h"
#include "link/qsp.h"
#include "platform/serialcontrol.h"
#include "fake_serial.h"
#include "pty_pair.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each test gets a freshly opened Primary link whose port is the pseudo-terminal pty_. The senders
// take no link argument, so the tests set up the shared link from ComGen and read the other end
// through Receive.
class SendersOnTheWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(pty_.Ok());
        ini_ = dir_.filePath("modem.ini").toStdString();
        // The port entry has to be in the ini file before the link opens, because the real serial
        // control is given only the path of that file.
        ASSERT_TRUE(pty_.PublishAsPort(ini_, 1));
        classComm& link = ComGen::PrimaryComm();
        link.InitCommCtrl(Platform::CreateRealSerialControl(ini_), 0, 1, nullptr);
        link.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");
        ASSERT_TRUE(link.GetCommPortOpen());
    }

    // The links are shared through ComGen and would outlive the test. TearDown runs before the
    // fixture's members are destroyed, so the link is released while the pseudo-terminal still
    // exists.
    void TearDown() override { ComGen::ReleaseCommObjects(); }

    // What the far end receives, once `count` bytes are there.
    std::string Receive(std::size_t count)
    {
        std::string got;
        // Bytes may arrive in pieces, so they are collected until enough are there. Nothing is cut
        // off at count: surplus bytes that came with the last read are returned too and make the
        // comparison fail.
        PumpEventsUntil([&] {
            got += pty_.ReadMaster(10);
            return got.size() >= count;
        });
        return got;
    }

    // The frame the modem expects: unit letters, port 0, function "s", the text, CR.
    static std::string Frame(const std::string& letters, const std::string& text)
    {
        std::string frame = "\x01" + letters + ".0s\x02" + text + "\r\x04";
        // The check byte is the XOR of everything before it, from the leading 0x01 through the
        // closing 0x04.
        char check = 0;
        for (char c : frame)
            check = static_cast<char>(check ^ c);
        return frame + check;
    }

    QTemporaryDir dir_;
    PtyPair pty_;
    std::string ini_;
};

TEST_F(SendersOnTheWire, FramedForTheUnitOrSentAsALine)
{
    ZoruvurTx::SendCommand("LIST", 0, QspFuncText);
    const std::string list = Frame("P", "LIST");
    // Pins the helper itself to a literal, as the other expectations rely on it. The XOR over this
    // frame is 0x35, the character 5.
    EXPECT_EQ(list, std::string("\x01P.0s\x02LIST\r\x04") + "5");
    EXPECT_EQ(Receive(list.size()), list);

    // With NoUnitAddress there is no frame and no check byte, just the text ended by CR LF.
    ZoruvurTx::SendCommand("LIST", NoUnitAddress, QspFuncText);
    EXPECT_EQ(Receive(6), "LIST\r\n");

    // The banner request: an empty frame for the unit on the cable.
    ZoruvurTx::SendCommand("", 0, QspFuncText);
    const std::string banner = Frame("P", "");
    EXPECT_EQ(Receive(banner.size()), banner);

    ZoruvurTx::SendCommand("", NoUnitAddress, QspFuncText);
    EXPECT_EQ(Receive(2), "\r\n");
}

TEST_F(SendersOnTheWire, EverySenderAddressesRemoteUnits)
{
    ZoruvurTx::SendCommandPair("DEV00NOVSET ", 160, 7, 0);
    std::string expected = Frame("P", "DEV00NOVSET 160:007");
    EXPECT_EQ(Receive(expected.size()), expected);

    // The unit address is written as hex digits in letters, with P for 0 and A to O for 1 to 15,
    // without leading zeros: 16 is hex 10 and becomes AP, and 0xFFFFFFFF below becomes eight times
    // O.
    ZoruvurTx::SendCommandByte("LED ", 10, 16, QspFuncText);
    expected = Frame("AP", "LED 0A");
    EXPECT_EQ(Receive(expected.size()), expected);

    ZoruvurTx::SendCommandWord("DECK00NOVTABLEGET ", 24, 0);
    expected = Frame("P", "DECK00NOVTABLEGET 0300");
    EXPECT_EQ(Receive(expected.size()), expected);

    DeckTable table{};
    table[778] = 0xAB;
    ZoruvurTx::SendDeckTableBlock("DECK00NOVTABLESET ", table, 24, 0xFFFFFFFF);
    // Block 24 holds values 768 to 778: ten zeros make the 20 digits, then comes the AB stored at
    // 778.
    expected = Frame("OOOOOOOO", "DECK00NOVTABLESET 0300" + std::string(20, '0') + "AB");
    EXPECT_EQ(Receive(expected.size()), expected);

    // The "t" function goes out as the caller asks.
    ZoruvurTx::SendCommand("DIAG", 5, QspFuncTextAlt);
    // The literals are split because a hex escape takes in every hex digit that follows: joined,
    // the E of the unit and the D of DIAG would become part of the escapes.
    std::string diag = "\x01" "E.0t\x02" "DIAG\r\x04";
    char check = 0;
    for (char c : diag)
        check = static_cast<char>(check ^ c);
    diag += check;
    EXPECT_EQ(Receive(diag.size()), diag);
}

TEST_F(SendersOnTheWire, OperatorTextCannotSplitACommand)
{
    ZoruvurTx::SendCommand("COMMENT:Lab\rSTATIONRESET", 0, QspFuncText);
    const std::string expected = Frame("P", "COMMENT:LabSTATIONRESET");
    EXPECT_EQ(Receive(expected.size()), expected);

    ZoruvurTx::SendCommand("COMMENT:x\r\nDEV00SAVE", NoUnitAddress, QspFuncText);
    EXPECT_EQ(Receive(20), "COMMENT:xDEV00SAVE\r\n");
}

TEST_F(SendersOnTheWire, OutOfRangeBlockSendsNothing)
{
    DeckTable table{};
    ZoruvurTx::SendCommandWord("DECK00NOVTABLEGET ", 1024, 0);
    ZoruvurTx::SendDeckTableBlock("DECK00NOVTABLESET ", table, -1, 0);
    // A valid command follows the two refused ones, so the test need not wait for silence: had
    // either of them written something, those bytes would arrive ahead of NOVSAVE.
    ZoruvurTx::SendCommand("NOVSAVE", NoUnitAddress, QspFuncText);
    EXPECT_EQ(Receive(9), "NOVSAVE\r\n");
}

TEST_F(SendersOnTheWire, SecondaryLinkNeverCarriesACommand)
{
    auto fake = std::make_unique<FakeSerialControl>();
    // The link takes ownership of the fake, so the plain pointer for looking at it later is
    // fetched before the move.
    FakeSerialControl* secondaryPort = fake.get();
    classComm& secondary = ComGen::SecondaryComm();
    secondary.InitCommCtrl(std::move(fake), 1, 2, nullptr);
    secondary.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");
    ASSERT_TRUE(secondaryPort->IsOpen());

    ZoruvurTx::SendCommand("LIST", NoUnitAddress, QspFuncText);
    // Waiting for the command on the Primary link first makes sure it has really gone out before
    // the Secondary port is checked for being empty.
    EXPECT_EQ(Receive(6), "LIST\r\n");
    EXPECT_EQ(secondaryPort->Written(), "");
}

} // namespace

#include "modem/linkgates.h"

#include <QTcpServer>

namespace {

// While the Primary link works over the modem's Zova port the extended station reset is not
// offered, whatever the modem.
TEST(FeatureGatesOnTheLink, NoExtendedResetOverTheZovaPort)
{
    QTcpServer server; // a peer for the route, should the link connect at once
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    classComm& link = ComGen::PrimaryComm();

    ModemIdentity mx;
    mx.modelCode = ModelCode::ZoruvurMX;
    mx.versionNumber = 221.0;
    EXPECT_TRUE(GlobalX::SupportsXStationReset(mx));

    // The identity stays the same between the two checks, so only the state of the link can turn
    // the answer from true to false.
    link.OverrideTcpUseZovaPort("127.0.0.1", server.serverPort(), 0, true, 0);
    ASSERT_TRUE(link.GetWorkingTcpUseZovaPort());
    EXPECT_FALSE(GlobalX::SupportsXStationReset(mx));
    ComGen::ReleaseCommObjects();
}

} // namespace
