// Numbers with a decimal point on one thread, without touching the process locale.

#include "c_numeric_scope.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "quarvel/controller/simulator.h"
#include "support.h"

namespace quarvel {
namespace controller {
namespace {

using testing::lineProgram;
using testing::testOptions;

// A locale whose decimal separator is a comma. Debian images carry no compiled locale but C;
// then the German one is compiled from the system's sources once into a directory of this
// process (LOCPATH). Empty when neither works.
std::string commaLocale() {
    static const std::string name = [] {
        const char* const german = "de_DE.UTF-8";
        const auto works = [&] {
            locale_t probe = newlocale(LC_NUMERIC_MASK, german, static_cast<locale_t>(nullptr));
            if (probe == static_cast<locale_t>(nullptr)) {
                return false;
            }
            freelocale(probe);
            return true;
        };
        if (works()) {
            return std::string(german);
        }
        char directory[] = "/tmp/quarvel_locale_XXXXXX";
        if (mkdtemp(directory) == nullptr) {
            return std::string();
        }
        const std::string command = std::string("localedef -i de_DE -f UTF-8 ") + directory + "/" +
                                    german + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            return std::string();
        }
        setenv("LOCPATH", directory, 1);
        return works() ? std::string(german) : std::string();
    }();
    return name;
}

std::string printed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Switches the process's numeric locale to the comma one for one test.
class CommaProcessLocale : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string comma = commaLocale();
        if (comma.empty()) {
            GTEST_SKIP() << "no locale with a decimal comma can be made here";
        }
        saved_ = setlocale(LC_NUMERIC, nullptr);
        ASSERT_NE(setlocale(LC_NUMERIC, comma.c_str()), nullptr);
        ASSERT_EQ(printed(0.5), "0,5");
    }
    void TearDown() override {
        if (!saved_.empty()) {
            setlocale(LC_NUMERIC, saved_.c_str());
        }
    }

    std::string saved_;
};

TEST_F(CommaProcessLocale, ScopeGivesADecimalPointToItsThreadOnly) {
    const std::string processLocale = setlocale(LC_NUMERIC, nullptr);
    std::string inside;
    std::string otherThread;
    std::string strtodRead;
    {
        const CNumericScope scope;
        inside = printed(0.5);
        strtodRead = printed(std::strtod("0.25", nullptr) * 2);
        std::thread other([&] { otherThread = printed(0.5); });
        other.join();
        EXPECT_EQ(setlocale(LC_NUMERIC, nullptr), processLocale);
    }
    EXPECT_EQ(inside, "0.5");
    EXPECT_EQ(strtodRead, "0.5");
    EXPECT_EQ(otherThread, "0,5");
    EXPECT_EQ(printed(0.5), "0,5");
}

TEST_F(CommaProcessLocale, ScopesNestAndRestoreTheirThreadsLocale) {
    {
        const CNumericScope outer;
        {
            const CNumericScope inner;
            EXPECT_EQ(printed(1.5), "1.5");
        }
        EXPECT_EQ(printed(1.5), "1.5");
    }
    EXPECT_EQ(printed(1.5), "1,5");
}

// The run reads the script's literals and writes its log with a decimal point, while the
// process keeps its locale (other threads, the GUI's among them, format as before).
TEST_F(CommaProcessLocale, SimulatorRunLeavesTheProcessLocaleAlone) {
    const char* const script = R"(
local h = thread(function()
    textmsg(0.25 * 2, " ", tostring(1.5), " ", tonumber("2.5"), " ", string.format("%.2f", 0.126))
    while true do sync() end
end, "numbers")
run(h)
)";
    const std::string processLocale = setlocale(LC_NUMERIC, nullptr);
    Simulator simulator(lineProgram(0.0, 0.05, 0.5), script, testOptions());
    std::vector<std::string> duringRun;
    simulator.setStateListener([&](RuntimeState) {
        duringRun.push_back(setlocale(LC_NUMERIC, nullptr));
        std::string fromOtherThread;
        std::thread other([&] { fromOtherThread = printed(0.5); });
        other.join();
        duringRun.push_back(fromOtherThread);
    });
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_FALSE(result.log.empty());
    EXPECT_EQ(result.log[0].text, "0.5 1.5 2.5 0.13");
    const std::vector<std::string> expected{processLocale, "0,5", processLocale, "0,5"};
    EXPECT_EQ(duringRun, expected);
    EXPECT_EQ(printed(0.5), "0,5");
}

}  // namespace
}  // namespace controller
}  // namespace quarvel
