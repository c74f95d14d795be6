// The notice window `FormInfo` as the engine asks for it: one instance, shown with a heading and
// a message (CP1251); asking again while it is open only replaces the two texts.
#pragma once

#include <functional>
#include <string>

namespace station {

class NoticePort {
public:
    virtual ~NoticePort() = default;
    virtual void ShowNotice(const std::string& heading, const std::string& message) = 0;
    // The notice shown; `work` runs later from the window system's loop, once the notice is on
    // the screen, so that an operation that blocks the loop runs under a visible notice.
    virtual void ShowNoticeThen(const std::string& heading, const std::string& message,
                                std::function<void()> work) = 0;
};

} // namespace station
