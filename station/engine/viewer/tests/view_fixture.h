// The recording viewer over an archive written with the station's own writer in a temporary
// program folder: frames that carry their number (in the picture and in the zone's x), the
// filter tables, the play interval, camera names, and what the viewer asked of the station
// (tones, notices, the cleared archive).
#pragma once

#include "archive_fixture.h"
#include "viewer/view_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace viewer_test {

using namespace station;

class ViewTest : public archive::test::ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        std::string text;
        for (int n = 0; n < 300; ++n) {
            text += "L" + std::to_string(n) + "\n";
        }
        lang.SetText(text);
        RequestFiltr.fill(true);
        AlarmFiltr.fill(true);
        SystemFiltr.fill(true);
        for (int c = 1; c <= kCameraCount; ++c) {
            CamNames[std::size_t(c)] = "Cam" + std::to_string(c);
        }
        model = std::make_unique<ViewModel>(Host());
        ctx.viewer = &model->Positions;
        model->Panel2Resize(400, 300);
    }

    virtual std::function<RemStation*(int)> Links() { return nullptr; }

    ViewHost Host() {
        return ViewHost{
            lang,
            [this] { return ctx; },
            RequestFiltr,
            AlarmFiltr,
            SystemFiltr,
            PlayInterval,
            CamNames,
            Links(),
            [this](std::uint32_t f, std::uint32_t ms) {
                tones.push_back({f, ms});
            },
            [this](int n) { return n == 3 && right3; },
            [this](const std::string& h, const std::string& m) { notices.push_back(h + "/" + m); },
            [this](const std::string& h, const std::string& m, std::function<void()> work) {
                notices.push_back(h + "/" + m);
                noticeWork.push_back(std::move(work));
            },
            [this] { notices.push_back("freed"); },
            [this] { ++afterClear; },
            [this] { ++adjPlayFreed; }};
    }

    // Frame `id` recorded with these fields (camera 1..16 or any, this station or another).
    void put(int id, int camera, bool alarm, bool manual = false, int station = 0) {
        pixels[id] = archive::test::id_pixels(id, width, height);
        sizes[id] = {width, height};
        archive::ArchFrame f = frame(id);
        f.camera = camera;
        f.alarm = alarm;
        f.manual = manual;
        f.station = station;
        f.zone_size = 200;
        ASSERT_EQ(archive::ArchWriteFrame(ctx, f), archive::kWritten);
    }

    // The frame number the viewer stands on (the record's zone x).
    int shownId() const { return model->Record.zone_x; }

    // Runs the timers as the form does, the shortest interval first, until none of the play,
    // step and search timers runs; the number of ticks (at most `limit`).
    int run(int limit = 1000) {
        const ViewTimer order[] = {ViewTimer::Play1Timer, ViewTimer::PlayRew1Timer,
                                   ViewTimer::PlayTimer, ViewTimer::PlayRewTimer,
                                   ViewTimer::SearchTimer};
        for (int n = 0; n < limit; ++n) {
            bool ticked = false;
            for (ViewTimer t : order) {
                if (model->TimerOn(t)) {
                    model->Tick(t);
                    ticked = true;
                    break;
                }
            }
            if (!ticked) {
                return n;
            }
        }
        return limit;
    }

    bool idle() const {
        for (int t = 0; t < kViewTimerCount; ++t) {
            if (model->TimerOn(static_cast<ViewTimer>(t))) {
                return false;
            }
        }
        return !model->Controls.Playing;
    }

    LanguageList lang;
    std::array<bool, kCameraCount> RequestFiltr{};
    std::array<bool, kCameraCount> AlarmFiltr{};
    std::array<bool, kRemoteStationCount + 1> SystemFiltr{};
    std::int32_t PlayInterval = 40;
    std::array<std::string, kCameraCount + 1> CamNames{};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tones;
    std::vector<std::string> notices;
    // Work shown under a notice, run by `painted` (the notice on the screen).
    std::vector<std::function<void()>> noticeWork;
    void painted() {
        for (const auto& w : std::exchange(noticeWork, {})) {
            w();
        }
    }
    bool right3 = true;
    int afterClear = 0;
    int adjPlayFreed = 0;
    std::unique_ptr<ViewModel> model;
};

} // namespace viewer_test
