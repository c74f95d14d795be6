/*
 * Models dialog controls as in-memory windows. ControlWindow is built from a resource control
 * record, keeps its text in the single-byte code page, and answers the messages that send()
 * receives. Text and check messages are handled in send() itself; for list and combo boxes every
 * other message goes to list_message(), which maps each LB_/CB_ pair onto one Op so both kinds
 * share one implementation over items_ and selection_. Scroll bars keep a position clamped to
 * their range, and the exported SetScrollPos family reaches them only through the handle of a
 * registered scroll-bar control.
 */
#include "dialog_controls.h"

#include "platform/cp1251.h"
#include "win32/dialog_box.h"

#include <algorithm>
#include <cstring>

namespace platform::dialogs {
namespace {

constexpr DWORD kSorted = 0x0002u;   // LBS_SORT
constexpr DWORD kTabStops = 0x0080u; // LBS_USETABSTOPS
constexpr DWORD kReadOnly = 0x0800u; // ES_READONLY

// The list operations; list boxes and combo boxes name them with different numbers.
enum class Op {
    add,
    insert,
    remove,
    reset,
    set_sel,
    get_sel,
    get_text,
    text_len,
    count,
    get_data,
    set_data,
    find_exact,
    tab_stops,
    // Any message that is not a list operation; list_message answers it with 0.
    none
};

// Folds each LB_ message and its CB_ twin into one Op; LB_SETTABSTOPS has no combo twin here, and
// list_message rejects tab_stops for combo boxes.
Op list_op(UINT msg) {
    switch (msg) {
    case LB_ADDSTRING:
    case CB_ADDSTRING:
        return Op::add;
    case LB_INSERTSTRING:
    case CB_INSERTSTRING:
        return Op::insert;
    case LB_DELETESTRING:
    case CB_DELETESTRING:
        return Op::remove;
    case LB_RESETCONTENT:
    case CB_RESETCONTENT:
        return Op::reset;
    case LB_SETCURSEL:
    case CB_SETCURSEL:
        return Op::set_sel;
    case LB_GETCURSEL:
    case CB_GETCURSEL:
        return Op::get_sel;
    case LB_GETTEXT:
    case CB_GETLBTEXT:
        return Op::get_text;
    case LB_GETTEXTLEN:
    case CB_GETLBTEXTLEN:
        return Op::text_len;
    case LB_GETCOUNT:
    case CB_GETCOUNT:
        return Op::count;
    case LB_GETITEMDATA:
    case CB_GETITEMDATA:
        return Op::get_data;
    case LB_SETITEMDATA:
    case CB_SETITEMDATA:
        return Op::set_data;
    case LB_FINDSTRINGEXACT:
    case CB_FINDSTRINGEXACT:
        return Op::find_exact;
    case LB_SETTABSTOPS:
        return Op::tab_stops;
    default:
        return Op::none;
    }
}

// Case-insensitive order of the ANSI code page, as sorted lists use it.
int compare_text(const std::string& a, const std::string& b) {
    // Both strings are compared as UTF-16 so the fold below can treat the Cyrillic range as
    // letters; the order is that of the folded UTF-16 code units, not of the raw bytes.
    const std::u16string ua = cp1251::to_utf16(a), ub = cp1251::to_utf16(b);
    auto fold = [](char16_t c) -> char16_t {
        if (c >= u'a' && c <= u'z') {
            return char16_t(c - 32);
        }
        // Lower-case Cyrillic U+0430..U+044F maps down by 0x20 to U+0410..U+042F; characters
        // outside both ranges compare unfolded.
        if (c >= 0x0430 && c <= 0x044F) { // Cyrillic lower case
            return char16_t(c - 0x20);
        }
        return c;
    };
    for (std::size_t i = 0; i < ua.size() && i < ub.size(); ++i) {
        if (fold(ua[i]) != fold(ub[i])) {
            return fold(ua[i]) < fold(ub[i]) ? -1 : 1;
        }
    }
    // When one string is a prefix of the other, the shorter sorts first: "ab" against "ABC" folds
    // to equal for two characters, then 2 < 3 gives -1.
    return ua.size() == ub.size() ? 0 : ua.size() < ub.size() ? -1 : 1;
}

// A null text pointer reads as an empty string, so WM_SETTEXT with null clears the text and
// LB_ADDSTRING with null adds an empty item.
const char* text_of(LPARAM lparam) {
    const auto* text = reinterpret_cast<const char*>(lparam);
    return text ? text : "";
}

} // namespace

// Copies the resource control's id, kind, style and geometry; the text is converted from UTF-16 to
// the code page.
ControlWindow::ControlWindow(const resources::DialogControl& from)
    : id_(int(from.id)), kind_(Kind(from.kind)), style_(from.style), x_(from.x), y_(from.y),
      width_(from.width), height_(from.height), text_(cp1251::from_utf16(from.text)) {
    // List boxes, combo boxes and scroll bars start with no text, whatever their template holds.
    if (kind_ == Kind::list_box || kind_ == Kind::combo_box || kind_ == Kind::scroll_bar) {
        text_.clear();
    }
}

bool ControlWindow::enabled() const {
    return IsWindowEnabled(hwnd_) != FALSE;
}

bool ControlWindow::visible() const {
    return IsWindowVisible(hwnd_) != FALSE;
}

bool ControlWindow::is_button() const {
    return kind_ == Kind::push_button || kind_ == Kind::default_button ||
           kind_ == Kind::check_box || kind_ == Kind::radio_button;
}

// Any index outside -1..count-1 clears the selection and reports failure; -1 itself also clears it
// but counts as success.
bool ControlWindow::set_selection(int index) {
    if (index < -1 || index >= int(items_.size())) {
        selection_ = -1;
        return false;
    }
    selection_ = index;
    return true;
}

int ControlWindow::set_scroll_pos(int pos) {
    const int previous = pos_;
    // The upper bound is max(min_, max_), so an inverted range such as 10..5 pins the position to
    // 10 instead of giving clamp a low bound above its high one. The previous position is
    // returned.
    pos_ = std::clamp(pos, min_, std::max(min_, max_));
    return previous;
}

void ControlWindow::set_scroll_range(int min, int max) {
    min_ = min;
    max_ = max;
    // Re-clamps the current position into the new range: with position 80 and a new range 0..50,
    // the position becomes 50.
    set_scroll_pos(pos_);
}

int ControlWindow::insert(int index, const char* text) {
    Item item{text, 0};
    // An index below 0 or past the end appends.
    if (index < 0 || index > int(items_.size())) {
        index = int(items_.size());
    }
    if (index > int(items_.size())) {
        return LB_ERR;
    }
    items_.insert(items_.begin() + index, std::move(item));
    // A selection at or after the insertion point moves down one so it keeps naming the same item:
    // selection 2 with an insert at 1 becomes 3.
    if (selection_ >= index) {
        ++selection_;
    }
    return index;
}

LRESULT ControlWindow::send(UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_SETTEXT:
        text_ = text_of(lparam);
        if (kind_ == Kind::static_text) {
            // A static control paints its new text at once, even in a thread busy with work.
            dialog_host()->paint_now(hwnd_);
        }
        return TRUE;
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<char*>(lparam);
        if (out == nullptr || wparam == 0) {
            return 0;
        }
        // Copies at most wparam-1 bytes and always terminates: text "Hello" with wparam 4 copies
        // "Hel" and returns 3.
        const std::size_t n = std::min(text_.size(), std::size_t(wparam - 1));
        std::memcpy(out, text_.data(), n);
        out[n] = '\0';
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(text_.size());
    case BM_GETCHECK:
        // Only button kinds report checked; other kinds answer BST_UNCHECKED whatever checked_
        // holds.
        return is_button() && checked_ ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Push buttons ignore BM_SETCHECK; any wparam other than BST_CHECKED unchecks.
        if (kind_ == Kind::check_box || kind_ == Kind::radio_button) {
            checked_ = wparam == BST_CHECKED;
        }
        return 0;
    default:
        // Every remaining message goes to list_message for controls where is_list() holds and is
        // answered with 0 for the rest.
        return is_list() ? list_message(msg, wparam, lparam) : 0;
    }
}

