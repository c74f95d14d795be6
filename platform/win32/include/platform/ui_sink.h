// The one way operator-facing calls leave the platform: message boxes, beeps, the save-file
// dialog, the printer dialogs and print jobs. The program installs its window-system
// implementation; tests install UiRecorder (platform/ui_recorder.h). Without one, the default
// sink writes each call to stderr, answers the default button, cancels the file and printer
// dialogs and knows no printer.
#pragma once

#include "platform/print_target.h"
#include "win32/types.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// What GetSaveFileNameA asks of the operator. Texts are CP1251.
struct SaveFileRequest {
    HWND owner = nullptr;
    std::string title; // empty: the window system's own
    // Pairs of description and patterns ("*.bmp", several separated by ';').
    std::vector<std::pair<std::string, std::string>> filters;
    int filter_index = 0;    // 0-based
    std::string default_ext; // without the dot; empty: none
    std::string initial_dir; // empty: the window system's choice
    std::string file_name;   // the initial name
    bool overwrite_prompt = false;
    bool hide_read_only = false;
    bool resizable = false;
};

class UiSink {
public:
    virtual ~UiSink() = default;
    // Texts are CP1251. Returns the button (IDOK, IDYES, ...) the operator pressed.
    virtual int message_box(HWND owner, std::string_view text, std::string_view caption,
                            UINT type) = 0;
    // MessageBeep: `type` as given (an MB_ICON value, MB_OK or 0xFFFFFFFF).
    virtual void message_beep(UINT type) = 0;
    // Beep: starts the tone; the caller waits out the duration.
    virtual void beep(DWORD frequency, DWORD duration_ms) = 0;

    // The save-file dialog: the full name chosen (CP1251), or nothing when cancelled.
    virtual std::optional<std::string> save_file_name(const SaveFileRequest&) {
        return std::nullopt;
    }
    // The system's default printer; nothing when there is no printer.
    virtual std::optional<PrinterSettings> default_printer() { return std::nullopt; }
    // The printer set-up dialog opened on `current`: the printer chosen, or nothing when
    // cancelled.
    virtual std::optional<PrinterSettings> printer_setup(HWND /*owner*/,
                                                         const PrinterSettings& /*current*/) {
        return std::nullopt;
    }
    // A print target of the printer; null when the window system has no such printer.
    virtual std::unique_ptr<PrintTarget> open_printer(const PrinterSettings&) { return nullptr; }
};

// Installs `sink` for the whole process (null restores the default) and returns the previous
// one (null when it was the default).
std::shared_ptr<UiSink> set_ui_sink(std::shared_ptr<UiSink> sink);
// The sink in force (the default one when none is installed).
std::shared_ptr<UiSink> ui_sink();

// The button a box of `type` answers with its default button (MB_DEFBUTTONn; the first button
// when n is beyond the buttons of the type).
int default_button(UINT type);

// Installs a sink for a scope and restores the previous one on exit.
class ScopedUiSink {
public:
    explicit ScopedUiSink(std::shared_ptr<UiSink> sink) : previous_(set_ui_sink(std::move(sink))) {}
    ~ScopedUiSink() { set_ui_sink(std::move(previous_)); }
    ScopedUiSink(const ScopedUiSink&) = delete;
    ScopedUiSink& operator=(const ScopedUiSink&) = delete;

private:
    std::shared_ptr<UiSink> previous_;
};

} // namespace platform
