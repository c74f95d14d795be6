// The save-file dialog and the printer dialog over the user-interface sink. The records
// PrintDlgA hands out (DEVNAMES, DEVMODEA) are GlobalAlloc memory, as the system's are.
#include "platform/ui_sink.h"
#include "win32/commdlg.h"
#include "win32/memory.h"
#include "win32/printing.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// CommDlgExtendedError reads this value. Each dialog call resets it to 0 first, so a cancelled
// dialog reports 0.
thread_local DWORD last_error = 0;

BOOL fail(DWORD error) {
    last_error = error;
    return FALSE;
}

// The description and pattern pairs of a filter string (each ended by a zero, the list by
// another zero).
std::vector<std::pair<std::string, std::string>> filter_pairs(LPCSTR filter) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (filter == nullptr) {
        return pairs;
    }
    // For example, "Text\0*.txt\0\0" gives one pair, ("Text", "*.txt"). A description with an
    // empty pattern is still kept as a pair, and then parsing stops.
    while (*filter != '\0') {
        std::string description = filter;
        filter += description.size() + 1;
        std::string pattern = filter;
        const bool last = pattern.empty(); // a description without a pattern ends the list
        filter += pattern.size() + (last ? 0 : 1);
        pairs.emplace_back(std::move(description), std::move(pattern));
        if (last) {
            break;
        }
    }
    return pairs;
}

// This is the index just past the last backslash or slash, or 0 when there is none. It equals the
// name's size when the name ends in a separator.
std::size_t file_part_start(const std::string& name) {
    const std::size_t slash = name.find_last_of("\\/");
    return slash == std::string::npos ? 0 : slash + 1;
}

// The printer the records name; nothing without records.
std::optional<platform::PrinterSettings> printer_of(HGLOBAL dev_names, HGLOBAL dev_mode) {
    if (dev_names == nullptr) {
        return std::nullopt;
    }
    platform::PrinterSettings printer;
    const auto* names = static_cast<const char*>(GlobalLock(dev_names));
    if (names == nullptr) {
        return std::nullopt;
    }
    DEVNAMES header;
    std::memcpy(&header, names, sizeof header);
    const SIZE_T size = GlobalSize(dev_names);
    // Each offset is checked against the block's size, and strnlen stops at the block's end. A
    // string without a terminator therefore ends at the block's end.
    if (header.wDeviceOffset < size) {
        printer.name.assign(names + header.wDeviceOffset,
                            strnlen(names + header.wDeviceOffset, size - header.wDeviceOffset));
    }
    if (header.wOutputOffset < size) {
        printer.output.assign(names + header.wOutputOffset,
                              strnlen(names + header.wOutputOffset, size - header.wOutputOffset));
    }
    GlobalUnlock(dev_names);
    // The mode record is read only when the block holds a whole DEVMODEA. Otherwise `landscape`
    // keeps its default-constructed value.
    if (dev_mode != nullptr && GlobalSize(dev_mode) >= sizeof(DEVMODEA)) {
        const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(dev_mode));
        if (mode != nullptr) {
            printer.landscape =
                (mode->dmFields & DM_ORIENTATION) != 0 && mode->dmOrientation == DMORIENT_LANDSCAPE;
            GlobalUnlock(dev_mode);
        }
    }
    return printer;
}

