#include "diagnostics/memoryreply.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseMemoryReadReply, AddressAndValue)
{
    std::int32_t address = -1;
    EXPECT_EQ(Diagnostics::ParseMemoryReadReply(address, "001:1234 5a\r"), 90);
    EXPECT_EQ(address, 0x1234);

    // Above 0x7FFF the address stays positive.
    EXPECT_EQ(Diagnostics::ParseMemoryReadReply(address, "001:FFFE 01\r"), 1);
    EXPECT_EQ(address, 0xFFFE);
}

TEST(ParseMemoryReadReply, IncompleteReplies)
{
    std::int32_t address = 7;
    EXPECT_EQ(Diagnostics::ParseMemoryReadReply(address, "no colon"), 0);
    EXPECT_EQ(address, 7);
    EXPECT_EQ(Diagnostics::ParseMemoryReadReply(address, ""), 0);
    EXPECT_EQ(address, 7);
    // Address and value: the appended blank ends the value.
    EXPECT_EQ(Diagnostics::ParseMemoryReadReply(address, "001:0010"), 0);
    EXPECT_EQ(address, 16);
}

} // namespace
