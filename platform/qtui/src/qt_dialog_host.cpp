/*
 * Shows a program's dialog, described by a Dialog and driven by its dialog procedure, as a modal
 * QDialog on the GUI thread. HostedDialog builds one Qt widget for each template control it can
 * show, placed and sized from dialog units of the template's font. Every operator action goes
 * through act() to the Dialog (click, type, select, scroll). After each action, and every 50 ms,
 * refresh() copies the Dialog's state back into the widgets, while refreshing_ keeps the widgets'
 * own signals from being fed back. Open dialogs are kept by HWND in hosted(), through which
 * paint_now() and widget_of() reach them.
 */
#include "platform/qt_dialog_host.h"

#include "platform/cp1251.h"
#include "platform/icons.h"

#include "win32/dialog_box.h"
#include "win32/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <map>
#include <vector>

namespace platform {
namespace {

using Kind = DialogControl::Kind;

// Template texts are CP1251 bytes; they reach Qt as UTF-8.
QString text_of(const std::string& cp1251) {
    return QString::fromStdString(cp1251::to_utf8(cp1251));
}

// A static text's "&x" underlines x (no buddy here, so only the mark goes); "&&" is one "&".
QString label_text(const std::string& cp1251) {
    const QString text = text_of(cp1251);
    QString out;
    // An '&' is dropped and the next character kept, so "&Save" becomes "Save" and "A&&B" becomes
    // "A&B"; an '&' at the very end stays, having nothing to mark.
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k] == '&' && k + 1 < text.size()) {
            ++k;
        }
        out += text[k];
    }
    return out;
}

// The inverse of text_of, for text the operator typed.
std::string cp1251_of(const QString& text) {
    return cp1251::from_utf8(text.toStdString());
}

// Dialog units of a font: a quarter of its average character width, an eighth of its height.
struct DialogUnits {
    // Used when the font gives no usable metrics: an average width of 6 pixels (6 / 4 = 1.5) and a
    // height of 13 pixels (13 / 8 = 1.625).
    double x = 1.5, y = 1.625;
    int average = 6; // the average character width in pixels

    explicit DialogUnits(const QFont& font) {
        const QFontMetrics m(font);
        // The advance of the 52 letters divided by 26 is twice the average width; adding 1 and
        // halving rounds it, e.g. 364 pixels gives 364 / 26 = 14, then (14 + 1) / 2 = 7, so x =
        // 1.75.
        const int width =
            (m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) /
            2;
        if (width > 0 && m.height() > 0) {
            average = width;
            x = average / 4.0;
            y = m.height() / 8.0;
        }
    }
    // Rounded to the nearest pixel: with x = 1.75, 10 units across are 17.5, so 18 pixels.
    int across(int units) const { return static_cast<int>(std::lround(units * x)); }
    int down(int units) const { return static_cast<int>(std::lround(units * y)); }
};

// List entries with tab characters drawn in columns at the list's tab stops (dialog units;
// none: every 32 units; one: every that many).
class TabStopDelegate : public QStyledItemDelegate {
public:
    // Holds a reference to the template control, which must outlive the list; its tab stops are
    // read anew at each paint.
    TabStopDelegate(const DialogControl& list, DialogUnits units, QObject* parent)
        : QStyledItemDelegate(parent), list_(list), units_(units) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The style draws the row with its text removed (background, selection, focus); the text
        // is then drawn part by part on top.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QString text = plain.text;
        plain.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.state & QStyle::State_Selected
                            ? option.palette.color(QPalette::HighlightedText)
                            : option.palette.color(QPalette::Text));
        const QFontMetricsF m(painter->font());
        // Parts start 2 pixels inside the item and x counts from there. Each part after a tab
        // starts at the next stop beyond the end of the previous part, so a part too long for its
        // column pushes the following ones to a later stop.
        const double left = option.rect.left() + 2;
        double x = 0;
        const QStringList parts = text.split('\t');
        for (int k = 0; k < parts.size(); ++k) {
            if (k > 0) {
                x = next_stop(x);
            }
            painter->drawText(
                QRect(left + x, option.rect.top(), option.rect.width(), option.rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter, parts[k]);
            x += m.horizontalAdvance(parts[k]);
        }
        painter->restore();
    }

private:
    // With two or more stops, the first stop beyond x. Past the last of them, or with zero or one
    // stop, a regular grid: one stop gives its spacing, otherwise 32 units. At x = 1.5 the grid is
    // 48 pixels, and x = 50 goes to (floor(50 / 48) + 1) * 48 = 96. The spacing is at least 1
    // pixel.
    double next_stop(double x) const {
        const std::vector<int> stops = list_.tab_stops();
        if (stops.size() > 1) {
            for (int s : stops) {
                if (units_.across(s) > x) {
                    return units_.across(s);
                }
            }
        }
        const int every = std::max(1, units_.across(stops.size() == 1 ? stops[0] : 32));
        return (std::floor(x / every) + 1) * every;
    }

    const DialogControl& list_;
    DialogUnits units_;
};