// The layout is the DEVNAMES header, then "winspool" with its zero, then the printer name and a
// zero, then the output and a zero. The offsets are WORDs, so a block above 0xFFFF bytes cannot be
// described. With name "P1" and output "": device is header + 9, output is device + 3, and size is
// output + 1.
HGLOBAL dev_names_of(const platform::PrinterSettings& printer, bool is_default) {
    static constexpr char driver[] = "winspool";
    const std::size_t header = sizeof(DEVNAMES);
    const std::size_t device = header + sizeof driver;
    const std::size_t output = device + printer.name.size() + 1;
    const std::size_t size = output + printer.output.size() + 1;
    if (size > 0xFFFF) {
        return nullptr;
    }
    // GMEM_ZEROINIT supplies the terminating zeros, because the name copies below leave them out.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* p = static_cast<char*>(h != nullptr ? GlobalLock(h) : nullptr);
    if (p == nullptr) {
        if (h != nullptr) {
            GlobalFree(h);
        }
        return nullptr;
    }
    const DEVNAMES names{WORD(header), WORD(device), WORD(output),
                         WORD(is_default ? DN_DEFAULTPRN : 0)};
    std::memcpy(p, &names, sizeof names);
    std::memcpy(p + header, driver, sizeof driver);
    std::memcpy(p + device, printer.name.data(), printer.name.size());
    std::memcpy(p + output, printer.output.data(), printer.output.size());
    GlobalUnlock(h);
    return h;
}

HGLOBAL dev_mode_of(const platform::PrinterSettings& printer) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    auto* mode = static_cast<DEVMODEA*>(h != nullptr ? GlobalLock(h) : nullptr);
    if (mode == nullptr) {
        if (h != nullptr) {
            GlobalFree(h);
        }
        return nullptr;
    }
    // The name is cut to 31 bytes. The zeroed block keeps the last byte as its terminator.
    std::memcpy(mode->dmDeviceName, printer.name.data(),
                std::min<std::size_t>(printer.name.size(), CCHDEVICENAME - 1));
    mode->dmSpecVersion = DM_SPECVERSION;
    mode->dmSize = sizeof(DEVMODEA);
    mode->dmFields = DM_ORIENTATION;
    mode->dmOrientation = printer.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    GlobalUnlock(h);
    return h;
}

} // namespace

