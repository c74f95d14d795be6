// The installer program: one modal dialog; the program ends when it closes.
#include "setup_dialog.h"

#include <win32/winmain.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    setup::SetupDialogModel model;
    setup::RunSetupDialog(instance, model);
    return 0;
}
