// The camera names and priorities dialog (TPriorForm) without widgets: the sixteen cameras
// listed by priority (row r holds the camera of priority r), a selected camera that moves up
// and down by swapping priorities, and names edited in place. Edits act on the live tables at
// once and re-caption the camera windows; Cancel puts both tables back.
//
// The priority table is meant to be a permutation of 1..16; a camera is never looked up by a
// priority no camera holds, nor is a priority outside 1..16 moved.
#pragma once

#include "live/chanel_slots.h"
#include "live/live_ports.h"

#include <array>
#include <string>

namespace station {

namespace prior_lines {
inline constexpr int kTitle = 30;
inline constexpr int kNumber = 55;
inline constexpr int kName = 56;
inline constexpr int kUpHint = 60;
inline constexpr int kDownHint = 61;
} // namespace prior_lines

class PriorModel {
public:
    PriorModel(LiveTables& tables, ChanelSlots& slots) : tables_(tables), slots_(slots) {}

    // The camera (1..16) whose priority is `row` (1..16), or 0 when none holds it.
    int CameraAt(int row) const;
    // The row of a camera: its priority when 1..16, else 0 (not listed).
    int RowOf(int camera) const;
    int Selected() const { return selected_; }
    const std::string& Name(int camera) const;

    // The undo copy; the camera of priority 1 selected.
    void FormShow();
    // The camera shown in row r (r >= 1) becomes the selected one; false for a row no camera
    // holds (the selection stays).
    bool SelectRow(int row);
    // The selected camera's name (DG1GetEditText / DG1SetEditText), then every window
    // re-captioned.
    std::string EditText() const;
    void SetEditText(const std::string& text);
    void PriorUpClick();
    void PriorDownClick();
    void OKBtnClick();
    void CancelBtnClick();

    // Every camera window's caption from its camera (local) or its station (remote).
    void Recaption();

private:
    void move_to(int target);

    LiveTables& tables_;
    ChanelSlots& slots_;
    int selected_ = 1;
    std::array<std::int32_t, kCameraCount + 1> undo_priority_{};
    std::array<std::string, kCameraCount + 1> undo_names_{};
};

} // namespace station
