/*
 * Sizes and fills the small disk that the station's archive runs on. DiskBytes picks a capacity
 * from the bytes already used and the cycle count, DiskEnvironment passes it to the station, and
 * DiskFiller takes up all but `room` bytes with a sparse file, then removes it. LostFrames
 * compares two archive readings taken around the fill.
 */
#include "soak_disk.h"

#include "platform/small_disk.h"

#include <fstream>

namespace soak {

namespace fs = std::filesystem;

std::uint64_t FolderBytes(const fs::path& folder) {
    return platform::small_disk_bytes_below(folder);
}

std::uint64_t DiskBytes(std::uint64_t used, int cycles) {
    // A cycle stores about 35 MB (mostly the sensor alarm's BMP frames); the rule wants more
    // than 2,000,000 bytes plus 10 % of the disk free, 12 % leaves a margin.
    constexpr std::uint64_t kCycleBytes = 64u << 20;
    // The sum is divided by 0.88 so 12 % of the disk stays free; used 0 and 1 cycle give
    // (2,000,000 + 67,108,864) × 100 / 88 = 78,532,800 bytes.
    return (used + 2'000'000 + kCycleBytes * std::uint64_t(cycles)) * 100 / 88;
}

std::vector<std::string> DiskEnvironment(const fs::path& program, std::uint64_t bytes) {
    return {"TOLM_DISK_BYTES=" + std::to_string(bytes), "TOLM_DISK_FOLDER=" + program.string()};
}

DiskFiller::DiskFiller(const fs::path& folder, std::uint64_t capacity)
    : file_(folder / "disk-filler.bin"), capacity_(capacity) {}

DiskFiller::~DiskFiller() {
    std::error_code ec;
    fs::remove(file_, ec);
}

bool DiskFiller::Fill(std::uint64_t room) {
    const std::uint64_t used = FolderBytes(file_.parent_path());
    // Returns false without touching the file when the disk already has `room` or fewer bytes
    // left.
    if (used + room >= capacity_) {
        return false;
    }
    std::ofstream(file_, std::ios::binary).close();
    std::error_code ec;
    // Capacity 100, used 30, room 10 gives a 60-byte file; the recount afterwards confirms exactly
    // `room` remains.
    fs::resize_file(file_, capacity_ - used - room, ec);
    return !ec && FolderBytes(file_.parent_path()) + room == capacity_;
}

bool DiskFiller::Free() {
    std::error_code ec;
    // remove returns false when no file was there.
    return fs::remove(file_, ec) && !ec;
}

std::string LostFrames(const std::vector<Stored>& before, const std::vector<Stored>& after) {
    std::size_t lost = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const archive::FrameRecord& b = before[i].record;
        const bool kept = i < after.size() && after[i].record.time == b.time &&
                          after[i].record.camera == b.camera &&
                          after[i].record.offset == b.offset &&
                          after[i].record.length == b.length && after[i].decoded;
        // `first` is set only at the first lost frame; with frames 2 and 4 of 5 missing the result
        // is "2 of 5 lost, the first at position 2".
        first = kept || lost > 0 ? first : i;
        lost += kept ? 0 : 1;
    }
    return lost == 0 ? std::string()
                     : std::to_string(lost) + " of " + std::to_string(before.size()) +
                           " lost, the first at position " + std::to_string(first);
}

} // namespace soak
