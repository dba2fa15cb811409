/*
 * Feeds channel configuration strings to IPlugProcessor::ParseChannelIOStr and checks the parsed
 * bus layouts, the returned count and the four totals. Valid lists, lists with uneven blanks and
 * malformed lists each have a test. A malformed string has to return -1 and wipe the outputs,
 * whatever they held before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IPlugProcessor.h"

using iplug::IOConfig;
using iplug::IPlugProcessor;

TEST(ParseChannelIOStr, ReadsEveryConfigurationInOrder)
{
    std::vector<IOConfig> configs;
    int nIn = -1, nOut = -1, nInBuses = -1, nOutBuses = -1;
    const int n = IPlugProcessor::ParseChannelIOStr("1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2",
                                                    configs, nIn, nOut, nInBuses, nOutBuses);
    ASSERT_EQ(n, 8);
    // A dash parts inputs from outputs and a dot parts buses, so "1.2-2" becomes inputs {1, 2} and
    // outputs {2}.
    const std::vector<std::vector<int>> ins = {{1}, {1, 1}, {1, 2}, {1, 2}, {2, 1}, {2, 1}, {2}, {2, 2}};
    const std::vector<std::vector<int>> outs = {{1}, {1}, {1}, {2}, {1}, {2}, {2}, {2}};
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(configs[i].inBuses, ins[i]) << i;
        EXPECT_EQ(configs[i].outBuses, outs[i]) << i;
    }
    // Each total is the largest over the whole list: the 4 comes from "2.2-2", as 2 + 2 input
    // channels.
    EXPECT_EQ(nIn, 4);
    EXPECT_EQ(nOut, 2);
    EXPECT_EQ(nInBuses, 2);
    EXPECT_EQ(nOutBuses, 1);
    EXPECT_EQ(configs[7].GetTotalNChannels(iplug::kInput), 4);
    EXPECT_EQ(configs[3].NChansOnBus(iplug::kInput, 1), 2);
    // "1.2-2" has input buses 0 and 1 only; an index past the last gives 0 channels.
    EXPECT_EQ(configs[3].NChansOnBus(iplug::kInput, 2), 0);
}

TEST(ParseChannelIOStr, AcceptsAnyRunOfBlanksBetweenConfigurations)
{
    std::vector<IOConfig> configs;
    int a, b, c, d;
    EXPECT_EQ(IPlugProcessor::ParseChannelIOStr("  2-2 \t 1.1-1  ", configs, a, b, c, d), 2);
    EXPECT_EQ(configs[1].inBuses, (std::vector<int>{1, 1}));
    EXPECT_EQ(IPlugProcessor::ParseChannelIOStr("0-2", configs, a, b, c, d), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
}

TEST(ParseChannelIOStr, ReportsMalformedStringsAsErrors)
{
    // "2-2 x" shows that one bad entry rejects the entire string, even after a valid one.
    const char* bad[] = {"",      "   ",   "1",     "1-",      "-1",    "1--1",         "1-1-1",
                         "a-1",   "1.-1",  ".1-1",  "1..1-1",  "1-1.",  "1-1,2-2",      "+1-1",
                         "2-2 x", "1 - 1", "1-1 -", "99999999999999999999-1", "2000-2"};
    for (const char* s : bad) {
        // Three stale entries here and the sevens below make it visible that a failed parse clears
        // them.
        std::vector<IOConfig> configs(3);
        int nIn = 7, nOut = 7, nInBuses = 7, nOutBuses = 7;
        std::string error;
        EXPECT_EQ(IPlugProcessor::ParseChannelIOStr(s, configs, nIn, nOut, nInBuses, nOutBuses, &error), -1)
            << '"' << s << '"';
        EXPECT_FALSE(error.empty()) << s;
        EXPECT_TRUE(configs.empty()) << s;
        EXPECT_EQ(nIn + nOut + nInBuses + nOutBuses, 0) << s;
    }
    std::vector<IOConfig> configs;
    int a, b, c, d;
    EXPECT_EQ(IPlugProcessor::ParseChannelIOStr(nullptr, configs, a, b, c, d), -1);
}