extern "C" {

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn) {
    last_error = 0;
    if (ofn == nullptr || ofn->lStructSize < sizeof(OPENFILENAMEA)) {
        return fail(CDERR_STRUCTSIZE);
    }
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        return fail(CDERR_INITIALIZATION);
    }
    platform::SaveFileRequest request;
    request.owner = ofn->hwndOwner;
    request.title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : "";
    request.filters = filter_pairs(ofn->lpstrFilter);
    // nFilterIndex counts from 1, while the request counts from 0. An index of 0 selects the first
    // filter.
    request.filter_index = ofn->nFilterIndex > 0 ? int(ofn->nFilterIndex) - 1 : 0;
    request.default_ext = ofn->lpstrDefExt != nullptr ? ofn->lpstrDefExt : "";
    request.initial_dir = ofn->lpstrInitialDir != nullptr ? ofn->lpstrInitialDir : "";
    request.file_name.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    request.overwrite_prompt = (ofn->Flags & OFN_OVERWRITEPROMPT) != 0;
    request.hide_read_only = (ofn->Flags & OFN_HIDEREADONLY) != 0;
    request.resizable = (ofn->Flags & OFN_ENABLESIZING) != 0;

    std::optional<std::string> answer = platform::ui_sink()->save_file_name(request);
    // A cancel or an empty answer returns FALSE with the last error left at 0.
    if (!answer || answer->empty()) {
        return FALSE;
    }
    std::string name = std::move(*answer);
    std::size_t file = file_part_start(name);
    if (file == name.size()) {
        return fail(FNERR_INVALIDFILENAME);
    }
    // The default extension is added only when the file part has no dot. Dots in folder names are
    // ignored because the search starts at `file`. For example, "C:\out\report" with "pdf" becomes
    // "C:\out\report.pdf".
    if (!request.default_ext.empty() && name.find('.', file) == std::string::npos) {
        name += '.' + request.default_ext;
    }
    // On overflow, the first two bytes of the caller's buffer receive the size needed, including
    // the terminator and capped at 0xFFFF. This happens only when the buffer can hold a WORD.
    if (name.size() + 1 > ofn->nMaxFile || name.size() > 0xFFFF) {
        if (ofn->nMaxFile >= 2) {
            const WORD needed = WORD(std::min<std::size_t>(name.size() + 1, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
        }
        return fail(FNERR_BUFFERTOOSMALL);
    }
    std::memcpy(ofn->lpstrFile, name.c_str(), name.size() + 1);
    const std::size_t dot = name.find_last_of('.');
    ofn->nFileOffset = WORD(file);
    // For "C:\out\report.pdf", nFileOffset is 7 and nFileExtension is 14, just past the dot. It is
    // 0 when the file part has no dot.
    ofn->nFileExtension = WORD(dot != std::string::npos && dot >= file ? dot + 1 : 0);
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
        const std::string title = name.substr(file);
        // The file title is cut to fit its buffer and is always zero-terminated.
        const std::size_t n = std::min<std::size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return TRUE;
}

BOOL WINAPI PrintDlgA(LPPRINTDLGA pd) {
    last_error = 0;
    if (pd == nullptr || pd->lStructSize < sizeof(PRINTDLGA)) {
        return fail(CDERR_STRUCTSIZE);
    }
    platform::UiSink& sink = *platform::ui_sink();
    std::optional<platform::PrinterSettings> chosen;
    bool is_default = false;
    // PD_RETURNDEFAULT answers the default printer without showing a dialog. It requires the
    // caller to pass no records.
    if ((pd->Flags & PD_RETURNDEFAULT) != 0) {
        if (pd->hDevMode != nullptr || pd->hDevNames != nullptr) {
            return fail(PDERR_RETDEFFAILURE);
        }
        chosen = sink.default_printer();
        if (!chosen) {
            return fail(PDERR_NODEFAULTPRN);
        }
        is_default = true;
    } else {
        // The dialog starts from the printer in the caller's records, or from the default printer.
        // A cancel in printer_setup returns FALSE with the last error left at 0.
        std::optional<platform::PrinterSettings> current = printer_of(pd->hDevNames, pd->hDevMode);
        if (!current) {
            current = sink.default_printer();
        }
        if (!current) {
            return fail(PDERR_NODEFAULTPRN);
        }
        chosen = sink.printer_setup(pd->hwndOwner, *current);
        if (!chosen) {
            return FALSE;
        }
        const std::optional<platform::PrinterSettings> fallback = sink.default_printer();
        // DN_DEFAULTPRN is set only when the chosen printer has the same name as the sink's
        // default printer.
        is_default = fallback && fallback->name == chosen->name;
    }
    // Both new records are built before the caller's records are freed. If an allocation fails,
    // the caller's handles therefore stay valid and unchanged.
    HGLOBAL names = dev_names_of(*chosen, is_default);
    HGLOBAL mode = dev_mode_of(*chosen);
    if (names == nullptr || mode == nullptr) {
        if (names != nullptr) {
            GlobalFree(names);
        }
        if (mode != nullptr) {
            GlobalFree(mode);
        }
        return fail(CDERR_MEMALLOCFAILURE);
    }
    // The old records are freed and replaced. The caller owns the new handles and frees them with
    // GlobalFree.
    if (pd->hDevNames != nullptr) {
        GlobalFree(pd->hDevNames);
    }
    if (pd->hDevMode != nullptr) {
        GlobalFree(pd->hDevMode);
    }
    pd->hDevNames = names;
    pd->hDevMode = mode;
    pd->hDC = nullptr;
    // The context gets the chosen orientation through DM_ORIENTATION. hDC stays null when
    // CreateDCA finds no printer by that name.
    if ((pd->Flags & (PD_RETURNDC | PD_RETURNIC)) != 0) {
        DEVMODEA init{};
        init.dmSize = sizeof init;
        init.dmFields = DM_ORIENTATION;
        init.dmOrientation = chosen->landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        pd->hDC = CreateDCA("winspool", chosen->name.c_str(), chosen->output.c_str(), &init);
    }
    return TRUE;
}

// This answers the error of the last dialog call made on this thread.
DWORD WINAPI CommDlgExtendedError(void) {
    return last_error;
}
}