class HostedDialog;
// Every HostedDialog alive, by its dialog's HWND; the constructor adds it and the destructor
// removes it. The map is allocated once and never freed.
std::map<HWND, HostedDialog*>& hosted() {
    static auto* open = new std::map<HWND, HostedDialog*>;
    return *open;
}

class HostedDialog : public QDialog {
public:
    // Size and positions come from the template in dialog units of its font, with a point size of
    // at least 1. A control whose kind make() does not handle gets no widget and is left out of
    // refresh().
    HostedDialog(Dialog& dialog, QWidget* parent)
        : QDialog(parent), dialog_(dialog),
          units_(QFont(text_of(dialog.font()), std::max(1, dialog.point_size()))) {
        setFont(QFont(text_of(dialog.font()), std::max(1, dialog.point_size())));
        setWindowModality(Qt::ApplicationModal);
        setFixedSize(units_.across(dialog.width()), units_.down(dialog.height()));
        for (const DialogControl* c : dialog.controls()) {
            if (QWidget* w = make(*c)) {
                // A combo box's template height includes its dropped-down list.
                const int height = c->kind() == Kind::combo_box ? w->sizeHint().height()
                                                                : units_.down(c->height());
                w->setGeometry(units_.across(c->x()), units_.down(c->y()),
                               units_.across(c->width()), height);
                widgets_.push_back({c, w});
            }
        }
        refresh();
        // Ends and changes that come from outside the dialog's own input.
        check_.setInterval(50);
        connect(&check_, &QTimer::timeout, this, [this] { after_action(); });
        check_.start();
        hosted()[dialog.hwnd()] = this;
    }
    // The HostedDialog is a local of QtDialogHost::run, so it leaves the map when run returns.
    ~HostedDialog() override { hosted().erase(dialog_.hwnd()); }

    // Shows control `hwnd` as it is now and paints it, if it is one of this dialog's.
    bool paint_now(HWND hwnd) {
        for (const Shown& s : widgets_) {
            if (s.control->hwnd() == hwnd) {
                // Updates the widget from the Dialog even outside a refresh; repaint() paints at
                // once instead of queuing a paint, and only while the dialog is shown.
                show_control(*s.control, s.widget);
                if (isVisible()) {
                    s.widget->repaint();
                }
                return true;
            }
        }
        return false;
    }

    // Escape or the window's close button asks the Dialog to close; the QDialog ends only if that
    // ended the Dialog, otherwise it stays open as refresh() shows it.
    void reject() override {
        dialog_.close();
        after_action();
    }

private:
    struct Shown {
        const DialogControl* control;
        QWidget* widget;
    };

