// The recording viewer `TViewForm`: created at start, alive for the whole run, shown by the
// main form's review command. A thin form over the engine's ViewModel: the left column (zoom
// buttons, the three filter lists, the archive selector, the time search), the picture panel,
// the bottom strip (progress bar, caption, notice, the eight buttons) and the file and settings
// menus. Its timers follow the model's; every change of the model is painted by `Sync`.
#pragma once

#include "viewer/view_model.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimeEdit;

namespace station {

// The file and settings menus' commands that other parts of the station carry out.
struct ViewMenuHooks {
    std::function<void()> PrintMenuClick;
    std::function<void()> AdjPrintMenuClick;
    std::function<void()> SaveBMPMenuClick;
    std::function<void()> SaveJPGMenuClick;
    std::function<void()> AdjPlayMenuClick;
};

} // namespace station

class TViewForm : public QWidget {
public:
    // Without a viewer: an empty window (the life cycle's own tests).
    explicit TViewForm(QWidget* parent = nullptr);
    TViewForm(station::ViewModel& model, station::ViewMenuHooks hooks, QWidget* parent = nullptr);
    ~TViewForm() override;

    station::ViewModel* Model() const { return model_; }
    // Brings every control and timer in line with the model.
    void Sync();

    QWidget* Panel2() const { return panel2_; }
    QLabel* Image1() const { return image1_; }
    QLabel* Label1() const { return label1_; }
    QLabel* SearchLabel() const { return search_label_; }
    QLabel* Label5() const { return label5_; }
    QProgressBar* PB1() const { return pb1_; }
    QPushButton* Button(const char* name) const;
    QListWidget* FilterBox(station::FilterList list) const;
    QDateEdit* DTP2() const { return dtp2_; }
    QTimeEdit* DTP1() const { return dtp1_; }
    QGroupBox* SearchBox() const { return search_box_; }
    QAction* MenuItem(const char* name) const;
    QTimer& Timer(station::ViewTimer t) { return timers_[static_cast<std::size_t>(t)]; }

    // CLRButClick: a remote archive gets the notice; the local one is cleared after the
    // operator agrees.
    void CLRButClick();
    // The access refresh's value for the clear button, through the model.
    void SetClearAllowed(bool allowed);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void fill_filters();
    void filter_clicked(station::FilterList list);
    void pickers_edited();
    // Runs a model handler, then paints.
    template <typename F> void run(F f) {
        if (model_ != nullptr) {
            f(*model_);
            Sync();
        }
    }

    station::ViewModel* model_ = nullptr;
    station::ViewMenuHooks hooks_;
    std::array<QTimer, station::kViewTimerCount> timers_;
    QWidget* panel2_ = nullptr;
    QLabel* image1_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* search_label_ = nullptr;
    QLabel* label5_ = nullptr;
    QProgressBar* pb1_ = nullptr;
    QPushButton* rem_btn_ = nullptr;
    QPushButton* zoom_in_ = nullptr;
    QPushButton* zoom_out_ = nullptr;
    QGroupBox* search_box_ = nullptr;
    QDateEdit* dtp2_ = nullptr;
    QTimeEdit* dtp1_ = nullptr;
    std::array<QListWidget*, 3> filters_{};
    std::uint64_t shown_revision_ = ~std::uint64_t{0};
    // The model's arm counts each timer was last started for.
    std::array<std::uint64_t, station::kViewTimerCount> armed_{};
    bool filling_ = false;
};

namespace station {
// Hides the recording viewer when it is shown (the access refresh, a configuration load,
// stealth mode).
void HideViewer(TViewForm* viewer);
} // namespace station
