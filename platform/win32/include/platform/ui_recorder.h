// A UiSink for tests: records every message box and beep, and answers boxes with scripted
// buttons (then with each box's default button once the script is used up). Save-file and
// printer set-up dialogs take scripted answers too (cancelled once the script is used up).
// Printers are added by the test; their print targets record each job and paint every page
// into an image (keep the pages small: 4 bytes a pixel).
#pragma once

#include "platform/ui_sink.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One page printed on a recorder's printer.
struct PrintedPage {
    struct Picture {
        RECT dest{};
        int width = 0;
        int height = 0;
        int source_bits = 0;
    };
    struct Text {
        int x = 0;
        int y = 0;
        std::string text; // CP1251
    };
    int width = 0;
    int height = 0;
    // The page image: rows top first, blue, green, red, 0 per pixel; white where nothing was
    // drawn.
    std::vector<std::uint8_t> bgrx;
    std::vector<Picture> pictures;
    std::vector<Text> texts;

    // Blue, green, red of a pixel as 0xRRGGBB.
    std::uint32_t rgb(int x, int y) const;
};

// One print job on a recorder's printer.
struct PrintJob {
    PrinterSettings printer;
    std::string document;
    std::vector<PrintedPage> pages;
    bool ended = false;   // EndDoc finished it
    bool aborted = false; // AbortDoc, or its context was freed with the job open
};

// What the recorder's printers print, shared by their targets.
class PrintLog {
public:
    std::vector<PrintJob> jobs() const {
        std::lock_guard lock(mutex_);
        return jobs_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        jobs_.clear();
    }

private:
    friend class RecordingPrintTarget;
    mutable std::mutex mutex_;
    std::vector<PrintJob> jobs_;
};

// A print target that records into a PrintLog. `page` is the portrait page; a landscape
// printer swaps its sides, resolutions and offsets.
class RecordingPrintTarget : public PrintTarget {
public:
    RecordingPrintTarget(std::shared_ptr<PrintLog> log, PrinterSettings printer, PrintPage page);
    PrintPage page() const override { return page_; }
    bool begin_job(std::string_view document) override;
    bool begin_page() override;
    bool end_page() override;
    bool end_job() override;
    void abort_job() override;
    void draw_picture(const RECT& dest, const PrintPicture& picture) override;
    void draw_text(int x, int y, std::string_view text) override;

private:
    PrintedPage* current_page();

    std::shared_ptr<PrintLog> log_;
    PrinterSettings printer_;
    PrintPage page_;
    std::optional<std::size_t> job_; // index in the log while a job is open
    bool in_page_ = false;
};

class UiRecorder : public UiSink {
public:
    enum class Kind { MessageBox, MessageBeep, Beep };
    struct Call {
        Kind kind = Kind::MessageBox;
        HWND owner = nullptr;
        std::string text;    // CP1251, message boxes only
        std::string caption; // CP1251, message boxes only
        UINT type = 0;       // box type or MessageBeep type
        DWORD frequency = 0; // Beep only
        DWORD duration = 0;  // Beep only
        int answer = 0;      // the button the box answered
    };

    // Queues the answer of the next message box.
    void answer(int button) {
        std::lock_guard lock(mutex_);
        answers_.push_back(button);
    }
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<Call> boxes() const { return of_kind(Kind::MessageBox); }
    std::vector<Call> beeps() const { return of_kind(Kind::Beep); }
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
        answers_.clear();
    }

    // Queues the answer of the next save-file dialog (nothing: cancelled).
    void answer_save(std::optional<std::string> name) {
        std::lock_guard lock(mutex_);
        save_answers_.push_back(std::move(name));
    }
    std::vector<SaveFileRequest> save_requests() const {
        std::lock_guard lock(mutex_);
        return save_requests_;
    }
    // Adds a printer with its portrait page; the first one added is the default printer.
    void add_printer(const std::string& name, const PrintPage& portrait) {
        std::lock_guard lock(mutex_);
        printers_.push_back(Printer{name, portrait});
    }
    // Queues the answer of the next printer set-up dialog (nothing: cancelled).
    void answer_printer_setup(std::optional<PrinterSettings> printer) {
        std::lock_guard lock(mutex_);
        setup_answers_.push_back(std::move(printer));
    }
    // The printers each set-up dialog was opened on.
    std::vector<PrinterSettings> printer_setups() const {
        std::lock_guard lock(mutex_);
        return setups_;
    }
    std::vector<PrintJob> print_jobs() const { return print_log_->jobs(); }

    std::optional<std::string> save_file_name(const SaveFileRequest& request) override {
        std::lock_guard lock(mutex_);
        save_requests_.push_back(request);
        if (save_answers_.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = std::move(save_answers_.front());
        save_answers_.pop_front();
        return answer;
    }
    std::optional<PrinterSettings> default_printer() override {
        std::lock_guard lock(mutex_);
        if (printers_.empty()) {
            return std::nullopt;
        }
        return PrinterSettings{printers_.front().name, false};
    }
    std::optional<PrinterSettings> printer_setup(HWND, const PrinterSettings& current) override {
        std::lock_guard lock(mutex_);
        setups_.push_back(current);
        if (setup_answers_.empty()) {
            return std::nullopt;
        }
        std::optional<PrinterSettings> answer = std::move(setup_answers_.front());
        setup_answers_.pop_front();
        return answer;
    }
    std::unique_ptr<PrintTarget> open_printer(const PrinterSettings& printer) override {
        std::lock_guard lock(mutex_);
        for (const Printer& p : printers_) {
            if (p.name == printer.name) {
                return std::make_unique<RecordingPrintTarget>(print_log_, printer, p.portrait);
            }
        }
        return nullptr;
    }

    int message_box(HWND owner, std::string_view text, std::string_view caption,
                    UINT type) override {
        std::lock_guard lock(mutex_);
        Call c;
        c.kind = Kind::MessageBox;
        c.owner = owner;
        c.text = text;
        c.caption = caption;
        c.type = type;
        if (answers_.empty()) {
            c.answer = default_button(type);
        } else {
            c.answer = answers_.front();
            answers_.pop_front();
        }
        calls_.push_back(c);
        return c.answer;
    }
    void message_beep(UINT type) override {
        std::lock_guard lock(mutex_);
        Call c;
        c.kind = Kind::MessageBeep;
        c.type = type;
        calls_.push_back(c);
    }
    void beep(DWORD frequency, DWORD duration_ms) override {
        std::lock_guard lock(mutex_);
        Call c;
        c.kind = Kind::Beep;
        c.frequency = frequency;
        c.duration = duration_ms;
        calls_.push_back(c);
    }

private:
    std::vector<Call> of_kind(Kind kind) const {
        std::lock_guard lock(mutex_);
        std::vector<Call> out;
        for (const Call& c : calls_) {
            if (c.kind == kind) {
                out.push_back(c);
            }
        }
        return out;
    }

    struct Printer {
        std::string name;
        PrintPage portrait;
    };

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::deque<int> answers_;
    std::deque<std::optional<std::string>> save_answers_;
    std::vector<SaveFileRequest> save_requests_;
    std::vector<Printer> printers_;
    std::deque<std::optional<PrinterSettings>> setup_answers_;
    std::vector<PrinterSettings> setups_;
    std::shared_ptr<PrintLog> print_log_ = std::make_shared<PrintLog>();
};

} // namespace platform