    // Each signal names its control by template id and goes through act(), so the dialog procedure
    // handles it and its outcome is shown.
    QWidget* make(const DialogControl& c) {
        const int id = c.id();
        switch (c.kind()) {
        case Kind::push_button:
        case Kind::default_button: {
            auto* b = new QPushButton(text_of(c.text()), this);
            // Enter triggers only the template's default button, not whichever push button has
            // focus.
            b->setAutoDefault(false);
            b->setDefault(c.kind() == Kind::default_button);
            connect(b, &QPushButton::clicked, this,
                    [this, id] { act([&] { dialog_.click(id); }); });
            return b;
        }
        case Kind::check_box: {
            auto* b = new QCheckBox(text_of(c.text()), this);
            connect(b, &QCheckBox::clicked, this, [this, id] { act([&] { dialog_.click(id); }); });
            return b;
        }
        case Kind::radio_button: {
            auto* b = new QRadioButton(text_of(c.text()), this);
            // Checks are the procedure's to set: a click on a check box or radio button only
            // reports to the Dialog, and refresh() then shows the state the procedure gave every
            // button.
            b->setAutoExclusive(false);
            connect(b, &QRadioButton::clicked, this,
                    [this, id] { act([&] { dialog_.click(id); }); });
            return b;
        }
        case Kind::group_box:
            return new QGroupBox(text_of(c.text()), this);
        case Kind::static_text: {
            auto* l = new QLabel(label_text(c.text()), this);
            if (c.style() & 0x0001u) { // SS_CENTER: centred lines, broken between words
                l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
                l->setWordWrap(true);
            }
            if (c.style() & 0x00800000u) { // WS_BORDER
                l->setFrameStyle(QFrame::Box | QFrame::Plain);
            }
            return l;
        }
        case Kind::edit: {
            auto* e = new QLineEdit(this);
            e->setReadOnly((c.style() & 0x0800u) != 0);
            // textEdited fires only for the operator's typing, not for setText() in show_control,
            // so refreshed text is not sent back.
            connect(e, &QLineEdit::textEdited, this, [this, id](const QString& text) {
                act([&] { dialog_.type(id, cp1251_of(text)); });
            });
            // Enter, or focus leaving the field, reports leave().
            connect(e, &QLineEdit::editingFinished, this,
                    [this, id] { act([&] { dialog_.leave(id); }); });
            return e;
        }
        case Kind::list_box: {
            auto* l = new QListWidget(this);
            if (c.style() & 0x0080u) { // LBS_USETABSTOPS
                l->setItemDelegate(new TabStopDelegate(c, units_, l));
                l->setFont(column_font());
            }
            connect(l, &QListWidget::currentRowChanged, this, [this, id](int row) {
                // Row changes made during refresh() and a cleared list (row -1) are not reported
                // as selections.
                if (!refreshing_ && row >= 0) {
                    act([&] { dialog_.select(id, row); });
                }
            });
            connect(l, &QListWidget::itemDoubleClicked, this, [this, id, l](QListWidgetItem* item) {
                const int row = l->row(item);
                // The row is reported by its index in the list, found from the clicked item.
                act([&] { dialog_.double_click(id, row); });
            });
            return l;
        }
        case Kind::combo_box: {
            auto* b = new QComboBox(this);
            // activated fires only for the operator's choice, so setCurrentIndex() in refresh() is
            // not reported.
            connect(b, &QComboBox::activated, this,
                    [this, id](int index) { act([&] { dialog_.select(id, index); }); });
            return b;
        }
        case Kind::scroll_bar: {
            auto* s = new QScrollBar(Qt::Horizontal, this);
            // Only actions scroll_code maps reach the Dialog, with the position the slider is
            // about to take.
            connect(s, &QScrollBar::actionTriggered, this, [this, id, s](int action) {
                const int code = scroll_code(action);
                if (code >= 0) {
                    const int thumb = s->sliderPosition();
                    act([&] { dialog_.scroll(id, code, thumb); });
                }
            });
            return s;
        }
        }
        return nullptr;
    }

    // Texts laid out in columns by counting characters (one tab per eight, stops every 32
    // units) line up when a character is a little wider than the average one, as capitals
    // and digits are. The template's face may be substituted here, so such lists use the
    // fixed-pitch face at 4.4 dialog units a character.
    QFont column_font() const {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Grows from 4 points in eighths of a point until a digit is 4.4 units wide, e.g. 6.6
        // pixels when x = 1.5; if 47.875 points is still narrower, that size stays.
        for (double points = 4; points < 48; points += 0.125) {
            fixed.setPointSizeF(points);
            if (QFontMetricsF(fixed).horizontalAdvance('0') >= 4.4 * units_.x) {
                break;
            }
        }
        return fixed;
    }

