// The station as a process records a cyclic archive over two directories on a small disk
// (TOLM_DISK_BYTES): directory 1 may fill only down to half of the disk free, so it wraps
// within seconds and writing goes on in directory 2. The archive is then read by a reader
// written here from the archive's file layout alone, position by position as the layout's
// numbering says: the newer part's frame of a group is record R of "c<g>.in1" when that file
// exists, otherwise of "c<g>.in2". Every position must give a frame, the frames in time order,
// each a JPEG picture. A second run leaves directory 2 no room either, so writing goes round
// both directories over their older generations and the older part of the numbering is read
// too.
#include "network_stations.h"
#include "station_process.h"

#include "base/program_dir.h"
#include "four_windows.h"
#include "settings/settings_files.h"

#include "file_text.h"
#include "temp_dir.h"

#include <platform/small_disk.h>

#include <QImage>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace station {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tolm_test::ReadText;

// ---- The reader: the file layout and the numbering, nothing of the station's code ----------

std::vector<std::uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::int64_t Int64At(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        v |= std::uint64_t(at + i < b.size() ? b[at + i] : 0) << (8 * i);
    }
    return std::int64_t(v);
}

std::string GroupFile(const fs::path& dir, std::int64_t g, const char* ext) {
    return (dir / ("c" + std::to_string(g) + ext)).string();
}

// One frame as the reader found it.
struct Frame {
    std::string file; // the record file
    double time = 0;
    std::vector<std::uint8_t> data;
};

class LayoutReader {
public:
    // "cbufer.ind" of the program folder; the archive directories 1..10 (empty: not set).
    LayoutReader(const fs::path& program, std::array<fs::path, 10> dirs) : dirs_(std::move(dirs)) {
        const auto a = Bytes(program / "cbufer.ind");
        current_dir_ = Int64At(a, 0);
        total_ = Int64At(a, 8);
        for (std::size_t d = 0; d < 10; ++d) {
            dir_count_[d] = Int64At(a, 16 + 8 * d);
        }
    }
    std::int64_t Total() const { return total_; }

    // The frame at position p, or what went wrong.
    std::optional<Frame> Read(std::int64_t p, std::string& why) const {
        std::int64_t old = 0;
        {
            const std::int64_t c = current_dir_;
            const auto index = Bytes(dirs_[std::size_t(c - 1)] / "csubdir.ind");
            const std::int64_t g = Int64At(index, 0);
            const auto header = Bytes(GroupFile(dirs_[std::size_t(c - 1)], g, ".in0"));
            std::int64_t newer = Int64At(header, 24); // r: the ".in1" count of c's group g
            for (std::int64_t d = 1; d < c; ++d) {
                newer += dir_count_[std::size_t(d - 1)];
            }
            for (std::int64_t h = 1; h < g; ++h) {
                newer += Int64At(index, std::size_t(8 * h));
            }
            old = total_ - newer;
        }
        std::string file;
        std::int64_t record = 0;
        if (p < old) {
            std::int64_t q = old - p;
            std::int64_t d = 10;
            while (d > 1 && q > dir_count_[std::size_t(d - 1)]) {
                q -= dir_count_[std::size_t(d - 1)];
                --d;
            }
            const fs::path dir = dirs_[std::size_t(d - 1)];
            const auto index = Bytes(dir / "csubdir.ind");
            std::int64_t h = 1000;
            while (h > 1 && q > Int64At(index, std::size_t(8 * h))) {
                q -= Int64At(index, std::size_t(8 * h));
                --h;
            }
            file = GroupFile(dir, h, ".in2");
            record = std::int64_t(fs::file_size(file) / 57) - q;
        } else {
            std::int64_t r = p - old;
            std::int64_t d = 1;
            while (d < 10 && r >= dir_count_[std::size_t(d - 1)]) {
                r -= dir_count_[std::size_t(d - 1)];
                ++d;
            }
            const fs::path dir = dirs_[std::size_t(d - 1)];
            const auto index = Bytes(dir / "csubdir.ind");
            std::int64_t h = 1;
            while (h < 1000 && r >= Int64At(index, std::size_t(8 * h))) {
                r -= Int64At(index, std::size_t(8 * h));
                ++h;
            }
            file = GroupFile(dir, h, ".in1");
            if (!fs::exists(file)) {
                file = GroupFile(dir, h, ".in2");
            }
            record = r;
        }
        const auto records = Bytes(file);
        if (record < 0 || std::uint64_t(record + 1) * 57 > records.size()) {
            why = "record " + std::to_string(record) + " of " + file + " (" +
                  std::to_string(records.size() / 57) + " records)";
            return std::nullopt;
        }
        const std::vector<std::uint8_t> raw(records.begin() + record * 57,
                                            records.begin() + (record + 1) * 57);
        Frame f;
        f.file = file;
        f.time = std::bit_cast<double>(Int64At(raw, 21));
        const std::int64_t offset = Int64At(raw, 0);
        const std::int64_t length = Int64At(raw, 8);
        const fs::path dat = fs::path(file).replace_extension(".dat");
        std::ifstream in(dat, std::ios::binary);
        in.seekg(offset);
        f.data.resize(std::size_t(length));
        if (length <= 0 || !in.read(reinterpret_cast<char*>(f.data.data()), length)) {
            why = "frame of " + std::to_string(length) + " bytes at " + std::to_string(offset) +
                  " in " + dat.string();
            return std::nullopt;
        }
        return f;
    }

private:
    std::array<fs::path, 10> dirs_;
    std::int64_t current_dir_ = 1;
    std::int64_t total_ = 0;
    std::array<std::int64_t, 10> dir_count_{};
};

