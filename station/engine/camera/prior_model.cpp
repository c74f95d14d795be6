/*
 * Runs the camera names and priorities dialog over the live CamPriority and CamNames tables, both
 * indexed by camera 1..kCameraCount with index 0 unused. Rows are priorities: CameraAt searches
 * for the camera holding a priority, RowOf reads a camera's priority, and a move swaps the
 * priorities of the selected camera and the target row's holder. FormShow takes the undo copies
 * that CancelBtnClick restores, so it must run first. Each name edit, OK and Cancel re-captions
 * the used windows.
 */
#include "prior_model.h"

#include "live/chanel_window.h"

namespace station {
namespace {

std::size_t at(int n) {
    return static_cast<std::size_t>(n);
}

bool valid(int n) {
    return n >= 1 && n <= kCameraCount;
}

} // namespace

// A linear search. With duplicate priorities the lowest camera number wins, and 0 means no camera
// holds the row.
int PriorModel::CameraAt(int row) const {
    if (!valid(row)) {
        return 0;
    }
    for (int c = 1; c <= kCameraCount; ++c) {
        if (tables_.CamPriority[at(c)] == row) {
            return c;
        }
    }
    return 0;
}

int PriorModel::RowOf(int camera) const {
    if (!valid(camera)) {
        return 0;
    }
    const int p = tables_.CamPriority[at(camera)];
    return valid(p) ? p : 0;
}

const std::string& PriorModel::Name(int camera) const {
    static const std::string none;
    return valid(camera) ? tables_.CamNames[at(camera)] : none;
}

void PriorModel::FormShow() {
    const int first = CameraAt(1);
    // Camera 1 is selected when no camera holds priority 1.
    selected_ = first != 0 ? first : 1;
    undo_priority_ = tables_.CamPriority;
    undo_names_ = tables_.CamNames;
}

bool PriorModel::SelectRow(int row) {
    const int camera = CameraAt(row);
    if (camera == 0) {
        return false;
    }
    selected_ = camera;
    return true;
}

std::string PriorModel::EditText() const {
    return Name(selected_);
}

void PriorModel::SetEditText(const std::string& text) {
    tables_.CamNames[at(selected_)] = text;
    Recaption();
}

// For example, camera 4 in row 3 moving up targets row 2. If camera 7 holds row 2, camera 7 takes
// 3 and camera 4 takes 2. From row 1 the target 0 is invalid and nothing moves, and with no holder
// only the selected camera moves.
void PriorModel::move_to(int target) {
    const int q = RowOf(selected_);
    if (q == 0 || !valid(target) || target == q) {
        return;
    }
    // The holder of the target, when there is one, takes the selected camera's place.
    if (const int other = CameraAt(target); other != 0) {
        tables_.CamPriority[at(other)] = q;
    }
    tables_.CamPriority[at(selected_)] = target;
}

void PriorModel::PriorUpClick() {
    move_to(RowOf(selected_) - 1);
}

void PriorModel::PriorDownClick() {
    move_to(RowOf(selected_) + 1);
}

// The edits are already in the live tables, so OK only re-captions.
void PriorModel::OKBtnClick() {
    Recaption();
}

void PriorModel::CancelBtnClick() {
    tables_.CamPriority = undo_priority_;
    tables_.CamNames = undo_names_;
    Recaption();
}

void PriorModel::Recaption() {
    // Unused slots and windows without a painter are skipped.
    for (int s = 1; s <= kSlotCount; ++s) {
        ChanelWindow* w = slots_.Used(s);
        if (w == nullptr) {
            continue;
        }
        if (ChanelPainter* p = w->Painter()) {
            p->RefreshCaption();
        }
    }
}

} // namespace station
