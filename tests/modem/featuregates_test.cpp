/*
 * Checks which features a modem gets from its model code and version number. A table of cases goes
 * straight to the gate function, then the named gates are tried, some of them with a flag for the
 * link route as well. Whether parameter and radio tables are old is judged by model and table
 * version instead. The last test works on the shared primary link and releases it when done.
 */
#include "modem/globalx.h"
#include "modem/linkgates.h"

#include <gtest/gtest.h>

namespace {

using GlobalX::Feature;

ModemIdentity Identity(std::int32_t model, double version)
{
    ModemIdentity id;
    id.modelCode = model;
    id.versionNumber = version;
    return id;
}

TEST(FeatureGates, ThresholdsByModelAndVersion)
{
    struct Case {
        std::int32_t model;
        double version;
        Feature feature;
        bool expected;
    };
    // Several rows sit on either side of a limit, and the limit itself passes: model 2 has
    // Feature204 at 204.00 but not at 203.99. Rows at 0.0 that pass show a gate with no lower
    // limit for that model; models 1 and 5 are refused even at 999.0.
    const Case cases[] = {
        {2, 203.99, Feature::XStationReset, true},
        {2, 203.99, Feature::Feature204, false},
        {2, 204.00, Feature::Feature204, true},
        {2, 202.99, Feature::XStationReset, false},
        {2, 210.00, Feature::WideShortId, true},
        {2, 210.00, Feature::FeatureE, false},
        {2, 211.00, Feature::FeatureE, true},
        {2, 220.99, Feature::SixteenChannels, false},
        {2, 221.00, Feature::SixteenChannels, true},
        {2, 9999.0, Feature::FeatureG, false},
        {3, 0.0, Feature::XStationReset, true},
        {3, 0.0, Feature::Feature204, true},
        {3, 300.00, Feature::GetRev, false},
        {3, 301.00, Feature::GetRev, true},
        {3, 500.00, Feature::Cwid, false},
        {3, 500.00, Feature::WideShortId, false},
        {4, 101.00, Feature::FeatureC, false},
        {4, 102.00, Feature::FeatureC, true},
        {4, 0.0, Feature::Cwid, true},
        {4, 500.00, Feature::SixteenChannels, false},
        {4, 500.00, Feature::FeatureG, false},
        {4, 9999.0, Feature::FeatureG, true},
        {1, 999.0, Feature::XStationReset, false},
        {5, 999.0, Feature::GetRev, false},
        {0, 0.0, Feature::Feature204, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlobalX::PassesGate(c.feature, Identity(c.model, c.version)), c.expected)
            << "model " << c.model << " version " << c.version << " feature "
            << static_cast<int>(c.feature);
    }
}

TEST(FeatureGates, NamedGatesFollowTheTableAndTheLinkRoute)
{
    const ModemIdentity mx221 = Identity(2, 221.0);
    EXPECT_TRUE(GlobalX::SupportsXStationReset(mx221, false));
    // The flag alone takes the feature away: the identity is the one that just passed.
    EXPECT_FALSE(GlobalX::SupportsXStationReset(mx221, true));
    EXPECT_TRUE(GlobalX::SupportsCwid(mx221, false));
    EXPECT_FALSE(GlobalX::SupportsCwid(mx221, true));
    EXPECT_TRUE(GlobalX::SupportsSixteenChannels(mx221));
    EXPECT_FALSE(GlobalX::SupportsFeatureG(mx221));

    // The high version and the false route flags leave the model code as the only ground for
    // refusal.
    const ModemIdentity m = Identity(1, 999.0);
    for (bool gate : {GlobalX::SupportsFeature204(m), GlobalX::SupportsCsmaMode(m),
                      GlobalX::SupportsFanControl(m), GlobalX::SupportsFeatureC(m),
                      GlobalX::SupportsGetRev(m), GlobalX::SupportsWideShortId(m),
                      GlobalX::SupportsFeatureE(m), GlobalX::SupportsSixteenChannels(m),
                      GlobalX::SupportsCwid(m, false), GlobalX::SupportsXStationReset(m, false)})
        EXPECT_FALSE(gate);
}

TEST(FeatureGates, TableVersionTests)
{
    struct Case {
        std::int32_t model;
        std::int16_t version;
        bool old;
    };
    // Model 2 tables are old at version 1 but not at 2, those of model 3 at 0 but not at 1; models
    // 1 and 5 are not called old even at 0.
    const Case cases[] = {{2, 1, true}, {2, 2, false}, {3, 0, true}, {3, 1, false},
                          {4, 0, true}, {1, 0, false}, {5, 0, false}};
    for (const Case& c : cases) {
        UnitListParameters list;
        list.parmsVer = c.version;
        list.radioVer = c.version;
        const ModemIdentity id = Identity(c.model, 300.0);
        EXPECT_EQ(GlobalX::IsParmsVersionOld(id, list), c.old) << c.model << "/" << c.version;
        EXPECT_EQ(GlobalX::IsRadioVersionOld(id, list), c.old) << c.model << "/" << c.version;
    }
    EXPECT_TRUE(GlobalX::IsChannelBandwidthCode2(2));
    EXPECT_FALSE(GlobalX::IsChannelBandwidthCode2(1));
}

} // namespace

#include "link/classcomm.h"

namespace {

TEST(FeatureGates, CwidAsksThePrimaryLinksConfiguredRoute)
{
    ModemIdentity zova;
    zova.modelCode = ModelCode::ZoruvurZova;
    classComm& link = ComGen::PrimaryComm();
    link.tcpUseZovaPort = false;
    // With no flag passed, the gate reads the route from the primary link, so the same identity
    // gets another answer once the link's setting changes.
    EXPECT_TRUE(GlobalX::SupportsCwid(zova));
    link.tcpUseZovaPort = true;
    EXPECT_FALSE(GlobalX::SupportsCwid(zova));
    // Keeps the changed port setting from reaching the tests that run after this one.
    ComGen::ReleaseCommObjects();
}

} // namespace
