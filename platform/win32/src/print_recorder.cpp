// The recorder's print target: each job goes into the shared print log, each page is painted
// into an image of the page's size (pictures stretched nearest-neighbour, cut to the page);
// texts are recorded, not drawn.
#include "platform/ui_recorder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

// Pixels are 4 bytes each in B, G, R, X order, row after row. The result packs them as 0xRRGGBB,
// so bytes 10, 20, 30 give 0x1E140A. A point off the page answers 0, the same as black.
std::uint32_t PrintedPage::rgb(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    const std::uint8_t* p =
        bgrx.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// In landscape the page's size, resolutions and offset are swapped, so a 2480 by 3508 page is
// recorded as 3508 by 2480.
RecordingPrintTarget::RecordingPrintTarget(std::shared_ptr<PrintLog> log, PrinterSettings printer,
                                           PrintPage page)
    : log_(std::move(log)), printer_(std::move(printer)), page_(page) {
    if (printer_.landscape) {
        std::swap(page_.width, page_.height);
        std::swap(page_.dpi_x, page_.dpi_y);
        std::swap(page_.offset.x, page_.offset.y);
    }
}

// A target has at most one job at a time. job_ is an index into the log's jobs, which stays valid
// when other targets append theirs.
bool RecordingPrintTarget::begin_job(std::string_view document) {
    std::lock_guard lock(log_->mutex_);
    if (job_) {
        return false;
    }
    PrintJob job;
    job.printer = printer_;
    job.document = document;
    log_->jobs_.push_back(std::move(job));
    job_ = log_->jobs_.size() - 1;
    in_page_ = false;
    return true;
}

// A new page starts white, with every byte 255 and then each X byte set to 0. It fails with no
// job, inside a page, or when the index no longer names a job.
bool RecordingPrintTarget::begin_page() {
    std::lock_guard lock(log_->mutex_);
    if (!job_ || in_page_ || *job_ >= log_->jobs_.size()) {
        return false;
    }
    PrintedPage page;
    page.width = page_.width;
    page.height = page_.height;
    page.bgrx.assign(std::size_t(page.width) * std::size_t(page.height) * 4, 255);
    for (std::size_t i = 3; i < page.bgrx.size(); i += 4) {
        page.bgrx[i] = 0;
    }
    log_->jobs_[*job_].pages.push_back(std::move(page));
    in_page_ = true;
    return true;
}

// The result tells whether a page was open. The page's pixels and records stay in the log either
// way.
bool RecordingPrintTarget::end_page() {
    std::lock_guard lock(log_->mutex_);
    const bool was = in_page_;
    in_page_ = false;
    return was;
}

// Ending marks the job ended and frees the target for another. abort_job marks it aborted instead
// and cannot fail.
bool RecordingPrintTarget::end_job() {
    std::lock_guard lock(log_->mutex_);
    if (!job_ || *job_ >= log_->jobs_.size()) {
        return false;
    }
    log_->jobs_[*job_].ended = true;
    job_.reset();
    in_page_ = false;
    return true;
}

void RecordingPrintTarget::abort_job() {
    std::lock_guard lock(log_->mutex_);
    if (job_ && *job_ < log_->jobs_.size()) {
        log_->jobs_[*job_].aborted = true;
    }
    job_.reset();
    in_page_ = false;
}

// The caller holds the log's mutex. The pointer is into a vector and holds only while the lock is
// kept, since a later push_back may move the pages.
PrintedPage* RecordingPrintTarget::current_page() {
    if (!job_ || !in_page_ || *job_ >= log_->jobs_.size() || log_->jobs_[*job_].pages.empty()) {
        return nullptr;
    }
    return &log_->jobs_[*job_].pages.back();
}

void RecordingPrintTarget::draw_picture(const RECT& dest, const PrintPicture& picture) {
    std::lock_guard lock(log_->mutex_);
    PrintedPage* page = current_page();
    if (page == nullptr) {
        return;
    }
    // The picture is recorded even when the checks below leave nothing to paint.
    page->pictures.push_back(
        PrintedPage::Picture{dest, picture.width, picture.height, picture.source_bits});
    const std::int64_t dw = std::int64_t(dest.right) - dest.left;
    const std::int64_t dh = std::int64_t(dest.bottom) - dest.top;
    if (dw <= 0 || dh <= 0 || picture.width <= 0 || picture.height <= 0) {
        return;
    }
    // Only the part of dest inside the page is painted. A dest partly off the page still maps its
    // visible pixels to the right source pixels.
    const LONG top = std::max<LONG>(dest.top, 0);
    const LONG bottom = std::min<LONG>(dest.bottom, page->height);
    const LONG left = std::max<LONG>(dest.left, 0);
    const LONG right = std::min<LONG>(dest.right, page->width);
    for (LONG y = top; y < bottom; ++y) {
        // Nearest neighbour: a picture of 2 rows in a dest 4 rows high maps offsets 0, 1, 2, 3 to
        // source rows 0, 0, 1, 1. Since y stays within dest, sy stays below picture.height.
        const std::int64_t sy = (std::int64_t(y) - dest.top) * picture.height / dh;
        const std::uint8_t* src =
            picture.bgrx.data() + std::size_t(sy) * std::size_t(picture.width) * 4;
        std::uint8_t* out = page->bgrx.data() + std::size_t(y) * std::size_t(page->width) * 4;
        for (LONG x = left; x < right; ++x) {
            const std::int64_t sx = (std::int64_t(x) - dest.left) * picture.width / dw;
            std::memcpy(out + std::size_t(x) * 4, src + std::size_t(sx) * 4, 4);
        }
    }
}

// Only position and string are kept; the page's pixels do not change.
void RecordingPrintTarget::draw_text(int x, int y, std::string_view text) {
    std::lock_guard lock(log_->mutex_);
    if (PrintedPage* page = current_page(); page != nullptr) {
        page->texts.push_back(PrintedPage::Text{x, y, std::string(text)});
    }
}

} // namespace platform
