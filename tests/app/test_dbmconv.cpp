// The dBm/watt converter window.
#include "app/formdbmconv.h"
#include "foundation/general.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"

#include <QMdiArea>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The window in an MDI area of the test's own, as the main window hosts it: setting the area
// starts a run of the program's windows afresh, so that what an earlier test left (the end of
// its program by its quit, after which no window loads) is not this test's.
class DbmConvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        General::SetLocaleSeparators(".", "-");
        ToolWindow::SetMdiArea(&area);
        conv.Show();
        ASSERT_TRUE(conv.loaded);
    }
    void TearDown() override
    {
        conv.Unload();
        ToolWindow::SetMdiArea(nullptr);
    }

    std::string Dbm() const { return conv.textDbm->Text(); }
    std::string Watts() const { return conv.textWatts->Text(); }

    QMdiArea area;
    formDbmConv conv;
};

TEST_F(DbmConvTest, OpensWithTheDesignTextsAndConvertsAsTextChanges)
{
    EXPECT_EQ(conv.windowTitle(), "dBm Converter");
    EXPECT_EQ(Dbm(), "30.0");
    EXPECT_EQ(Watts(), "1.00");

    struct Case {
        const char* field; // "dbm" or "watts"
        const char* typed;
        const char* dbm;
        const char* watts;
    };
    const Case cases[] = {
        {"dbm", "40", "40", "10.00"},
        {"dbm", "47", "47", "50.12"},
        {"dbm", "30.0", "30.0", "1.00"},
        {"watts", "0.50", "27.0", "0.50"},
        {"watts", "10.00", "40.0", "10.00"},
        // Fewer than four characters: no conversion yet.
        {"watts", "0.5", "40.0", "0.5"},
        {"watts", "0.00", "0.0", "0.00"},     // no logarithm of 0: the dBm field shows 0
        {"dbm", "abc", "abc", "0.00"},        // unreadable: counts as 0 dBm, 0.001 W
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        (std::string(c.field) == "dbm" ? conv.textDbm : conv.textWatts)->SetText(c.typed);
        EXPECT_EQ(Dbm(), c.dbm);
        EXPECT_EQ(Watts(), c.watts);
    }
}

TEST_F(DbmConvTest, EnterAndTheButtonsConvertAtOnce)
{
    conv.textWatts->SetText("0.5");
    EXPECT_EQ(Dbm(), "30.0");
    int key = KeyCodes::KeyReturn;
    conv.textWatts_KeyDown(key, 0);
    EXPECT_EQ(Dbm(), "27.0");

    conv.textWatts->SetText("2");
    conv.buttonCalcDbm->click();
    EXPECT_EQ(Dbm(), "33.0");

    conv.dbmToWattsEnabled = false; // as while the other direction writes
    conv.textDbm->SetText("40.0");
    EXPECT_EQ(Watts(), "2");
    conv.dbmToWattsEnabled = true;
    conv.buttonCalcWatts->click();
    EXPECT_EQ(Watts(), "10.00");
    key = KeyCodes::KeyReturn;
    conv.textDbm->SetText("20.0");
    conv.textDbm_KeyDown(key, 0);
    EXPECT_EQ(Watts(), "0.10");
}

TEST_F(DbmConvTest, ReopensWithTheLastDbmValueUnlessItWasZero)
{
    conv.textDbm->SetText("37.5");
    conv.buttonClose->click();
    EXPECT_FALSE(conv.loaded);
    conv.Show();
    EXPECT_EQ(Dbm(), "37.5");
    EXPECT_EQ(Watts(), "5.62");

    conv.textWatts->SetText("0.00"); // dBm 0
    EXPECT_EQ(Dbm(), "0.0");
    conv.Unload();
    conv.Show();
    EXPECT_EQ(Dbm(), "30.0");
    EXPECT_EQ(Watts(), "1.00");
}

TEST_F(DbmConvTest, DroppingOneFieldOnTheOtherCopiesItsNumber)
{
    conv.textWatts->HandleDrop(conv.textDbm, QPoint());
    EXPECT_EQ(Watts(), "30.0");
    EXPECT_EQ(Dbm(), "44.8"); // 30 W
    conv.textDbm->HandleDrop(conv.textWatts, QPoint());
    EXPECT_EQ(Dbm(), "30.0");
    EXPECT_EQ(Watts(), "1.00");
}

TEST(DbmConvMath, BothDirections)
{
    EXPECT_NEAR(DbmConv::DbmToWatts(30), 1.0, 1e-12);
    EXPECT_NEAR(DbmConv::DbmToWatts(47), 50.1187, 1e-4);
    EXPECT_NEAR(*DbmConv::WattsToDbm(0.5), 26.9897, 1e-4);
    EXPECT_FALSE(DbmConv::WattsToDbm(0).has_value());
    EXPECT_FALSE(DbmConv::WattsToDbm(-1).has_value());
}

} // namespace
