/*
 * Lays out a program folder for a station run and runs the station program there as a child
 * process. LayOutProgramFolder copies the program and language file, links the shared libraries
 * and writes network settings with a free port. PrepareStationFolders then installs the driver
 * stack and stores a run configuration, returning the first failure's text or an empty string.
 * StationProcess spawns the program with a filtered environment and redirected output. running()
 * reaps it without blocking and keeps its status, wait() polls it against a limit, and kill() or
 * the destructor ends it by force.
 */
#include "station_process.h"

#include <algorithm>

#include "base/program_dir.h"
#include "settings/settings_files.h"

#include "file_text.h"
#include "free_port.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace station::test {

namespace fs = std::filesystem;

void LayOutProgramFolder(const fs::path& program_dir, const fs::path& program,
                         const fs::path& bin_dir) {
    fs::create_directories(program_dir);
    fs::copy_file(program, program_dir / "tolm");
    for (const auto& e : fs::directory_iterator(bin_dir)) {
        // A file such as libx.so or a versioned libx.so.5 is linked, not copied, into the folder
        // under its own file name.
        if (e.path().extension() == ".so" || e.path().string().find(".so.") != std::string::npos) {
            fs::create_symlink(e.path(), program_dir / e.path().filename());
        }
    }
    fs::copy_file(bin_dir / "tolm.lng", program_dir / "tolm.lng");
    WriteFreeNetIni(program_dir);
}

void WriteFreeNetIni(const fs::path& program_dir) {
    BaseState base;
    SetProgramDir(base, program_dir.string());
    SettingsState settings;
    // The port is one that is free at this moment, so each laid-out folder gets a port of its own.
    settings.ServerPort = tolm_test::FreeTcpPort();
    SaveNetIni(base, settings);
}

std::string ShellQuoted(const fs::path& p) {
    std::string out = "'";
    for (const char c : p.string()) {
        // Each single quote becomes '\'' (close, escaped quote, reopen), so a path a'b comes out
        // as 'a'\''b'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

std::string InstallDriverStack(const fs::path& bin_dir, const fs::path& root, const fs::path& log,
                               const std::string& options) {
    // options goes in unquoted so that it can carry several arguments; all output of the installer
    // goes to the log file.
    const std::string command = ShellQuoted(bin_dir / "setup-install") + " --root " +
                                ShellQuoted(root) + " --source " + ShellQuoted(bin_dir) +
                                (options.empty() ? "" : " " + options) + " > " + ShellQuoted(log) +
                                " 2>&1";
    const int status = std::system(command.c_str());
    // An empty result means success; a failure gives the exit status followed by the installer's
    // log.
    if (status != 0) {
        return "setup-install ended with status " + std::to_string(WEXITSTATUS(status)) + ":\n" +
               tolm_test::ReadText(log);
    }
    return {};
}

bool StoreRunConfiguration(const fs::path& bin_dir, const fs::path& program_dir,
                           const std::string& args) {
    // args is appended straight after the folder with no separator, so a non-empty args must begin
    // with a space.
    const std::string command = ShellQuoted(bin_dir / "tolm-store-configuration") + " " +
                                ShellQuoted(program_dir) + args + " > /dev/null";
    return std::system(command.c_str()) == 0;
}

std::string PrepareStationFolders(const fs::path& dir, const fs::path& program,
                                  const fs::path& bin_dir, const std::string& store_args) {
    fs::create_directories(dir / "sys");
    LayOutProgramFolder(dir / "program", program, bin_dir);
    // Steps run in order and stop at the first failure, since the configuration is stored into the
    // folder laid out before it.
    if (std::string failure = InstallDriverStack(bin_dir, dir / "sys", dir / "install.log");
        !failure.empty()) {
        return failure;
    }
    if (!StoreRunConfiguration(bin_dir, dir / "program", store_args)) {
        return "tolm-store-configuration failed";
    }
    return {};
}

std::vector<ShotWindow> ReadShotWindows(const fs::path& list_file) {
    std::vector<ShotWindow> windows;
    std::istringstream lines(tolm_test::ReadText(list_file));
    // Each line holds "x y width height", optionally followed by a tab and the caption; a line
    // without a tab gets an empty caption.
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        ShotWindow w;
        std::istringstream place(line.substr(0, tab));
        place >> w.x >> w.y >> w.width >> w.height;
        w.caption = tab == std::string::npos ? "" : line.substr(tab + 1);
        windows.push_back(std::move(w));
    }
    return windows;
}

StationProcess::StationProcess(const fs::path& program_dir, const fs::path& root,
                               const fs::path& err, int run_ms,
                               const std::vector<std::string>& env) {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string s = *e;
        const std::string name = s.substr(0, s.find('=') + 1);
        const bool replaced = std::any_of(
            env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        // Entries from env replace any inherited variable of the same name, and inherited TOLM_
        // and QT_QPA_PLATFORM values are dropped in favour of the ones set below.
        if (s.rfind("TOLM_", 0) != 0 && s.rfind("QT_QPA_PLATFORM=", 0) != 0 && !replaced) {
            env_strings.push_back(s);
        }
    }
    // The test's own platform: offscreen, or xcb on the X server of a `.xcb` run (DISPLAY
    // passes through with the rest of the environment).
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // An unset or empty platform falls back to offscreen.
    env_strings.push_back(std::string("QT_QPA_PLATFORM=") +
                          (platform != nullptr && *platform != '\0' ? platform : "offscreen"));
    env_strings.push_back("TOLM_SYSROOT=" + root.string());
    env_strings.push_back("TOLM_MESSAGES=stderr");
    env_strings.push_back("TOLM_RUN_MS=" + std::to_string(run_ms));
    env_strings.insert(env_strings.end(), env.begin(), env.end());
    std::vector<char*> envp;
    // envp and argv point into env_strings and program, which must stay unchanged until
    // posix_spawn has run.
    for (std::string& s : env_strings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::string program = (program_dir / "tolm").string();
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error goes to the err file, truncated first; standard output is discarded.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // With pid_ at -1, running() reports false and kill() does nothing.
        pid_ = -1;
    }
}

StationProcess::~StationProcess() {
    kill();
}

bool StationProcess::running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    // With WNOHANG the call returns 0 while the child still runs; once it is reaped, pid_ is
    // cleared so that no later call waits on or signals that pid again.
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        pid_ = -1;
        status_ = status;
        return false;
    }
    return true;
}

// Polls every 10 ms; past the limit the child is killed and -1 is returned, as it is for a child
// ended by a signal.
int StationProcess::wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() > end) {
            kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void StationProcess::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

} // namespace station::test
