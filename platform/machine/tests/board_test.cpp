// The board devices on the chips' I2C buses and the GPIO ready/reset lines.
#include "machine/camera_code.h"
#include "machine_fixture.h"
#include "file_text.h"
#include "temp_dir.h"

#include <fstream>

namespace machine::test {
namespace {

// The first nibble picks the output: 0x00-0x30 are capture outputs 1-4 and 0x40-0x70 are monitor
// outputs 1-4. The low nibble is the camera number minus one. For example, 0x30+15 routes camera
// 16 to capture output 4.
TEST_F(MachineTest, CrosspointRoutesOutputsAndReadsBack) {
    for (int chip = 1; chip <= 4; ++chip) {
        enable_pci(chip);
    }
    std::uint8_t byte = 0;
    ASSERT_TRUE(i2c_read(1, 0x4D, byte));
    // Nothing has been written yet, so the readback at 0x4D gives 0xFF.
    EXPECT_EQ(byte, 0xFF) << "before any write";
    struct Write {
        std::uint8_t byte;
        int capture[4], monitor[4];
    };
    const Write writes[] = {
        {0x00 + 4, {5, 0, 0, 0}, {0, 0, 0, 0}},           // chip 1 <- camera 5
        {0x30 + 15, {5, 0, 0, 16}, {0, 0, 0, 0}},         // chip 4 <- camera 16
        {0x40 + 16 * 2 + 1, {5, 0, 0, 16}, {0, 0, 2, 0}}, // monitor 3 <- camera 2
        {0x80 | 0x01, {5, 0, 0, 16}, {0, 0, 2, 0}},       // bit 7: acknowledged and ignored
    };
    // The routes build up across the writes: each row lists every output's route after its write,
    // not just the one that changed.
    for (const Write& w : writes) {
        SCOPED_TRACE(int(w.byte));
        EXPECT_TRUE(i2c_write2(1, 0x4C, w.byte));
        for (int o = 1; o <= 4; ++o) {
            EXPECT_EQ(m().capture_route(1, o), w.capture[o - 1]);
            EXPECT_EQ(m().monitor_route(1, o), w.monitor[o - 1]);
        }
        ASSERT_TRUE(i2c_read(1, 0x4D, byte));
        // The readback returns the last byte written, including the 0x81 that changed no route.
        EXPECT_EQ(byte, w.byte);
    }
    // Only the 0x81 write counts as a bad byte.
    EXPECT_EQ(m().fault_count(FaultKind::CrosspointByte), 1u);
    // The crosspoint sits on chip 1's bus only.
    EXPECT_FALSE(i2c_write2(2, 0x4C, 0x00));
    m().inject_crosspoint_readback(1, true);
    ASSERT_TRUE(i2c_read(1, 0x4D, byte));
    // With the readback fault injected, the last byte written (0x81) no longer comes back.
    EXPECT_NE(byte, 0x81);
}

// Chip c captures camera 17 - c, so chips 1 to 4 see cameras 16 to 13.
TEST_F(MachineTest, CapturedPictureShowsTheRoutedCamera) {
    for (int chip = 1; chip <= 4; ++chip) {
        enable_pci(chip);
        program_pal(chip, 384, 288, 6);
        route(chip, 17 - chip);
    }
    std::vector<MemoryBlock> frames;
    std::vector<std::unique_ptr<Program>> programs;
    for (int chip = 1; chip <= 4; ++chip) {
        frames.push_back(m().allocate(512 * 288)); // 512-byte rows: no line crosses a page
        programs.push_back(std::make_unique<Program>(m()));
        Program& p = *programs.back();
        p.emit(kSyncVro);
        // Rows are filled from 287 down to 0 at a 512-byte stride, so the first line of a field
        // lands in the last row. The jump back to the base repeats the program every frame.
        for (int r = 287; r >= 0; --r) {
            p.emit(kWriteLine + 384, frames.back().phys + PhysAddr(r) * 512);
        }
        p.emit(kSyncVre);
        p.emit(kJump, p.base());
        start_dma(chip, p.base());
    }
    // Two fields let each chip finish one complete pass of its program.
    m().step_fields(2);
    for (int chip = 1; chip <= 4; ++chip) {
        EXPECT_EQ(read_camera_number(frames[std::size_t(chip - 1)].host, 384, 288, ColorFormat::Y8,
                                     true, 512),
                  17 - chip);
    }
    // A camera that is not connected shows no signal.
    m().set_camera_connected(1, 16, false);
    m().step_fields(2);
    // With camera 16 disconnected, chip 1 reads camera number 0. The status bit 0x80 stays clear,
    // and the lost signal is not counted as a fault.
    EXPECT_EQ(read_camera_number(frames[0].host, 384, 288, ColorFormat::Y8, true, 512), 0);
    EXPECT_EQ(m().read_register(1, DSTATUS) & 0x80, 0u);
    EXPECT_EQ(m().fault_count(), 0u);
}

TEST_F(MachineTest, DacLevelScalesThePictureFromTheNextField) {
    enable_pci(1);
    program_pal(1, 384, 288, 6);
    route(1, 1);
    MemoryBlock line = m().allocate(kPageSize);
    Program p(m());
    p.emit(kSyncVro);
    // All 20 lines go to the same buffer, so it ends up holding the last one, the line inside the
    // code strip.
    for (int i = 0; i < 20; ++i) { // odd line 19 = frame row 39 of 576: inside the code strip
        p.emit(kWriteLine + 384, line.phys);
    }
    p.emit(kSyncVre);
    p.emit(kJump, p.base());
    start_dma(1, p.base());
    const auto* y = static_cast<const std::uint8_t*>(line.host);
    const int white = 48, black = 96; // pixels of code cells 0 and 1
    struct Case {
        int level, white, black;
    };
    // Y' = 16 + (Y - 16) * (96 - level) / 64: white 235, black 16.
    const Case cases[] = {{32, 235, 16}, {63, 129, 16}, {0, 255, 16}, {48, 180, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_TRUE(i2c_write3(1, 0x48, 0xF0, std::uint8_t(c.level)));
        EXPECT_EQ(m().dac_level(1, 1), c.level);
        // The level takes effect from the next field, so two fields pass before the pixels are
        // checked.
        m().step_fields(2);
        EXPECT_EQ(y[white], c.white);
        EXPECT_EQ(y[black], c.black);
    }
    // Other outputs, other commands, levels above 63, reads.
    EXPECT_TRUE(i2c_write3(1, 0x48, 0xF2, 70));
    // Command 0xF2 addresses output 3. Its level of 70 is clamped to 63 and counted as a fault.
    EXPECT_EQ(m().dac_level(1, 3), 63);
    EXPECT_EQ(m().fault_count(FaultKind::DacLevel), 1u);
    // An unknown command gets no acknowledge and is counted.
    EXPECT_FALSE(i2c_write3(1, 0x48, 0xE0, 10));
    EXPECT_EQ(m().fault_count(FaultKind::DacCommand), 1u);
    EXPECT_TRUE(i2c_write2(1, 0x48, 0xF1)) << "a write without a level changes nothing";
    // Output 2 keeps its level of 32.
    EXPECT_EQ(m().dac_level(1, 2), 32);
    std::uint8_t byte;
    // The DAC answers writes only, so a read gets no acknowledge.
    EXPECT_FALSE(i2c_read(1, 0x49, byte));
}

TEST_F(MachineTest, RelaysAndSensorsRoundTrip) {
    enable_pci(4);
    EXPECT_EQ(m().relay_byte(1), 0xFF);
    EXPECT_FALSE(m().relay_energised(1, 1));
    // Relays are active low: bit 0 clear energises relay 1.
    ASSERT_TRUE(i2c_write2(4, 0x42, 0xFE)); // relay 1 at level 0: energised
    EXPECT_EQ(m().relay_byte(1), 0xFE);
    EXPECT_TRUE(m().relay_energised(1, 1));
    EXPECT_FALSE(m().relay_energised(1, 2));
    std::uint8_t byte = 0;
    ASSERT_TRUE(i2c_read(4, 0x43, byte));
    EXPECT_EQ(byte, 0xFE);
    // Both bytes are acknowledged, but only the second (0x7F) stays latched.
    ASSERT_TRUE(i2c_write3(4, 0x42, 0x00, 0x7F)); // several bytes: the last wins
    EXPECT_EQ(m().relay_byte(1), 0x7F);

    ASSERT_TRUE(i2c_read(4, 0x45, byte));
    EXPECT_EQ(byte, 0xFF) << "open inputs read 1";
    m().set_sensor(1, 3, false);
    m().set_sensor(1, 12, false);
    ASSERT_TRUE(i2c_read(4, 0x45, byte));
    // Input 3 is bit 2 of the byte at 0x45, so the read gives 0xFB. Input 12 is bit 3 of the byte
    // at 0x47, which gives 0xF7.
    EXPECT_EQ(byte, 0xFB);
    ASSERT_TRUE(i2c_read(4, 0x47, byte));
    EXPECT_EQ(byte, 0xF7);
    EXPECT_TRUE(i2c_write2(4, 0x44, 0x00)) << "writes are acknowledged and ignored";
    EXPECT_FALSE(m().sensor(1, 3));
    EXPECT_TRUE(m().sensor(1, 4));
    // The alternative addresses answer only when machine.ini selects them.
    EXPECT_FALSE(i2c_write2(4, 0x72, 0x00));
    EXPECT_FALSE(i2c_read(4, 0x75, byte));
}

TEST(BoardVariant, AlternativeAddressesAndBuses) {
    MachineConfig cfg;
    cfg.boards[0].relay_address = 0x72;
    cfg.boards[0].sensor_address = 0x75;
    cfg.boards[0].relay_bus = 2;
    Machine m(cfg);
    const std::uint16_t cmd = 0x0106;
    // Without the fixture, the PCI command word is written by hand before the chips' registers are
    // used.
    m.pci_write(0, 8, 1, 4, &cmd, 2);
    m.pci_write(0, 8, 3, 4, &cmd, 2);
    m.write_register(2, I2C, 0x72550080);
    // Bit 25 set means the relay at 0x72 answered on chip 2's bus.
    EXPECT_TRUE(m.read_register(2, INT_STAT) & (1u << 25));
    EXPECT_EQ(m.relay_byte(1), 0x55);
    m.write_register(4, I2C, 0x77000080);
    EXPECT_TRUE(m.read_register(4, INT_STAT) & (1u << 25));
    // The byte read back sits in bits 8-15. It is 0xFF because no sensor input is pulled low.
    EXPECT_EQ((m.read_register(4, I2C) >> 8) & 0xFF, 0xFFu);
}

TEST_F(MachineTest, AbsentAddressesAndInjectedFailuresGetNoAcknowledge) {
    enable_pci(1);
    EXPECT_FALSE(i2c_write2(1, 0x60, 0x00));
    EXPECT_EQ(m().fault_count(), 0u) << "an absent address is not an error";
    EXPECT_TRUE(i2c_write2(1, 0x4C, 0x00));
    // The next two transactions get no acknowledge, and the third one succeeds again.
    m().inject_i2c_nack(1, 2);
    EXPECT_FALSE(i2c_write2(1, 0x4C, 0x00));
    EXPECT_FALSE(i2c_write2(1, 0x4C, 0x00));
    EXPECT_TRUE(i2c_write2(1, 0x4C, 0x00));
    // NOSTART/NOSTOP and software mode are recorded.
    m().write_register(1, I2C, 0x4C000090);
    EXPECT_FALSE(m().read_register(1, INT_STAT) & (1u << 25));
    m().write_register(1, I2C, 0x00000001);
    EXPECT_EQ(m().read_register(1, I2C) & 3, 1u) << "software mode: lines follow the bits";
    EXPECT_EQ(m().fault_count(FaultKind::I2cStartStop), 1u);
    EXPECT_EQ(m().fault_count(FaultKind::I2cSoftwareMode), 1u);
    // Starting a transaction does not clear a latched done; mode-only writes start nothing.
    m().write_register(1, INT_STAT, 1u << 8);
    m().write_register(1, I2C, 0x83);
    // The write-one to bit 8 cleared the done flag, and the mode-only write 0x83 did not set it
    // again.
    EXPECT_FALSE(m().read_register(1, INT_STAT) & (1u << 8));
    EXPECT_EQ(m().read_register(1, I2C) & 3, 3u);
}

TEST_F(MachineTest, ResetLineHoldsTheBusAndEndsAHang) {
    enable_pci(1);
    auto gpio = [&] { return m().read_register(1, GPIO_DATA); };
    EXPECT_EQ(gpio() & 0x300, 0x200u) << "ready (line 8 low), line 9 pulled up";
    // The station's start-up: mode 0, OE 0x200 (the latch still 0 drives the line low, so the
    // next write already ends one pulse), then 1, 0, 1.
    m().write_register(1, GPIO_OUT_EN, 0x200);
    m().write_register(1, GPIO_DATA, 0x200);
    // The latch was already 0, so this first write to 1 completes one pulse.
    EXPECT_EQ(m().reset_pulses(1), 1u);
    m().write_register(1, GPIO_DATA, 0x000);
    EXPECT_EQ(gpio() & 0x300, 0x100u) << "held in reset: line 8 busy, line 9 driven low";
    EXPECT_FALSE(i2c_write2(1, 0x4C, 0x00));
    // The register answers across a range of dwords, so an offset of 0x7C still reaches the data
    // register.
    m().write_register(1, GPIO_DATA + 0x7C, 0x200); // any dword of the range
    EXPECT_EQ(m().reset_pulses(1), 2u);
    EXPECT_TRUE(i2c_write2(1, 0x4C, 0x02));
    // Byte 0x02 routes camera 3 to capture output 1, and that route survives the reset.
    EXPECT_EQ(m().capture_route(1, 1), 3) << "devices keep their state over a reset";

    m().inject_i2c_hang(1);
    m().write_register(1, INT_STAT, 1u << 8);
    m().write_register(1, I2C, 0x4C000080);
    // A hung transaction never sets done. The reset pulse that follows clears the hang.
    EXPECT_FALSE(m().read_register(1, INT_STAT) & (1u << 8)) << "hung: no done";
    m().write_register(1, GPIO_DATA, 0x000);
    m().write_register(1, GPIO_DATA, 0x200);
    EXPECT_EQ(m().reset_pulses(1), 3u);
    EXPECT_TRUE(i2c_write2(1, 0x4C, 0x00));

    // A stuck bus answers no acknowledge, however often, until the next reset pulse.
    m().inject_i2c_stuck(1);
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(i2c_write2(1, 0x4C, 0x00));
    }
    m().write_register(1, GPIO_DATA, 0x000);
    m().write_register(1, GPIO_DATA, 0x200);
    EXPECT_TRUE(i2c_write2(1, 0x4C, 0x00));
}

TEST(CrosspointBusy, ReadyLineIsBusyAfterAWrite) {
    const tolm_test::ScopedManualClock clock(5000);
    MachineConfig cfg;
    cfg.crosspoint_busy_ms = 5;
    Machine m(cfg);
    m.write_register(1, I2C, 0x4C010080);
    // Right after a crosspoint write, the ready line (0x100) reads busy for crosspoint_busy_ms of
    // the manual clock.
    EXPECT_TRUE(m.read_register(1, GPIO_DATA) & 0x100);
    clock.advance(5);
    EXPECT_FALSE(m.read_register(1, GPIO_DATA) & 0x100);
}

// The monitor outputs as another process reads them: each monitor switch appended, capture
// switches and ignored bytes not; a relative name lies beside machine.ini.
TEST(MonitorLog, EveryMonitorSwitchIsAppendedBesideMachineIni) {
    const tolm_test::TempDir dir("tolm-monlog");
    std::ofstream(dir / "machine.ini") << "[machine]\nmonitor_log = monitors.txt\n";
    const MachineConfig cfg = load_config(dir / "machine.ini");
    // The relative name is resolved against the directory of machine.ini.
    EXPECT_EQ(cfg.monitor_log, (dir / "monitors.txt").string());
    Machine m(cfg);
    m.write_register(1, I2C, 0x4C000080 | (0x40u + 16 + 4) << 16);  // monitor 2 <- 5
    m.write_register(1, I2C, 0x4C000080 | 0x03u << 16);             // chip 1 <- 4
    m.write_register(1, I2C, 0x4C000080 | (0x80u | 0x40u) << 16);   // ignored
    m.write_register(1, I2C, 0x4C000080 | (0x40u + 48 + 15) << 16); // monitor 4 <- 16
    // Only the two monitor switches appear, one line each. The capture route and the ignored byte
    // write nothing.
    EXPECT_EQ(tolm_test::ReadText(dir / "monitors.txt"),
              "board 1 monitor 2 input 5\nboard 1 monitor 4 input 16\n");
}

} // namespace
} // namespace machine::test
