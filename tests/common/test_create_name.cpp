/*
 * Runs helper::createName over a table of name lists and checks that the result is the prefix plus
 * the lowest number from 1 up that the list leaves free.
 */
#include <gtest/gtest.h>

#include "common/helper.h"

TEST(CreateName, PicksTheSmallestFreeNumber) {
    struct Case {
        QStringList names;
        const char* prefix;
        const char* expected;
    };
    // Order and duplicates don't matter: suffixes 1, 7, 2 and 1, 1, 2 both give 3. A suffix with a
    // leading zero takes no number, so "Future_01" leaves 1 free.
    const Case cases[] = {
        {{}, "Future_", "Future_1"},
        {{"Future_1", "Future_3"}, "Future_", "Future_2"},
        {{"Future_2"}, "Future_", "Future_1"},
        {{"Future_1", "Future_1", "Future_2"}, "Future_", "Future_3"},
        {{"Future_01", "Future_0", "Other_1"}, "Future_", "Future_1"},
        {{"Future_1", "Future_7", "Future_2"}, "Future_", "Future_3"},
        {{"Future_1", "Future_2", "Future_7"}, "Future_", "Future_3"},
        {{"Future_07", "Future_1"}, "Future_", "Future_2"},
        {{"future_1"}, "Future_", "Future_1"},
        {{"Future_"}, "Future_", "Future_1"},
        {{""}, "Future_", "Future_1"},
        {{"Future_1x"}, "Future_", "Future_1"},
        // Non-ASCII decimal digits count as digits but do not convert to a number.
        {{QString::fromUtf8("Future_١")}, "Future_", "Future_1"},
        {{"Future_99999999999999999999"}, "Future_", "Future_1"},
        {{QString::fromUtf8("Zone_1"), QString::fromUtf8("Zone_2")}, "Zone_", "Zone_3"},
    };
    // A failure prints the joined list, since the loop shares one expectation.
    for (const auto& c : cases) {
        EXPECT_EQ(helper::createName(c.names, QString::fromUtf8(c.prefix)),
                  QString::fromUtf8(c.expected))
            << c.names.join(",").toStdString();
    }
}
