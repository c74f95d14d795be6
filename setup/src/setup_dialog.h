// The installer's dialog: template 102 of the program, run by the dialog manager. Its
// procedure hands the controls' events to SetupDialogModel and shows the model's state in the
// controls.
#pragma once

#include "setup_dialog_model.h"

#include <windows.h>

namespace setup {

inline constexpr int kSetupDialog = 102;
inline constexpr int kSetupIcon = 128;

// The template's controls.
inline constexpr int kStatusLine = 1001;
inline constexpr int kInstallButton = 1000;
inline constexpr int kRemoveButton = 1004;
inline constexpr int kExitButton = IDCANCEL;
inline constexpr int kFirstSlotList = 1005;
inline constexpr int kDeviceCountList = 1006;
inline constexpr int kRemoveDevicesBox = 1007;

// Runs the dialog of `instance` (null: the program) over `model` until it closes; returns
// what DialogBoxParamA returned (IDCANCEL, or -1 when the template is missing).
INT_PTR RunSetupDialog(HINSTANCE instance, SetupDialogModel& model);

// The dialog procedure; the parameter of WM_INITDIALOG is the model.
INT_PTR CALLBACK SetupDialogProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);

} // namespace setup