LRESULT ControlWindow::list_message(UINT msg, WPARAM wparam, LPARAM lparam) {
    const Op op = list_op(msg);
    const bool combo = kind_ == Kind::combo_box;
    if (op == Op::none || (combo && op == Op::tab_stops)) {
        return 0;
    }
    // wparam is read as a signed pointer-sized value, so -1 stays -1 instead of becoming a huge
    // unsigned index.
    const int index = int(static_cast<INT_PTR>(wparam));
    const bool valid = index >= 0 && index < int(items_.size());
    switch (op) {
    case Op::add: {
        const char* text = text_of(lparam);
        int at = int(items_.size());
        // Sorted list boxes insert after every item that compares equal or lower, so equal strings
        // keep their adding order: items "a","c" plus "b" stops at index 1. Combo boxes always
        // append here, whatever their style.
        if (!combo && (style_ & kSorted)) {
            at = 0;
            while (at < int(items_.size()) && compare_text(items_[at].text, text) <= 0) {
                ++at;
            }
        }
        return insert(at, text);
    }
    case Op::insert:
        return insert(index, text_of(lparam));
    case Op::remove:
        if (!valid) {
            return LB_ERR;
        }
        items_.erase(items_.begin() + index);
        // Removing the selected item leaves no selection; removing one above it shifts the
        // selection up one. The new count is returned.
        if (selection_ == index) {
            selection_ = -1;
        } else if (selection_ > index) {
            --selection_;
        }
        return LRESULT(items_.size());
    case Op::reset:
        items_.clear();
        selection_ = -1;
        return combo ? CB_OKAY : LB_OKAY;
    case Op::set_sel:
        return set_selection(index) ? index : LB_ERR;
    case Op::get_sel:
        return selection_;
    case Op::get_text: {
        auto* out = reinterpret_cast<char*>(lparam);
        if (!valid || out == nullptr) {
            return LB_ERR;
        }
        // Copies the item text with its terminator into the caller's buffer and returns the length
        // without it.
        std::memcpy(out, items_[index].text.c_str(), items_[index].text.size() + 1);
        return LRESULT(items_[index].text.size());
    }
    case Op::text_len:
        return valid ? LRESULT(items_[index].text.size()) : LB_ERR;
    case Op::count:
        return LRESULT(items_.size());
    case Op::get_data:
        return valid ? items_[index].data : LB_ERR;
    case Op::set_data:
        if (!valid) {
            return LB_ERR;
        }
        items_[index].data = lparam;
        return LB_OKAY;
    case Op::find_exact: {
        const std::string text = text_of(lparam);
        const int n = int(items_.size());
        // The search starts after wparam when it names an item and wraps round, so that item is
        // checked last; an invalid index such as -1 starts at 0. With 3 items and wparam 1 the
        // order is 2, 0, 1; with no items the loop is skipped and LB_ERR returned.
        const int start = valid ? index + 1 : 0;
        for (int k = 0; k < n; ++k) {
            const int at = (start + k) % n;
            if (compare_text(items_[at].text, text) == 0) {
                return at;
            }
        }
        return LB_ERR;
    }
    case Op::tab_stops: {
        // Tab stops are kept only for list boxes created with kTabStops.
        if (!(style_ & kTabStops)) {
            return FALSE;
        }
        const auto* stops = reinterpret_cast<const int*>(lparam);
        if (wparam > 0 && stops == nullptr) {
            return FALSE;
        }
        // At most 256 stops are copied; wparam 0 clears the stops, even with a null array.
        tab_stops_.assign(stops, stops + (wparam > 256 ? 256 : wparam));
        return TRUE;
    }
    case Op::none:
        break;
    }
    return 0;
}

} // namespace platform::dialogs

