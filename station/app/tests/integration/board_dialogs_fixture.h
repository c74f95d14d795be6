// What the board dialogs' tests on the virtual board share: a named child of a dialog, and a
// menu item of the station's main form triggered.
#pragma once

#include "station_rig.h"
#include "ui/main/main_form.h"

#include <QAction>
#include <QWidget>
#include <gtest/gtest.h>

namespace station::board_dialogs_test {

// The child of `root` named `name`; a failure when there is none.
template <class W> W* Find(QWidget* root, const char* name) {
    W* w = root->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Triggers the main form's menu item `item`, as the operator's click does.
inline void Trigger(rig::StationRig& rig, const char* item) {
    rig.Program().Form().MenuItem(item)->trigger();
}

} // namespace station::board_dialogs_test
