// The stealth and autostart dialog (TStealthForm) without widgets: enter stealth mode at start
// (`StealthAtStart`, "stl.pdt"), start with Windows (`AutoStart`, "aur.pdt") and switch to
// stealth mode now. The ticks act on the station's flags at once; OK, Cancel and the stealth
// button end alike: both files written, the Run value registered or removed by `AutoStart`.
// OK and the stealth button do nothing more when a file cannot be written, so the dialog stays
// with its ticks; Cancel ends all the same.
#pragma once

#include "base/base_state.h"
#include "settings/settings_state.h"

#include <string>

namespace station {

// What the dialog's end asks of the main form.
class StealthDialogPort {
public:
    virtual ~StealthDialogPort() = default;
    // Registers (on) or removes (off) the program's Run value.
    virtual void ApplyAutoRun(bool on) = 0;
    // The one-shot stealth timer, before the dialog is released.
    virtual void EnableStealthTimer() = 0;
};

class StealthFormModel {
public:
    StealthFormModel(const BaseState& base, SettingsState& settings, StealthDialogPort& port)
        : base_(base), settings_(settings), port_(port) {}

    // Caption line 1, CB1 line 2, CB2 line 3, BB1 line 4 (CP1251).
    std::string Caption() const;
    const LanguageList& Lang() const { return base_.LangList; }
    std::string StealthAtStartText() const;
    std::string AutoStartText() const;
    std::string StealthNowText() const;

    // Takes the undo copy and logs the opening line.
    void FormShow();
    bool StealthAtStart() const { return settings_.StealthAtStart; }
    bool AutoStart() const { return settings_.AutoStart; }
    void CB1Click(bool ticked) { settings_.StealthAtStart = ticked; }
    void CB2Click(bool ticked) { settings_.AutoStart = ticked; }

    // Each writes both files first and answers false when one could not be written: OK and
    // BB1 then end nothing (no line, no Run value, no stealth timer); Cancel has put the undo
    // copy back and ends all the same. The form is released after an ending.
    bool OKBtnClick();
    bool CancelBtnClick();
    bool BB1Click();
    // The closing line.
    void FormDestroy();

private:
    bool changed() const;
    bool save_files();

    const BaseState& base_;
    SettingsState& settings_;
    StealthDialogPort& port_;
    bool undo_stealth_ = false;
    bool undo_autostart_ = false;
};

} // namespace station