namespace {

// Only SB_CTL on a handle registered as a scroll-bar control resolves; window scroll bars and
// other handles give null, so the exported calls below return 0 or FALSE for them.
platform::dialogs::ControlWindow* scroll_bar(HWND hwnd, int bar) {
    if (bar != SB_CTL) {
        return nullptr;
    }
    auto* control =
        dynamic_cast<platform::dialogs::ControlWindow*>(platform::lookup_window(hwnd).get());
    return control && control->kind() == platform::DialogControl::Kind::scroll_bar ? control
                                                                                   : nullptr;
}

} // namespace

extern "C" {

// Returns the previous position; the new one is clamped into the range.
int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL) {
    auto* bar = scroll_bar(hWnd, nBar);
    return bar ? bar->set_scroll_pos(nPos) : 0;
}

int WINAPI GetScrollPos(HWND hWnd, int nBar) {
    auto* bar = scroll_bar(hWnd, nBar);
    return bar ? bar->scroll_pos() : 0;
}

BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL) {
    auto* bar = scroll_bar(hWnd, nBar);
    if (bar == nullptr) {
        return FALSE;
    }
    bar->set_scroll_range(nMinPos, nMaxPos);
    return TRUE;
}

// Both out pointers are required; if either is null nothing is written and FALSE is returned.
BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos) {
    auto* bar = scroll_bar(hWnd, nBar);
    if (bar == nullptr || lpMinPos == nullptr || lpMaxPos == nullptr) {
        return FALSE;
    }
    *lpMinPos = bar->scroll_min();
    *lpMaxPos = bar->scroll_max();
    return TRUE;
}
}
