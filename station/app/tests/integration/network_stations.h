// Stations as processes for the network tests: each with its own system root (and so its own
// virtual board) and program folder on 127.0.0.1; what the tests read back from them (camera
// windows in screenshots, the machine's monitor log).
#pragma once

#include <QImage>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace station::nettest {

struct Station {
    std::filesystem::path root;
    std::filesystem::path program;
};

// A station's folders: the driver stack installed, configuration 1 stored (`store_args` after
// the folder), "netini.pdt" with its listening port and links 1, 2, ... to 127.0.0.1 at
// `peer_ports`; `machine_ini` (when given) as its machine's description.
Station Prepare(const std::filesystem::path& dir, const std::string& store_args, int port,
                const std::vector<int>& peer_ports, const std::string& machine_ini = "");

// `count` distinct TCP ports free now (empty when none could be found).
std::vector<int> FreePorts(std::size_t count);

// Waits until a station listens on `port` of 127.0.0.1 (a connection is taken and closed at
// once), at most `limit`; whether it does.
bool WaitForListening(int port, std::chrono::milliseconds limit);

// The camera windows' panels of one screenshot of a station: the camera read from each and the
// panel.
struct Shot {
    std::vector<int> cameras;
    std::vector<QImage> panels;
};
Shot ReadShot(const std::filesystem::path& picture_file, const std::filesystem::path& list_file);

// The environment entries that have a station take pictures at `times` (ms after its start):
// picture i (from 1) into `dir`/<stem>-i.png, the list of its camera windows beside it.
std::vector<std::string> PictureEnv(const std::filesystem::path& dir, const std::string& stem,
                                    const std::vector<int>& times);
// Picture i of PictureEnv: its panels and the cameras read from them.
Shot ReadPicture(const std::filesystem::path& dir, const std::string& stem, std::size_t i);
// Waits until picture i has been taken, at most `limit`; whether it was.
bool WaitForPicture(const std::filesystem::path& dir, const std::string& stem, std::size_t i,
                    std::chrono::milliseconds limit);
// Keeps picture i, when it was taken, in the screenshots folder as `name`, to be looked at.
void KeepPicture(const std::filesystem::path& dir, const std::string& stem, std::size_t i,
                 const std::string& name);

// "a,b,c" of the numbers, for the environment and messages.
std::string Joined(const std::vector<int>& v, char separator = ',');

// The last input each monitor output of board 1 was switched to, from a machine's monitor log
// ("monitor_log" of its machine.ini); 0 for an output never switched.
std::map<int, int> MonitorRoutes(const std::filesystem::path& log);

} // namespace station::nettest
