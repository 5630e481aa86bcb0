// The robot's braking settings: the stored text, its damaged forms and the numbers' text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "node/monitor_settings.h"

namespace {

using Member = MonitorSettings::Member;
using Precedence = MonitorSettings::Precedence;

// The damaged list is compared as a vector, so its order counts too: a row must name its members
// in the order fromText reports them, acceleration before delay before margin.
struct ReadCase {
    const char* name;
    std::string text;
    MonitorSettings expected;
    std::vector<Member> damaged;
};

// Acceleration, delay and margin are all plain doubles, so a swapped pair still compiles. A row
// that leaves out the precedence expects the zone-number rule.
MonitorSettings make(double acc, double delay, double margin,
                     Precedence precedence = Precedence::ZoneNumber) {
    MonitorSettings s;
    s.braking_acc = acc;
    s.delay_compensation = delay;
    s.distance_margin = margin;
    s.precedence = precedence;
    return s;
}

}  // namespace

// A missing member takes its default (2, 0.01 or 0.01), while a present but unusable one takes the
// end of its range that gives the longest braking distance: 0.1 for the acceleration, 0.5 for the
// other two. That is not clamping: in the "below range" row a margin of -0.01 becomes 0.5, not the
// nearer 0. Text that is no JSON object damages all three members and the precedence as well.
TEST(MonitorSettings, ReadsStoredTextMemberByMember) {
    const std::vector<ReadCase> cases = {
        {"empty text", "", make(2, 0.01, 0.01), {}},
        {"empty object", "{}", make(2, 0.01, 0.01), {}},
        {"all three",
         R"({"braking_acc":0.5,"delay_compensation":0.024,"distance_margin":0.05})",
         make(0.5, 0.024, 0.05),
         {}},
        {"one member", R"({"braking_acc":1.25})", make(1.25, 0.01, 0.01), {}},
        {"range ends",
         R"({"braking_acc":20,"delay_compensation":0,"distance_margin":0.5})",
         make(20, 0, 0.5),
         {}},
        {"unknown member kept out", R"({"braking_acc":1,"other":3})", make(1, 0.01, 0.01), {}},
        {"text for a number",
         R"({"braking_acc":"0.5"})",
         make(0.1, 0.01, 0.01),
         {MonitorSettings::BrakingAcc}},
        {"null member",
         R"({"delay_compensation":null})",
         make(2, 0.5, 0.01),
         {MonitorSettings::DelayCompensation}},
        {"below range",
         R"({"braking_acc":0.05,"distance_margin":-0.01})",
         make(0.1, 0.01, 0.5),
         {MonitorSettings::BrakingAcc, MonitorSettings::DistanceMargin}},
        {"above range",
         R"({"delay_compensation":0.6})",
         make(2, 0.5, 0.01),
         {MonitorSettings::DelayCompensation}},
        {"beyond a double",
         R"({"braking_acc":1e999,"distance_margin":0.02})",
         make(0.1, 0.01, 0.02),
         {MonitorSettings::BrakingAcc}},
        {"not JSON",
         "braking",
         make(0.1, 0.5, 0.5, Precedence::LowestLimit),
         {MonitorSettings::BrakingAcc, MonitorSettings::DelayCompensation,
          MonitorSettings::DistanceMargin}},
        {"an array",
         "[2,0.01,0.01]",
         make(0.1, 0.5, 0.5, Precedence::LowestLimit),
         {MonitorSettings::BrakingAcc, MonitorSettings::DelayCompensation,
          MonitorSettings::DistanceMargin}},
        {"trailing text",
         R"({"braking_acc":2} x)",
         make(0.1, 0.5, 0.5, Precedence::LowestLimit),
         {MonitorSettings::BrakingAcc, MonitorSettings::DelayCompensation,
          MonitorSettings::DistanceMargin}},
    };
    for (const ReadCase& c : cases) {
        std::vector<Member> damaged;
        const MonitorSettings read = MonitorSettings::fromText(c.text, &damaged);
        EXPECT_EQ(read, c.expected) << c.name;
        EXPECT_EQ(damaged, c.damaged) << c.name;
    }
}

// The rule for zones that lie together: missing is the zone-number rule every older
// installation was written under; anything but its two texts reads as the lowest-limit rule.
TEST(MonitorSettings, ReadsThePrecedenceCautiouslyWhenDamaged) {
    // The damaged flag separates two ways to reach a rule: a missing precedence is a normal
    // zone-number reading, while an unreadable one gives the lowest limit and is reported. The
    // match is exact, so "Lowest_Limit" gives the right rule but still counts as damaged.
    struct Case {
        const char* text;
        Precedence expected;
        bool damaged;
    };
    const Case cases[] = {
        {"", Precedence::ZoneNumber, false},
        {R"({"braking_acc":1})", Precedence::ZoneNumber, false},
        {R"({"precedence":"zone_number"})", Precedence::ZoneNumber, false},
        {R"({"precedence":"lowest_limit"})", Precedence::LowestLimit, false},
        {R"({"precedence":"Lowest_Limit"})", Precedence::LowestLimit, true},
        {R"({"precedence":"number"})", Precedence::LowestLimit, true},
        {R"({"precedence":""})", Precedence::LowestLimit, true},
        {R"({"precedence":0})", Precedence::LowestLimit, true},
        {R"({"precedence":null})", Precedence::LowestLimit, true},
        {R"({"precedence":["zone_number"]})", Precedence::LowestLimit, true},
        {"[]", Precedence::LowestLimit, true},
    };
    for (const Case& c : cases) {
        std::vector<Member> damaged;
        // Starts as the opposite of the expected answer, so a fromText that left the flag
        // unwritten would fail in every row.
        bool precedenceDamaged = !c.damaged;
        const MonitorSettings read =
            MonitorSettings::fromText(c.text, &damaged, &precedenceDamaged);
        EXPECT_EQ(read.precedence, c.expected) << c.text;
        EXPECT_EQ(precedenceDamaged, c.damaged) << c.text;
    }
    // A damaged rule costs nothing else.
    const MonitorSettings figures =
        MonitorSettings::fromText(R"({"braking_acc":3,"precedence":7})");
    // The number 7 is no precedence text, so the rule falls back to the lowest limit, yet the
    // acceleration of 3 is kept. The call also shows that both output arguments may be left out.
    EXPECT_EQ(figures, make(3, 0.01, 0.01, Precedence::LowestLimit));
}

