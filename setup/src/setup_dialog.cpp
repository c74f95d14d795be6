/*
 * Runs the setup dialog as a modal dialog tied to one SetupDialogModel, which is kept in a
 * file-scope pointer between messages. RunSetupDialog records the module and passes the model
 * through DialogBoxParamA. On WM_INITDIALOG the procedure stores the model, hooks on_changed so
 * that each model change redraws every control through show, and sets the icon. WM_COMMAND then
 * routes control ids to the model's handlers, and WM_DESTROY unhooks everything again.
 */
#include "setup_dialog.h"

#include <string>
#include <vector>

namespace setup {
namespace {

// The dialog runs once per program: its model and the module holding its icon.
SetupDialogModel* shown = nullptr;
HINSTANCE icon_module = nullptr;
HICON icon = nullptr;

// Fills a drop-down list with `items` unless it holds them already, and selects `selection`.
void fill(HWND dlg, int id, const std::vector<std::string>& items, int selection) {
    // The list is rebuilt only when its count or any item differs, so a redraw with unchanged
    // items leaves it alone.
    bool same = SendDlgItemMessageA(dlg, id, CB_GETCOUNT, 0, 0) == LRESULT(items.size());
    for (std::size_t k = 0; same && k < items.size(); ++k) {
        char text[16] = {};
        // Checking the length first keeps CB_GETLBTEXT inside the 16-byte buffer; an item of 16
        // characters or more counts as different, so such a list is rebuilt on every redraw.
        same = SendDlgItemMessageA(dlg, id, CB_GETLBTEXTLEN, k, 0) < LRESULT(sizeof text) &&
               SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(text)) !=
                   CB_ERR &&
               items[k] == text;
    }
    if (!same) {
        SendDlgItemMessageA(dlg, id, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : items) {
            SendDlgItemMessageA(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        }
    }
    SendDlgItemMessageA(dlg, id, CB_SETCURSEL, WPARAM(selection), 0);
}

void enable(HWND dlg, int id, bool enabled) {
    EnableWindow(GetDlgItem(dlg, id), enabled ? TRUE : FALSE);
}

// Shows the model's state in the controls.
void show(HWND dlg, const SetupDialogModel& model) {
    SetDlgItemTextA(dlg, kStatusLine, model.status().c_str());
    fill(dlg, kFirstSlotList, model.first_slot_items(), model.first_slot_selection());
    fill(dlg, kDeviceCountList, model.device_count_items(), model.device_count_selection());
    enable(dlg, kRemoveDevicesBox, model.remove_devices_enabled());
    CheckDlgButton(dlg, kRemoveDevicesBox,
                   model.remove_devices_ticked() ? BST_CHECKED : BST_UNCHECKED);
    enable(dlg, kInstallButton, model.button_enabled(Button::Install));
    enable(dlg, kRemoveButton, model.button_enabled(Button::Remove));
    enable(dlg, kExitButton, model.button_enabled(Button::Exit));
}

int selection(HWND dlg, int id) {
    return int(SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0));
}

INT_PTR command(HWND dlg, int id, int code) {
    switch (id) {
    case kInstallButton:
        shown->OnInstall();
        return TRUE;
    case kRemoveButton:
        shown->OnRemove();
        return TRUE;
    case kDeviceCountList:
        if (code == CBN_SELCHANGE) {
            shown->OnDeviceCountChange(selection(dlg, id));
        }
        return TRUE;
    case kFirstSlotList:
        if (code == CBN_SELCHANGE) {
            shown->OnFirstIndexChange(selection(dlg, id));
        }
        return TRUE;
    case kRemoveDevicesBox:
        shown->set_remove_devices(IsDlgButtonChecked(dlg, id) == BST_CHECKED);
        return TRUE;
    case IDCANCEL: // the Exit button, Esc and the window's close button
        shown->OnClose();
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR RunSetupDialog(HINSTANCE instance, SetupDialogModel& model) {
    // The module must be set before DialogBoxParamA, because WM_INITDIALOG loads the icon from it.
    icon_module = instance;
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(kSetupDialog), nullptr, SetupDialogProc,
                           reinterpret_cast<LPARAM>(&model));
}

INT_PTR CALLBACK SetupDialogProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_INITDIALOG:
        shown = reinterpret_cast<SetupDialogModel*>(lparam);
        shown->set_window(dlg);
        // After this, every on_changed call from the model redraws all the controls; WM_DESTROY
        // clears it again so it never refers to a closed window.
        shown->on_changed = [dlg] { show(dlg, *shown); };
        icon = LoadIconA(icon_module, MAKEINTRESOURCEA(kSetupIcon));
        SendMessageA(dlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageA(dlg, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        show(dlg, *shown);
        shown->OnInitDialog();
        // FALSE: the focus stays where it is (the start-up stopped on a system of the wrong
        // line).
        return shown->focus_allowed() ? TRUE : FALSE;
    case WM_COMMAND:
        // Commands arriving before WM_INITDIALOG or after WM_DESTROY, when no model is stored, are
        // left unhandled.
        return shown != nullptr ? command(dlg, LOWORD(wparam), HIWORD(wparam)) : FALSE;
    case WM_QUERYDRAGICON:
        // The same icon loaded at start-up is returned for the minimised drag image.
        return reinterpret_cast<INT_PTR>(icon);
    case WM_DESTROY:
        if (shown != nullptr) {
            shown->on_changed = nullptr;
            shown->set_window(nullptr);
            shown = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace setup
