// Start-up's side of the stealth port (`access/stealth_port.h`). Until stealth mode exists,
// `NoStealth` leaves it by showing the main form.
#pragma once

#include "window_port.h"
#include "access/stealth_port.h"

namespace station {

class NoStealth : public StealthPort {
public:
    explicit NoStealth(WindowPort& window) : window_(window) {}
    bool EnterStealth() override { return true; }
    void LeaveStealth() override { window_.ShowMainForm(); }

private:
    WindowPort& window_;
};

// Hands the calls on to the stealth mode set later (the program assembles it after the life
// cycle); until then to `fallback`.
class StealthRelay : public StealthPort {
public:
    explicit StealthRelay(StealthPort& fallback) : fallback_(fallback) {}
    void SetTarget(StealthPort* target) { target_ = target; }
    bool EnterStealth() override { return (target_ ? *target_ : fallback_).EnterStealth(); }
    void LeaveStealth() override { (target_ ? *target_ : fallback_).LeaveStealth(); }

private:
    StealthPort& fallback_;
    StealthPort* target_ = nullptr;
};

} // namespace station
