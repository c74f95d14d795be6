// [schedule] and the record log: faults fall due in tick order across 2^32 on the free-running
// machine, each once, and the record log shows them, the relays and the status lines.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "file_text.h"
#include "machine/config.h"
#include "machine/machine.h"
#include "manual_clock.h"
#include "temp_dir.h"

namespace machine {
namespace {

namespace fs = std::filesystem;

// The tick 4294967200 lies just below 2^32 and must still parse as a uint32_t.
TEST(Schedule, ParsesEveryKindAndRefusesBadLines) {
    const MachineConfig cfg = parse_config("[machine]\nrecord_log = r.txt\n[schedule]\n"
                                           "error_bits = 4294967200, 2, 0x1000\n"
                                           "i2c_nack = 5, 4, 20\ncamera = 6, 1, 10, 0\n"
                                           "sensor = 7, 1, 5, 1\ni2c_stuck = 8, 1\n");
    EXPECT_EQ(cfg.record_log, "r.txt");
    ASSERT_EQ(cfg.schedule.size(), 5u);
    EXPECT_EQ(cfg.schedule[0].tick, 4294967200u);
    EXPECT_EQ(cfg.schedule[0].value, 0x1000u);
    EXPECT_EQ(cfg.schedule[1].kind, ScheduledFault::Kind::I2cNack);
    EXPECT_EQ(cfg.schedule[2].input, 10);
    EXPECT_EQ(cfg.schedule[3].kind, ScheduledFault::Kind::Sensor);
    EXPECT_EQ(cfg.schedule[4].kind, ScheduledFault::Kind::I2cStuck);
    for (const char* bad :
         {"error_bits = 1, 2, 0x1\n", "i2c_nack = 1, 9, 3\n", "camera = 1, 1, 17, 0\n",
          "sensor = 1, 1, 5, 2\n", "relay = 1, 1\n", "camera = 1, 2, 1, 0\n"}) {
        SCOPED_TRACE(bad);
        // Each bad line must throw ConfigError.
        EXPECT_THROW(parse_config(std::string("[schedule]\n") + bad), ConfigError);
    }
}

TEST(Schedule, FaultsFallDueInTickOrderAcross2To32AndAreRecorded) {
    const tolm_test::TempDir dir("tolm-schedule");
    // The Schedule starts from this tick. Distances from it: sensor 5 at 0x80, error bits at
    // 0x110, camera at 0x140, and sensor 6 at 0xFFFFFF00, so sensor 6 never falls due here.
    const tolm_test::ScopedManualClock clock(0xFFFFFF00u);
    MachineConfig cfg;
    cfg.record_log = (dir / "records.txt").string();
    // Listed out of order; 0x40 lies after 2^32, so after 0xFFFFFF80. 0xFFFFFE00 lies before
    // the start: 49 days away.
    cfg.schedule = {{0x40, ScheduledFault::Kind::Camera, 1, 3, 0},
                    {0xFFFFFF80u, ScheduledFault::Kind::Sensor, 1, 5, 0},
                    {0xFFFFFE00u, ScheduledFault::Kind::Sensor, 1, 6, 0},
                    {0x10, ScheduledFault::Kind::ErrorBits, 2, 0, 0x1000}};
    Machine m(cfg);
    m.start();
    // Polls every 2 ms for up to about 10 s, because the machine runs on its own threads.
    const auto wait_for = [&](auto done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    const fs::path records = dir / "records.txt";
    // The distance becomes 0x70, which is below 0x80, so no fault is due.
    clock.advance(0x70); // 0xFFFFFF70: nothing due
    EXPECT_TRUE(wait_for([&] { return m.field_count(1) >= 5; }));
    EXPECT_TRUE(m.sensor(1, 5));
    // The distance becomes 0x90, which passes sensor 5 at 0x80 but not the error bits at 0x110.
    clock.advance(0x20); // 0xFFFFFF90
    EXPECT_TRUE(wait_for([&] { return !m.sensor(1, 5); }));
    EXPECT_EQ(tolm_test::ReadText(records).find("done camera"), std::string::npos);
    // The tick wraps to 0x50 and the distance becomes 0x150, so the error bits and the camera both
    // fall due.
    clock.advance(0xC0); // 0x50
    EXPECT_TRUE(wait_for(
        [&] { return tolm_test::ReadText(records).find("done camera") != std::string::npos; }));
    m.stop();
    EXPECT_TRUE(m.sensor(1, 6));

    const std::string text = tolm_test::ReadText(records);
    const std::size_t sensor = text.find(" done sensor 1 5 0");
    const std::size_t camera = text.find(" done camera 1 3 0");
    ASSERT_NE(sensor, std::string::npos) << text;
    ASSERT_NE(camera, std::string::npos) << text;
    // The sensor fault has the smaller distance, so its line comes first even though it was listed
    // second.
    EXPECT_LT(sensor, camera);
    EXPECT_NE(text.find(" fault chip 2 injected error: injected error bits 0x01000\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("done sensor 1 6"), std::string::npos);
    // A status line holds the chips' counters, with the captured, resets and faults values all
    // zero.
    EXPECT_NE(text.find(" captured 0 0 0 0 resets 0 0 0 0 faults 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("tick 4294967"), std::string::npos) << text;
    // The first look writes every board's relays and monitors, even though nothing has changed.
    EXPECT_NE(text.find("relays board 1 byte 0xFF\n"), std::string::npos) << text;
    EXPECT_NE(text.find("monitors board 1 0 0 0 0\n"), std::string::npos) << text;
}

} // namespace
} // namespace machine
