// The camera fixture set to record every alarm frame into the station's archive, for the disk
// write mode's model and form tests: frames recorded by the camera window's writer, and the
// archive's index and data files counted.
#pragma once

#include "camera_fixture.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace camera_test {

class DiskWriteFixture : public CameraFixture {
protected:
    DiskWriteFixture() {
        window.WriteOnAlarm = 1;
        window.WriteJpeg = 0;
        window.WriteInterval = 0;
    }

    // Alarm frames recorded by the camera window's writer into the station's archive.
    void Record(int frames) {
        Detect();
        for (int i = 0; i < frames; ++i) {
            clock.advance(40);
            actions.Save_To_Disk(window, header, pixels, 0);
        }
    }
    // The archive's index and data files below the program folder.
    std::int64_t ArchiveFiles() const {
        std::int64_t n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(program.path())) {
            const std::string ext = e.path().extension().string();
            n += ext == ".ind" || ext == ".in0" || ext == ".in1" || ext == ".in2" || ext == ".dat";
        }
        return n;
    }
};

} // namespace camera_test