    // Qt's slider actions as horizontal scroll-bar codes; jumps to either end and no action give
    // -1 and are not sent.
    static int scroll_code(int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return SB_LINELEFT;
        case QAbstractSlider::SliderSingleStepAdd:
            return SB_LINERIGHT;
        case QAbstractSlider::SliderPageStepSub:
            return SB_PAGELEFT;
        case QAbstractSlider::SliderPageStepAdd:
            return SB_PAGERIGHT;
        case QAbstractSlider::SliderMove:
            return SB_THUMBTRACK;
        default:
            return -1;
        }
    }

    // Hands an operator action to the dialog, then shows its outcome. The action may run a
    // nested dialog, with events: this dialog may be gone after it.
    template <typename F> void act(F action) {
        // Signals that refresh() itself causes reach here and are dropped.
        if (refreshing_) {
            return;
        }
        // Becomes null if this dialog was destroyed while the action ran; then nothing of it is
        // touched.
        QPointer<HostedDialog> self(this);
        action();
        if (self) {
            // The slider applies its own move after its signal: show the dialog's afterwards.
            QTimer::singleShot(0, this, [this] { after_action(); });
            after_action();
        }
    }

    // Once the procedure has ended the Dialog, the poll stops and the modal loop ends with the
    // Dialog's result; otherwise the widgets are refreshed.
    void after_action() {
        if (dialog_.ended()) {
            check_.stop();
            done(static_cast<int>(dialog_.result()));
            return;
        }
        refresh();
    }

    // Shows the controls as the dialog procedure left them.
    void refresh() {
        // Set for the whole refresh so that signals raised by setting values are dropped by act()
        // and the list handler.
        refreshing_ = true;
        const QString caption = text_of(dialog_.caption());
        if (windowTitle() != caption) {
            setWindowTitle(caption);
        }
        // The big icon if the dialog has one, else the small one; the window icon is rebuilt only
        // when the handle changes.
        HICON icon = dialog_.icon(ICON_BIG) ? dialog_.icon(ICON_BIG) : dialog_.icon(ICON_SMALL);
        if (icon != icon_) {
            icon_ = icon;
            const auto picture = icon_picture(icon);
            // copy() gives the image its own pixels, since this QImage only wraps picture's
            // buffer.
            setWindowIcon(picture
                              ? QIcon(QPixmap::fromImage(
                                    QImage(reinterpret_cast<const uchar*>(picture->argb.data()),
                                           picture->width, picture->height, QImage::Format_ARGB32)
                                        .copy()))
                              : QIcon());
        }
        for (const Shown& s : widgets_) {
            show_control(*s.control, s.widget);
        }
        refreshing_ = false;
    }

    // Rebuilds the entries only when the count or any text differs, so an unchanged list keeps its
    // scroll position; the selection is then matched, -1 clearing it.
    static void show_items(const DialogControl& c, QListWidget* l) {
        const auto items = c.items();
        bool same = l->count() == static_cast<int>(items.size());
        for (int k = 0; same && k < l->count(); ++k) {
            same = l->item(k)->text() == text_of(items[static_cast<std::size_t>(k)].text);
        }
        if (!same) {
            l->clear();
            for (const auto& item : items) {
                l->addItem(text_of(item.text));
            }
        }
        if (l->currentRow() != c.selection()) {
            l->setCurrentRow(c.selection());
        }
    }

    // As for lists, for a combo box's entries and current index.
    static void show_items(const DialogControl& c, QComboBox* b) {
        const auto items = c.items();
        bool same = b->count() == static_cast<int>(items.size());
        for (int k = 0; same && k < b->count(); ++k) {
            same = b->itemText(k) == text_of(items[static_cast<std::size_t>(k)].text);
        }
        if (!same) {
            b->clear();
            for (const auto& item : items) {
                b->addItem(text_of(item.text));
            }
        }
        if (b->currentIndex() != c.selection()) {
            b->setCurrentIndex(c.selection());
        }
    }

    // Each setter runs only when the value differs, so an unchanged control is neither repainted
    // nor made to raise signals.
    static void show_control(const DialogControl& c, QWidget* w) {
        if (w->isEnabled() != c.enabled()) {
            w->setEnabled(c.enabled());
        }
        // isHidden() equal to visible() means the widget and the control disagree.
        if (w->isHidden() == c.visible()) {
            w->setHidden(!c.visible());
        }
        const QString text = text_of(c.text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text() != text) {
                b->setText(text);
            }
            if (b->isCheckable() && b->isChecked() != c.checked()) {
                b->setChecked(c.checked());
            }
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (e->text() != text) {
                e->setText(text);
            }
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text() != label_text(c.text())) {
                l->setText(label_text(c.text()));
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (g->title() != text) {
                g->setTitle(text);
            }
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            show_items(c, list);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            show_items(c, combo);
        } else if (auto* s = qobject_cast<QScrollBar*>(w)) {
            s->setRange(c.scroll_min(), c.scroll_max());
            // The page step is a tenth of the range plus one, at least 1: a range of 0 to 100
            // gives 11.
            s->setPageStep(std::max(1, (c.scroll_max() - c.scroll_min()) / 10 + 1));
            if (s->value() != c.scroll_pos()) {
                s->setValue(c.scroll_pos());
            }
        }
    }

    Dialog& dialog_;
    DialogUnits units_;
    std::vector<Shown> widgets_;
    QTimer check_;
    HICON icon_ = nullptr;
    bool refreshing_ = false;
};

} // namespace

// Runs only on the Qt application's thread; elsewhere it returns without showing anything. The
// parent is the owner's hosted dialog, else the active window.
void QtDialogHost::run(Dialog& dialog, HWND owner) {
    if (qApp == nullptr || QThread::currentThread() != qApp->thread()) {
        return; // ends with IDCANCEL
    }
    QWidget* parent = widget_of(owner);
    if (parent == nullptr) {
        parent = QApplication::activeWindow();
    }
    HostedDialog shown(dialog, parent);
    // A dialog already ended is not shown.
    if (!dialog.ended()) {
        shown.exec();
    }
}

void QtDialogHost::paint_now(HWND control) {
    if (qApp == nullptr || QThread::currentThread() != qApp->thread()) {
        return;
    }
    // Asks each open dialog in turn; the first that has the control paints it.
    for (const auto& [hwnd, shown] : hosted()) {
        if (shown->paint_now(control)) {
            return;
        }
    }
}

// Only dialogs shown by run() and still open are found; any other HWND gives null.
QDialog* QtDialogHost::widget_of(HWND dialog) {
    const auto it = hosted().find(dialog);
    return it == hosted().end() ? nullptr : it->second;
}

} // namespace platform
