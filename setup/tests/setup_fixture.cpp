/*
 * Gives each installer test a fresh token state, the fixture's UI sink, and a distribution folder
 * under root() that is also the current directory. The folder holds two files copied from
 * SETUP_SOURCE_DIR and a generated tarvovfw.dll. The destructor undoes these steps in reverse. The
 * Installer is built on the first installer() call, and the registry helpers read and write values
 * under the current-user or local-machine root.
 */
#include "setup_fixture.h"
#include "file_text.h"

#include "names.h"

#include "platform/cp1251.h"
#include "platform/paths.h"
#include "platform/registry_store.h"
#include "platform/token_state.h"
#include "win32/registry.h"

namespace setup_test {

using platform::registry::Root;

std::string cp(const char* utf8) {
    return platform::cp1251::from_utf8(utf8);
}

InstallerTest::InstallerTest() {
    platform::token::reset();
    // The old sink is kept so the destructor can put it back.
    previous_sink_ = platform::set_ui_sink(ui);

    // The distribution folder: the stand-in capture driver and kernel driver, and a
    // board-control library.
    source_ = root() / "dist";
    std::filesystem::create_directories(source_);
    for (const char* name : {"tarvovfw0.dll", "tarvo.sys"}) {
        std::filesystem::copy_file(std::filesystem::path(SETUP_SOURCE_DIR) / name, source_ / name);
    }
    // 3000 copies of one byte give a file whose installed copy can be checked against this content
    // by size and bytes.
    write_file(source_ / "tarvovfw.dll", std::vector<unsigned char>(3000, 0x5A));
    previous_dir_ = std::filesystem::current_path();
    // previous_dir_ is taken first so the destructor can return to it.
    std::filesystem::current_path(source_);
}

InstallerTest::~InstallerTest() {
    // The installer goes first, before the sink and token state it may have used are restored.
    installer_.reset();
    platform::set_ui_sink(previous_sink_);
    platform::token::reset();
    std::filesystem::current_path(previous_dir_);
}

void InstallerTest::use_machine(machine::MachineConfig config) {
    machine::install_machine(std::make_unique<machine::Machine>(std::move(config)));
}

setup::Installer& InstallerTest::installer() {
    // Built once. pci_ids is filled only here, so a test that edits settings after its first call
    // keeps those edits.
    if (!installer_) {
        installer_ = std::make_unique<setup::Installer>(controls);
        installer_->settings.pci_ids.assign(setup::names::kPciIds.begin(),
                                            setup::names::kPciIds.end());
    }
    return *installer_;
}

std::filesystem::path InstallerTest::system_dir() const {
    return platform::system_directory();
}

std::vector<unsigned char> InstallerTest::file_bytes(const std::filesystem::path& path) const {
    return tolm_test::ReadBytes(path);
}

void InstallerTest::write_file(const std::filesystem::path& path,
                               const std::vector<unsigned char>& bytes) {
    tolm_test::WriteBytes(path, bytes);
}

std::string InstallerTest::string_value(const std::string& key, const std::string& name,
                                        bool user) {
    platform::registry::Value v;
    // Any query failure gives an empty string, the same as an empty value; value_exists tells the
    // two apart for LocalMachine.
    if (platform::registry::query_value(user ? Root::CurrentUser : Root::LocalMachine, key, name,
                                        v) != ERROR_SUCCESS) {
        return {};
    }
    std::string s(v.data.begin(), v.data.end());
    // Stored string data keeps its terminating nulls; for example, the four bytes "abc\0" come
    // back as "abc".
    while (!s.empty() && s.back() == '\0') {
        s.pop_back();
    }
    return s;
}

// Only looks under LocalMachine, unlike the other helpers.
bool InstallerTest::value_exists(const std::string& key, const std::string& name) {
    platform::registry::Value v;
    return platform::registry::query_value(Root::LocalMachine, key, name, v) == ERROR_SUCCESS;
}

bool InstallerTest::key_exists(const std::string& key, bool user) {
    return platform::registry::open_key(user ? Root::CurrentUser : Root::LocalMachine, key) ==
           ERROR_SUCCESS;
}

void InstallerTest::set_string(const std::string& key, const std::string& name,
                               const std::string& text, bool user) {
    const Root root = user ? Root::CurrentUser : Root::LocalMachine;
    // The key is created first so the write has a key to go into; neither call's result is
    // checked.
    platform::registry::create_key(root, key);
    // The length counts the terminator, so "abc" is written as 4 bytes, matching what string_value
    // strips.
    platform::registry::set_value(root, key, name, REG_SZ, text.c_str(), text.size() + 1);
}

} // namespace setup_test
