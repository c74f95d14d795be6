// TOLM_TICK_START: a process's real clock starts at the chosen tick and runs on from it across
// 2^31 and 2^32; a value that is not a tick leaves the clock as it was.
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Ticks {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

Ticks RunHelper(const std::string& start) {
    core_test::Child helper(TICK_HELPER_PATH, {}, {"TOLM_TICK_START=" + start});
    Ticks t;
    t.first = static_cast<std::uint32_t>(std::stoul(helper.read_line()));
    t.second = static_cast<std::uint32_t>(std::stoul(helper.read_line()));
    EXPECT_EQ(helper.finish(), 0);
    return t;
}

TEST(TickStart, TheRealClockStartsAtTheChosenTickAndWrapsOn) {
    // Start, and how many ms before a wrap it lies (the helper sleeps 100 ms between reads).
    const struct {
        const char* start;
        std::uint32_t value;
    } cases[] = {
        {"2147483598", 2147483598u}, // 50 ms before 2^31: the tick turns negative as signed
        {"4294967246", 4294967246u}, // 50 ms before 2^32: it wraps to 0
        {"0xFFFFFFCE", 4294967246u},
        {"0", 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const Ticks t = RunHelper(c.start);
        // The process's first read is the start; a loaded machine may take a while to get there.
        EXPECT_LT(t.first - c.value, 5000u);
        EXPECT_GE(t.second - t.first, 100u);
        EXPECT_LT(t.second - t.first, 5000u);
    }
    const Ticks at_signed = RunHelper("2147483598");
    if (at_signed.first - 2147483598u < 50u) {
        EXPECT_LT(static_cast<std::int32_t>(at_signed.second), 0);
    }
    const Ticks at_wrap = RunHelper("4294967246");
    if (at_wrap.first - 4294967246u < 50u) {
        EXPECT_LT(at_wrap.second, 5000u);
    }
}

TEST(TickStart, AValueThatIsNoTickIsIgnored) {
    for (const char* bad : {"", "soon", "-5", "4294967296", "12abc"}) {
        SCOPED_TRACE(bad);
        const Ticks real = RunHelper("");
        const Ticks t = RunHelper(bad);
        // Both count from the machine's start: seconds apart at most.
        EXPECT_LT(t.first - real.first, 10000u);
    }
}

} // namespace
