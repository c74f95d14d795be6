// The installer's dialog as the program runs it: template 102 through the dialog manager, an
// operator script acting on its controls.
#include "setup_fixture.h"

#include "setup_dialog.h"
#include "texts.h"

#include "platform/dialog_script.h"
#include "platform/icons.h"
#include "platform/token_state.h"

#include <functional>

namespace setup_test {
namespace {

using platform::Dialog;
using platform::DialogControl;

// Collects the texts of a list control's entries in order, so a whole drop-down can be compared
// with one expected vector.
std::vector<std::string> items(const Dialog& d, int id) {
    std::vector<std::string> out;
    for (const auto& item : d.control(id)->items()) {
        out.push_back(item.text);
    }
    return out;
}

// A negative selection means nothing is chosen and reads as the empty string; selection 3 in the
// items "0" to "9" reads as "3".
std::string selected(const Dialog& d, int id) {
    const DialogControl* c = d.control(id);
    return c->selection() < 0 ? "" : c->items()[static_cast<std::size_t>(c->selection())].text;
}

// Decimal strings from `from` to `to` inclusive: numbers(1, 10) gives ten entries "1" to "10",
// numbers(0, 0) the single "0".
std::vector<std::string> numbers(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) {
        out.push_back(std::to_string(i));
    }
    return out;
}

// Version reader for model.read_version that makes start-up see an NT-line system with major
// version 4; only these fields are written, the rest keep what the caller put there.
BOOL nt4(LPOSVERSIONINFOA info) {
    info->dwMajorVersion = 4;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

// Reports major 4, minor 10 on the non-NT platform id; the tests below expect start-up to show one
// box, leave the chip list empty and keep the dialog open.
BOOL windows98(LPOSVERSIONINFOA info) {
    info->dwMajorVersion = 4;
    info->dwMinorVersion = 10;
    info->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    return TRUE;
}

class DialogTest : public InstallerTest {
protected:
    // Runs the dialog with `script` as the operator; a dialog the script leaves running ends
    // as the window system's close would.
    void run(std::function<void(Dialog&)> script) {
        // The host calls the script once the dialog is up; closing afterwards makes RunSetupDialog
        // return even when the script only inspects state. The script is captured by value, so it
        // lives as long as the host's handler.
        host->on(setup::kSetupDialog, [script](Dialog& d) {
            script(d);
            if (!d.ended()) {
                d.close();
            }
        });
        result = setup::RunSetupDialog(nullptr, model);
        // The host must have run the dialog exactly once; otherwise the script never ran and its
        // expectations proved nothing.
        ASSERT_EQ(host->runs().size(), 1u);
    }

    // Declared before scoped_host because members initialise in declaration order and scoped_host
    // is built from this pointer.
    std::shared_ptr<platform::HeadlessDialogHost> host =
        std::make_shared<platform::HeadlessDialogHost>();
    platform::ScopedDialogHost scoped_host{host};
    // The model handed to RunSetupDialog; tests read its settings after the run, so it outlives
    // the dialog.
    setup::SetupDialogModel model;
    INT_PTR result = 0;
};

// Start-up must show the caption, the icon and all seven controls enabled with their kinds and
// texts, fill the lists with their defaults, read eight chip ids, enable the shutdown privilege
// and show no box; Exit then ends the run with IDCANCEL and an emptied chip list.
TEST_F(DialogTest, StartShowsTheTemplateAndEnablesTheShutdownPrivilege) {
    run([&](Dialog& d) {
        EXPECT_EQ(d.caption(), setup::text::kDialogCaption);
        // One handle serves as big icon, small icon and the answer to WM_QUERYDRAGICON, and it is
        // 32 pixels wide.
        const HICON big = d.icon(ICON_BIG);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(d.icon(ICON_SMALL), big);
        EXPECT_EQ(platform::icon_picture(big)->width, 32);
        EXPECT_EQ(SendMessageA(d.hwnd(), WM_QUERYDRAGICON, 0, 0), reinterpret_cast<LRESULT>(big));

        struct Shown {
            int id;
            DialogControl::Kind kind;
            std::string text;
        };
        using Kind = DialogControl::Kind;
        const Shown controls[] = {
            {setup::kStatusLine, Kind::static_text, setup::text::kStatusWelcome},
            {setup::kInstallButton, Kind::default_button, setup::text::kButtonInstall},
            {setup::kRemoveButton, Kind::push_button, setup::text::kButtonRemove},
            {setup::kExitButton, Kind::push_button, setup::text::kButtonExit},
            {setup::kFirstSlotList, Kind::combo_box, ""},
            {setup::kDeviceCountList, Kind::combo_box, ""},
            {setup::kRemoveDevicesBox, Kind::check_box, setup::text::kCheckRemoveDevices},
        };
        // SCOPED_TRACE tags each failure with the control id; the ASSERT stops the script before a
        // missing control is dereferenced.
        for (const Shown& c : controls) {
            SCOPED_TRACE(c.id);
            ASSERT_NE(d.control(c.id), nullptr);
            EXPECT_EQ(d.control(c.id)->kind(), c.kind);
            EXPECT_EQ(d.control(c.id)->text(), c.text);
            EXPECT_TRUE(d.control(c.id)->enabled());
        }
        // The status line: centred, with a border.
        EXPECT_EQ(d.control(setup::kStatusLine)->style() & (0x0001u | WS_BORDER),
                  0x0001u | WS_BORDER);
        // Every static text other than the status line is a label, and the template holds exactly
        // two, first-slot label before device-count label.
        std::vector<std::string> labels;
        for (const DialogControl* c : d.controls()) {
            if (c->kind() == Kind::static_text && c->id() != setup::kStatusLine) {
                labels.push_back(c->text());
            }
        }
        EXPECT_EQ(labels, (std::vector<std::string>{setup::text::kLabelFirstSlot,
                                                    setup::text::kLabelDeviceCount}));

        // Defaults: first-slot list "0" to "2" with "0" chosen, device-count list "1" to "10" with
        // "4" chosen, matching settings first_slot 0 and device_count 4.
        EXPECT_EQ(items(d, setup::kFirstSlotList), numbers(0, 2));
        EXPECT_EQ(selected(d, setup::kFirstSlotList), "0");
        EXPECT_EQ(items(d, setup::kDeviceCountList), numbers(1, 10));
        EXPECT_EQ(selected(d, setup::kDeviceCountList), "4");
        EXPECT_FALSE(d.control(setup::kRemoveDevicesBox)->checked());
        EXPECT_EQ(model.settings().pci_ids.size(), 8u);
        EXPECT_EQ(model.settings().first_slot, 0);
        EXPECT_EQ(model.settings().device_count, 4);
        EXPECT_TRUE(platform::token::privilege_enabled("SeShutdownPrivilege"));
        EXPECT_TRUE(ui->boxes().empty());

        // Exit carries IDCANCEL, so clicking it ends the dialog while the script is still running.
        d.click(setup::kExitButton);
        EXPECT_TRUE(d.ended());
    });
    EXPECT_EQ(result, IDCANCEL);
    // Closing drops the chip list read at start-up.
    EXPECT_TRUE(model.settings().pci_ids.empty());
}

// Closing while nothing else happened gives the same result and the same emptied chip list as the
// Exit button.
TEST_F(DialogTest, EscapeAndTheCloseButtonEndItToo) {
    // The window system's close and Esc both arrive as IDCANCEL.
    run([&](Dialog& d) {
        d.close();
        EXPECT_TRUE(d.ended());
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(model.settings().pci_ids.empty());
}

TEST_F(DialogTest, FirstSlotListFollowsTheDeviceCount) {
    // A count position p means a count of p + 1, because the count list starts at "1"; each step
    // picks a count, a first slot or both, then checks the first-slot list and the settings.
    struct Step {
        int count_position; // -1: none
        int first_position; // -1: none
        std::vector<std::string> first_items;
        std::string selected;
        int first_slot;
        int device_count;
    };
    // The first-slot list holds 0 to 10 - count, so first + count never passes ten slots: count 8
    // gives 0 to 2, count 7 gives 0 to 3. A selection that falls off the list becomes 0; one still
    // in it is kept.
    const Step steps[] = {
        {9, -1, numbers(0, 0), "0", 0, 10}, // count 10: only slot 0
        {0, -1, numbers(0, 9), "0", 0, 1},  // count 1: slots 0 to 9
        {-1, 6, numbers(0, 9), "6", 6, 1},  // first slot 6
        {7, -1, numbers(0, 2), "0", 0, 8},  // then count 8: slot 6 is gone, 0 is taken
        {-1, 2, numbers(0, 2), "2", 2, 8},
        {6, -1, numbers(0, 3), "2", 2, 7}, // a slot still in the list stays selected
    };
    run([&](Dialog& d) {
        for (const Step& s : steps) {
            if (s.count_position >= 0) {
                d.select(setup::kDeviceCountList, s.count_position);
            }
            if (s.first_position >= 0) {
                d.select(setup::kFirstSlotList, s.first_position);
            }
            EXPECT_EQ(items(d, setup::kFirstSlotList), s.first_items);
            EXPECT_EQ(selected(d, setup::kFirstSlotList), s.selected);
            EXPECT_EQ(model.settings().first_slot, s.first_slot);
            EXPECT_EQ(model.settings().device_count, s.device_count);
        }
    });
}

// Count 1, slot 6, then count 8 cuts the first-slot list to 0 to 2 and moves the selection to 0,
// so eight copies land in slots 0 to 7. After install Install is off and Remove on; after removal
// the two swap and Exit stays on throughout.
TEST_F(DialogTest, InstallUsesSlotZeroAfterTheListWasCutAndButtonsFollowTheOperations) {
    run([&](Dialog& d) {
        d.select(setup::kDeviceCountList, 0);
        d.select(setup::kFirstSlotList, 6);
        d.select(setup::kDeviceCountList, 7);
        d.click(setup::kInstallButton);
        EXPECT_EQ(d.control(setup::kStatusLine)->text(), setup::text::kStatusInstallDone);
        // Slot 0's value name carries no digit; slot n holds copy n because the first slot is 0.
        EXPECT_EQ(string_value(kDrivers32, "MSVIDEO"), "tarvovfw0.dll");
        EXPECT_EQ(string_value(kDrivers32, "MSVIDEO7"), "tarvovfw7.dll");
        EXPECT_EQ(string_value(kDrivers32, "MSVIDEO6"), "tarvovfw6.dll");
        EXPECT_FALSE(d.control(setup::kInstallButton)->enabled());
        EXPECT_TRUE(d.control(setup::kRemoveButton)->enabled());
        EXPECT_TRUE(d.control(setup::kExitButton)->enabled());

        d.click(setup::kRemoveButton);
        EXPECT_EQ(d.control(setup::kStatusLine)->text(), setup::text::kStatusRemoveDone);
        EXPECT_TRUE(d.control(setup::kInstallButton)->enabled());
        EXPECT_FALSE(d.control(setup::kRemoveButton)->enabled());
        EXPECT_TRUE(d.control(setup::kExitButton)->enabled());
        EXPECT_EQ(string_value(kDrivers32, "MSVIDEO"), "");
    });
}

// Each click on the box flips both the control's check and the model's tick that install reads.
TEST_F(DialogTest, TheCheckBoxTicksTheDeviceRemoval) {
    run([&](Dialog& d) {
        d.click(setup::kRemoveDevicesBox);
        EXPECT_TRUE(d.control(setup::kRemoveDevicesBox)->checked());
        EXPECT_TRUE(model.remove_devices_ticked());
        d.click(setup::kRemoveDevicesBox);
        EXPECT_FALSE(model.remove_devices_ticked());
    });
}

// On NT 4 the box is disabled and unticked, and install runs without removing devices.
TEST_F(DialogTest, OnNt4TheCheckBoxIsOffAndNoDeviceIsRemoved) {
    model.read_version = nt4;
    run([&](Dialog& d) {
        EXPECT_FALSE(d.control(setup::kRemoveDevicesBox)->enabled());
        EXPECT_FALSE(d.control(setup::kRemoveDevicesBox)->checked());
        d.click(setup::kRemoveDevicesBox); // a disabled control takes no click
        // Ticking through the model directly is refused too, so the rule lives in the model and
        // not only in the disabled control.
        model.set_remove_devices(true);
        EXPECT_FALSE(model.remove_devices_ticked());
        EXPECT_FALSE(d.control(setup::kRemoveDevicesBox)->checked());
        d.click(setup::kInstallButton);
        EXPECT_FALSE(model.installer().devices_removed());
        EXPECT_EQ(model.status(), setup::text::kStatusInstallDone);
    });
}

// Runs OnInitDialog with no dialog: a non-NT system gives the NT-only box, no chip list and no
// focus; a missing shutdown privilege gives its box but still reads eight chip ids. Each box is a
// plain OK box.
TEST_F(DialogTest, StartUpProblemsAreToldInBoxes) {
    struct Case {
        const char* what;
        std::function<BOOL(LPOSVERSIONINFOA)> version;
        bool privilege_held;
        std::vector<std::string> boxes;
        std::size_t pci_ids;
    };
    const Case cases[] = {
        {"not the NT line", windows98, true, {setup::text::kNtOnly}, 0},
        {"no shutdown privilege", GetVersionExA, false, {setup::text::kNoShutdownPrivilege}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Recorded boxes and token state are reset so each case sees only its own boxes and
        // privilege.
        ui->clear();
        platform::token::reset();
        platform::token::set_privilege_held("SeShutdownPrivilege", c.privilege_held);
        // A fresh model per case, shadowing the fixture's, so start-up runs from its initial state
        // each time.
        setup::SetupDialogModel model;
        model.read_version = c.version;
        model.OnInitDialog();
        const auto boxes = ui->boxes();
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].text, c.boxes[i]);
            EXPECT_EQ(boxes[i].caption, setup::text::kCaptionAttentionPlain);
            EXPECT_EQ(boxes[i].type & MB_TYPEMASK, MB_OK);
        }
        EXPECT_EQ(model.settings().pci_ids.size(), c.pci_ids);
        // Focus is allowed exactly when start-up got as far as reading the chip list.
        EXPECT_EQ(model.focus_allowed(), c.pci_ids != 0);
    }
}

// The NT-only box is owned by the dialog window, and the dialog stays open for the operator to
// close.
TEST_F(DialogTest, OnAnotherSystemLineTheDialogStaysOpenWithoutTheChipList) {
    model.read_version = windows98;
    run([&](Dialog& d) {
        EXPECT_EQ(ui->boxes().size(), 1u);
        EXPECT_EQ(ui->boxes()[0].owner, d.hwnd());
        EXPECT_FALSE(d.ended());
        EXPECT_TRUE(model.settings().pci_ids.empty());
    });
}

} // namespace
} // namespace setup_test
