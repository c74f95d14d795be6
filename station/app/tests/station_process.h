// The real program `tolm` run as a process: a program folder laid out for it (the program file,
// the libraries it uses beside it, the language file) and the process itself, offscreen, with
// its own system root, its message boxes written to stderr (into a file) and a run time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace station::test {

// Copies `program` into the new folder `program_dir` as "tolm", links the libraries of
// `bin_dir` beside it, copies the language file of `bin_dir` and writes "netini.pdt" with a
// listening port free now (stations of tests running side by side never share one).
void LayOutProgramFolder(const std::filesystem::path& program_dir,
                         const std::filesystem::path& program,
                         const std::filesystem::path& bin_dir);

// Writes "netini.pdt" into `program_dir`: the listening port free now, the links' defaults.
void WriteFreeNetIni(const std::filesystem::path& program_dir);

// `p` quoted for the shell.
std::string ShellQuoted(const std::filesystem::path& p);

// Installs the driver stack of `bin_dir` into the system root `root` with the installer tool
// (as a process; `options` added to its command line, its output into `log`). Empty on success,
// else the tool's status and output.
std::string InstallDriverStack(const std::filesystem::path& bin_dir,
                               const std::filesystem::path& root, const std::filesystem::path& log,
                               const std::string& options = "");
// Stores configuration 1 into `program_dir` with the run command's tool of `bin_dir` (as a
// process; `args` after the folder); whether it succeeded.
bool StoreRunConfiguration(const std::filesystem::path& bin_dir,
                           const std::filesystem::path& program_dir, const std::string& args = "");
// A station's folders for a run as a process: `dir`/sys a system root (the driver stack
// installed, the installer's output in `dir`/install.log), `dir`/program laid out for `program`
// (LayOutProgramFolder) and holding configuration 1 (`store_args` after the folder). Empty on
// success, else what failed.
std::string PrepareStationFolders(const std::filesystem::path& dir,
                                  const std::filesystem::path& program,
                                  const std::filesystem::path& bin_dir,
                                  const std::string& store_args = "");

// One camera window of a screenshot's window list (TOLM_SCREENSHOT_WINDOWS): its place in the
// picture and its caption.
struct ShotWindow {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string caption;
};
// The windows of a window list file, one a line ("x y w h<TAB>caption").
std::vector<ShotWindow> ReadShotWindows(const std::filesystem::path& list_file);

class StationProcess {
public:
    // Starts "tolm" of `program_dir` with TOLM_SYSROOT `root`, TOLM_MESSAGES=stderr, stderr into
    // `err`, TOLM_RUN_MS `run_ms` and the further `env` entries ("NAME=value", each replacing
    // the caller's entry of that name); the caller's TOLM_ and QT_QPA_PLATFORM entries are
    // dropped (the platform is offscreen).
    StationProcess(const std::filesystem::path& program_dir, const std::filesystem::path& root,
                   const std::filesystem::path& err, int run_ms,
                   const std::vector<std::string>& env = {});
    ~StationProcess();
    StationProcess(const StationProcess&) = delete;
    StationProcess& operator=(const StationProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running();
    // The exit status, or -1 when it did not end in time (it is killed then).
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(30));
    void kill();

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

} // namespace station::test
