// The playback settings dialog `TAdjPlayForm`: the scroll bar `Interval` (1..1000 ms, its
// number in `Label14`) and `ScrollBar1` (JPEG quality 1..100, its number in `Label2`). The
// behaviour is the engine's AdjPlayModel; this form forwards the scroll bars. A modeless
// dialog that stays on top, without OK or Cancel; the close box frees it. Hiding the viewer
// frees it through the dialog registry (no changes line then).
#pragma once

#include "archive/adj_play_model.h"
#include "ui/common/settings_dialog.h"

#include <QDialog>

#include <functional>

class QLabel;
class QScrollBar;

namespace station {

class TAdjPlayForm : public SettingsForm {
public:
    // `play_interval` and `jpeg_quality` are the shared settings; `set_play_timers` sets the
    // interval of the viewer's two play timers (may be empty).
    TAdjPlayForm(const BaseState& base, std::int32_t& play_interval, std::int32_t& jpeg_quality,
                 std::function<void(std::int32_t)> set_play_timers, QWidget* parent = nullptr);
    ~TAdjPlayForm() override;

    AdjPlayModel& Model() { return model_; }
    QScrollBar* Interval() const { return interval_; }
    QLabel* Label14() const { return label14_; }
    QScrollBar* ScrollBar1() const { return scroll_bar1_; }
    QLabel* Label2() const { return label2_; }

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent* e) override;
    void FormDestroy() override { model_.FormDestroy(); }

private:
    AdjPlayModel model_;
    QScrollBar* interval_ = nullptr;
    QLabel* label14_ = nullptr;
    QScrollBar* scroll_bar1_ = nullptr;
    QLabel* label2_ = nullptr;
};

// AdjPlayMenuClick: opens the dialog unless it is open (then nothing); the new dialog or null.
TAdjPlayForm* OpenAdjPlayForm(DialogRegistry& registry, const BaseState& base,
                              std::int32_t& play_interval, std::int32_t& jpeg_quality,
                              std::function<void(std::int32_t)> set_play_timers,
                              QWidget* parent = nullptr);

} // namespace station
