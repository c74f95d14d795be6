// What the driver's dialogs share: running a template, the session's end, the standard and format
// lists, captions, the 525-line test.
#include "device_requests.h"
#include "driver_dialogs.h"

#include "windows.h"

#include <cstdio>

namespace tarvovfw {

SourceDialogState& source_dialog_state() {
    // Created on first use and shared by every dialog in the process.
    static SourceDialogState state;
    return state;
}

INT_PTR run_driver_dialog(int id, HWND owner, DLGPROC proc, LPARAM param) {
    // The template is loaded from this copy's own module, so each loaded copy uses its own
    // resources.
    return DialogBoxParamA(copy().module, MAKEINTRESOURCEA(id), owner, proc, param);
}

INT_PTR closing_message(HWND dlg, UINT msg, WPARAM wparam) {
    if (msg == WM_ENDSESSION) {
        // A true wparam means the session is really ending. A false one only marks the message as
        // handled.
        if (wparam) {
            EndDialog(dlg, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

bool is_525_line(int standard) {
    if (standard == 0) {
        // Automatic standard: bit 0x10 of the decoder status clear means 525 lines.
        return (get_decoder_status() & 0x10) == 0;
    }
    return standard == 1 || standard == 2 || standard == 4;
}

void set_caption(HWND dlg, int number) {
    char format[128] = {};
    GetWindowTextA(dlg, format, sizeof format);
    std::string text = format;
    // Only the first "%d" is replaced. A caption without one is set back unchanged, cut to the
    // 128-byte buffer.
    const auto at = text.find("%d");
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(number));
    }
    SetWindowTextA(dlg, text.c_str());
}

void fill_named(HWND dlg, int id, std::span<const Named> list, int key, int fallback) {
    SendDlgItemMessageA(dlg, id, CB_RESETCONTENT, 0, 0);
    int chosen = fallback;
    for (const Named& n : list) {
        const LRESULT at =
            SendDlgItemMessageA(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.text));
        SendDlgItemMessageA(dlg, id, CB_SETITEMDATA, static_cast<WPARAM>(at), n.key);
        // If keys repeat, the last matching entry wins. `chosen` is a combo index, not a key.
        if (n.key == key) {
            chosen = static_cast<int>(at);
        }
    }
    SendDlgItemMessageA(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

int selected_key(HWND dlg, int id, int fallback) {
    const LRESULT at = SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) {
        return fallback;
    }
    return static_cast<int>(
        SendDlgItemMessageA(dlg, id, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

std::string named_text(std::span<const Named> list, int key) {
    for (const Named& n : list) {
        if (n.key == key) {
            return n.text;
        }
    }
    // For example, key 7 with kFormats gives "7".
    return std::to_string(key);
}

} // namespace tarvovfw