// ---- The station -----------------------------------------------------------------------------

// Configuration 1: window 1 (chip 1) records every frame of a lasting alarm as JPEG: sensor
// input 1 alarms while open, and the board's inputs are open from power-up.
bool StoreRecordingConfiguration(const fs::path& program) {
    FourWindowsSetUp setUp;
    setUp.Window = [](int i, ChanelWindow& w) {
        if (i != 0) {
            return;
        }
        w.Detection.PointCount = 0;
        w.UseInput = 1;
        w.AlarmInputNumber = 1;
        w.AlarmInputState = 1;
        w.WriteOnAlarm = 1;
        w.WriteJpeg = 1;
        w.WriteInterval = 0;
    };
    return SaveFourWindows(program, setUp);
}

// The archive settings: cyclic, directories 1 and 2 below the program folder with their
// minimum free shares.
bool StoreArchiveSettings(const fs::path& program, int min_free_1, int min_free_2) {
    BaseState base;
    SetProgramDir(base, program.string());
    SettingsState settings;
    LoadBufIni(base, settings);
    settings.CyclicWrite = true;
    settings.BufDirs = {};
    settings.BufDirs[0] = (program / "arc1").string();
    settings.BufDirs[1] = (program / "arc2").string();
    settings.BufMinFree[0] = min_free_1;
    settings.BufMinFree[1] = min_free_2;
    return SaveBufIni(base, settings);
}

struct ReadBack {
    std::int64_t total = 0;
    std::vector<std::string> problems;
    std::map<std::string, int> per_file;
};

ReadBack ReadWholeArchive(const fs::path& program) {
    std::array<fs::path, 10> dirs;
    dirs[0] = program / "arc1";
    dirs[1] = program / "arc2";
    ReadBack out;
    const LayoutReader reader(program, dirs);
    out.total = reader.Total();
    double last = 0;
    for (std::int64_t p = 0; p < reader.Total(); ++p) {
        std::string why;
        const auto f = reader.Read(p, why);
        if (!f) {
            out.problems.push_back("position " + std::to_string(p) + ": " + why);
            continue;
        }
        ++out.per_file[fs::path(f->file).lexically_relative(program).string()];
        if (f->time < last) {
            out.problems.push_back("position " + std::to_string(p) + " older than the one before");
        }
        last = f->time;
        QImage picture;
        if (!picture.loadFromData(f->data.data(), int(f->data.size()), "JPG") || picture.isNull()) {
            out.problems.push_back("position " + std::to_string(p) + " does not decode");
        }
    }
    return out;
}

