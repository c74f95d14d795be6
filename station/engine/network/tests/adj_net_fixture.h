// The network settings dialog's tests: the links' fixture with the language file, a program
// folder of its own, links 1 and 3, and the beeps and message boxes recorded.
#pragma once

#include "network_fixture.h"

#include "base/program_dir.h"
#include "temp_dir.h"

#include <platform/ui_recorder.h>

#include <filesystem>
#include <memory>

namespace network_test {

class AdjNetTest : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        ASSERT_TRUE(base_.LangList.LoadFromFile(std::filesystem::path(TOLM_BIN_DIR) / "tolm.lng"));
        SetProgramDir(base_, folder_.path().string());
        links.Create(1);
        links.Create(3);
    }

    std::size_t Beeps() const {
        std::size_t n = 0;
        for (const auto& call : ui_->calls()) {
            n += call.kind == platform::UiRecorder::Kind::MessageBeep;
        }
        return n;
    }

    tolm_test::TempDir folder_{"tolm-adjnet"};
    std::shared_ptr<platform::UiRecorder> ui_ = std::make_shared<platform::UiRecorder>();
    platform::ScopedUiSink sink_{ui_};
};

} // namespace network_test
