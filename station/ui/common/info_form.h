// The notice window `TFormInfo`: a borderless yellow window on top of every other, centred on
// the screen, with a heading `Text1` and a message `Text2`; a click on either text closes it.
// `InfoNotice` holds the one instance (`FormInfo`, null while closed) and shows notices in it;
// work shown under a notice starts once the notice has been painted on the screen.
#pragma once

#include "camera/notice_port.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace station {

class TFormInfo : public QWidget {
public:
    explicit TFormInfo(QWidget* parent = nullptr);

    QLabel* Text1() const { return text1_; }
    QLabel* Text2() const { return text2_; }

    // Text1Click (both texts): the notice goes.
    void Text1Click();

    // Called once, at the first paint while the window is exposed on the screen.
    std::function<void()> OnPainted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QLabel* text1_ = nullptr;
    QLabel* text2_ = nullptr;
};

class InfoNotice : public NoticePort {
public:
    InfoNotice();
    ~InfoNotice() override;
    InfoNotice(const InfoNotice&) = delete;
    InfoNotice& operator=(const InfoNotice&) = delete;

    // Creates the form when it is not open, shows it and sets the two texts (CP1251); the
    // window system paints it.
    void ShowNotice(const std::string& heading, const std::string& message) override;
    // Two steps: the notice shown; once it has been painted on the screen, a zero-time timer
    // runs `work` (no nested event loop: the caller returns at once). A notice the window
    // system does not paint within `kLongestWaitMs` does not hold the work back.
    void ShowNoticeThen(const std::string& heading, const std::string& message,
                        std::function<void()> work) override;
    static constexpr int kLongestWaitMs = 2000;
    // Work waiting for the notice to be painted.
    bool WorkPending() const { return !pending_.empty(); }
    // The open notice, or null.
    TFormInfo* FormInfo() const { return form_; }
    // Frees the open notice (a caller that showed it for a long operation).
    void Free();

private:
    void start_pending();

    QPointer<TFormInfo> form_;
    std::vector<std::function<void()>> pending_;
    // Single shot: zero time once painted, or the longest wait.
    QTimer start_;
};

} // namespace station