std::string Describe(const ReadBack& r) {
    std::string s = "total " + std::to_string(r.total) + ";";
    for (const auto& [file, n] : r.per_file) {
        s += " " + file + ": " + std::to_string(n);
    }
    for (std::size_t i = 0; i < r.problems.size() && i < 10; ++i) {
        s += "\n" + r.problems[i];
    }
    if (r.problems.size() > 10) {
        s += "\n... " + std::to_string(r.problems.size()) + " in all";
    }
    return s;
}

TEST(ArchiveProcess, AWrappedCyclicArchiveReadsByTheLayoutsRule) {
    const tolm_test::TempDir temp("tolm-archive-run");
    const std::vector<int> ports = nettest::FreePorts(1);
    ASSERT_EQ(ports.size(), 1u);
    const nettest::Station a = nettest::Prepare(temp / "a", "", ports[0], {});
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(StoreRecordingConfiguration(a.program));
    ASSERT_TRUE(StoreArchiveSettings(a.program, 50, 10));
    // Directory 1 may take about 300,000 bytes (a few seconds of frames) before the disk is
    // half full; directory 2 takes what is left down to 10 % free, more than a run records.
    const std::uint64_t used = platform::small_disk_bytes_below(a.program);
    const std::uint64_t disk = (used + 2'300'000) * 100 / 49;
    const std::vector<std::string> env{"TOLM_DISK_BYTES=" + std::to_string(disk),
                                       "TOLM_DISK_FOLDER=" + a.program.string()};

    const auto run = [&](const char* name) {
        test::StationProcess station(a.program, a.root, temp / name, 15000, env);
        ASSERT_TRUE(station.started());
        ASSERT_EQ(station.wait(90s), 0) << ReadText(temp / name);
    };
    run("run1.txt");
    // Directory 1 wrapped: its one group was rotated, writing goes on there from group 1,
    // and the archive's current directory is directory 2.
    const fs::path arc1 = a.program / "arc1";
    ASSERT_TRUE(fs::exists(arc1 / "c1.in2")) << ReadText(temp / "run1.txt");
    EXPECT_FALSE(fs::exists(arc1 / "c1.in1"));
    EXPECT_EQ(Int64At(Bytes(a.program / "cbufer.ind"), 0), 2);
    ReadBack first = ReadWholeArchive(a.program);
    std::printf("run 1: %s\n", Describe(first).c_str());
    EXPECT_TRUE(first.problems.empty()) << Describe(first);
    EXPECT_GT(first.per_file["arc1/c1.in2"], 0) << Describe(first);
    EXPECT_GT(first.per_file["arc2/c1.in1"], 0) << Describe(first);

    // Directory 2 full as well: writing goes round both directories over their older
    // generations, each wrapping in turn; both always hold frames.
    ASSERT_TRUE(StoreArchiveSettings(a.program, 50, 50));
    run("run2.txt");
    ReadBack second = ReadWholeArchive(a.program);
    std::printf("run 2: %s\n", Describe(second).c_str());
    EXPECT_TRUE(second.problems.empty()) << Describe(second);
    EXPECT_GT(second.per_file["arc1/c1.in1"] + second.per_file["arc1/c1.in2"], 0)
        << Describe(second);
    EXPECT_GT(second.per_file["arc2/c1.in1"] + second.per_file["arc2/c1.in2"], 0)
        << Describe(second);
}

} // namespace
} // namespace station
