// The SDK's range validator: what it accepts and the range it reports to a keyboard.

#include <gtest/gtest.h>
#include <lumo/tarv_scope/input_validator.h>

#include <string>
#include <utility>

using lumo::tarv_scope::DoubleRangeValidator;

TEST(DoubleRangeValidator, RangeIsTheOneTheChecksUse) {
    std::pair<double, double> limits{10.0, 1000.0};
    DoubleRangeValidator validator([&limits]() { return limits; });
    ASSERT_TRUE(validator.range().has_value());
    EXPECT_EQ(*validator.range(), std::make_pair(10.0, 1000.0));
    EXPECT_TRUE(validator.isValid("10"));
    EXPECT_FALSE(validator.isValid("1000.5"));
    // Asked anew each time: a changed unit shows at once.
    limits = {0.25, 39.5};
    EXPECT_EQ(*validator.range(), std::make_pair(0.25, 39.5));
    EXPECT_TRUE(validator.isValid("39.5"));
    EXPECT_FALSE(validator.isValid("40"));
    EXPECT_NE(validator.getMessage("40").find("39.5"), std::string::npos);
}

TEST(DoubleRangeValidator, WithoutARangeReportsNoneAndAcceptsNothing) {
    DoubleRangeValidator validator{DoubleRangeValidator::Range()};
    EXPECT_FALSE(validator.range().has_value());
    EXPECT_FALSE(validator.isValid("1"));
    EXPECT_EQ(validator.getMessage("1"), "");
}