// The zone-number rule is stored by leaving its key out, which matches how a missing key is read.
// Writing it out would change the text of every installation that uses that rule.
TEST(MonitorSettings, StoresTheLowestLimitRuleAndNothingForTheZoneNumberRule) {
    MonitorSettings settings;
    EXPECT_EQ(settings.toText(),
              R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01})");
    settings.precedence = Precedence::LowestLimit;
    EXPECT_EQ(settings.toText(), R"({"braking_acc":2.0,"delay_compensation":0.01,)"
                                 R"("distance_margin":0.01,"precedence":"lowest_limit"})");
    EXPECT_EQ(MonitorSettings::fromText(settings.toText()), settings);
    // An explicit "zone_number" is accepted on reading but dropped on writing, so both spellings
    // of the rule end in the same stored text.
    EXPECT_EQ(MonitorSettings::fromText(R"({"precedence":"zone_number"})").toText(),
              MonitorSettings().toText());
}

TEST(MonitorSettings, StoresCompactSortedShortestAndReadsBackEqual) {
    EXPECT_EQ(MonitorSettings().toText(),
              R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01})");
    // In doubles 0.1 + 0.2 is not 0.3 but 0.30000000000000004. Rounding it to fewer digits would
    // make the settings read back unequal, while 0.7 needs only one digit.
    const MonitorSettings s = make(0.7, 0.1 + 0.2, 0.5);
    EXPECT_EQ(
        s.toText(),
        R"({"braking_acc":0.7,"delay_compensation":0.30000000000000004,"distance_margin":0.5})");
    EXPECT_EQ(MonitorSettings::fromText(s.toText()), s);
}

TEST(MonitorSettings, SetRefusesValuesOutsideTheRange) {
    struct Case {
        Member member;
        double value;
        bool taken;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Both ends of each range are taken: 0.1 to 20 for the acceleration, 0 to 0.5 for the delay
    // and the margin. The refused rows lie just outside an end or are not finite.
    const Case cases[] = {
        {MonitorSettings::BrakingAcc, 0.1, true},
        {MonitorSettings::BrakingAcc, 20, true},
        {MonitorSettings::BrakingAcc, 0.0999, false},
        {MonitorSettings::BrakingAcc, 20.01, false},
        {MonitorSettings::BrakingAcc, std::nan(""), false},
        {MonitorSettings::DelayCompensation, 0, true},
        {MonitorSettings::DelayCompensation, -0.0, true},
        {MonitorSettings::DelayCompensation, 0.5001, false},
        {MonitorSettings::DistanceMargin, inf, false},
        {MonitorSettings::DistanceMargin, 0.5, true},
        {MonitorSettings::DistanceMargin, -1e-9, false},
    };
    for (const Case& c : cases) {
        // A fresh object for each row keeps an accepted value from becoming the starting value of
        // the next one.
        MonitorSettings s;
        const double before = s.value(c.member);
        EXPECT_EQ(s.set(c.member, c.value), c.taken)
            << MonitorSettings::key(c.member) << " " << c.value;
        // A refused value must leave the old one in place. NaN equals nothing, itself included,
        // but its row compares with the earlier value because it is refused; -0.0 compares equal
        // to 0.
        EXPECT_EQ(s.value(c.member), c.taken ? c.value : before);
    }
}

// The distance is v * v / (2 * acceleration) + v * delay + margin. With the defaults at 1 m/s that
// is 1 / 4 = 0.25 for stopping, 0.01 for the delay and 0.01 for the margin.
TEST(MonitorSettings, BrakingDistanceAddsStoppingReactionAndMargin) {
    EXPECT_DOUBLE_EQ(MonitorSettings().brakingDistance(1.0), 0.25 + 0.01 + 0.01);
    // Here 1.5 * 1.5 / (2 * 0.5) = 2.25 and 1.5 * 0.1 = 0.15, so each of the three figures differs
    // from its default and a mixed-up pair would show.
    EXPECT_DOUBLE_EQ(make(0.5, 0.1, 0.02).brakingDistance(1.5), 2.25 + 0.15 + 0.02);
    // At rest both speed terms vanish and only the margin remains, so the distance does not drop
    // to zero.
    EXPECT_DOUBLE_EQ(MonitorSettings().brakingDistance(0.0), 0.01);
}

// Whole numbers carry no decimal point here, so 2.0 gives "2", whereas MonitorSettings::toText
// writes the same value as 2.0 in its JSON.
TEST(ShortestDecimal, WritesTheShortestTextThatReadsBack) {
    const std::pair<double, const char*> cases[] = {
        {2.0, "2"},       {0.01, "0.01"},
        {0.5, "0.5"},     {0.1, "0.1"},
        {20.0, "20"},     {0.0, "0"},
        {1e-05, "1e-05"}, {0.30000000000000004, "0.30000000000000004"},
        {1.25, "1.25"},   {123456.5, "123456.5"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(shortestDecimal(value), text);
        // The comparison is exact on purpose: a text that is short but reads back as a
        // neighbouring double must fail.
        EXPECT_EQ(std::stod(shortestDecimal(value)), value);
    }
}
