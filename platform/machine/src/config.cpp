/*
 * Turns INI-style text into a MachineConfig. The text is split into lines, and anything after ';'
 * or '#' is dropped. The last section header decides which handler gets each following 'key =
 * value' line. Any problem throws ConfigError with the current line number. Sections may come in
 * any order, so references from camera sections and from fault or schedule lines are stored as
 * Check records during the pass. They are tested only after all text is read, when the board and
 * chip counts are final. load_config reads a file, returns a default MachineConfig if the file
 * cannot be opened, and resolves relative log paths against the file's directory.
 */
#include "machine/config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/paths.h"

namespace machine {
namespace {

// Narrows the view rather than copying, so the result points into the caller's buffer. Because
// '\r' counts as space, CRLF line endings are removed here. The cast to unsigned char keeps
// isspace defined for bytes above 0x7F.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

// Section names and keys are compared after lowering, so "[Board1]" and "[board1]" select the same
// section.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Used once per parse. line_ counts lines during the pass, and the end checks set it back to a
// stored line so each error points at the line that caused it.
class Parser {
public:
    Parser(std::string_view name) : name_(name) {}

    // Produces messages like "machine.ini:12: message" and never returns.
    [[noreturn]] void fail(const std::string& message) const {
        std::ostringstream os;
        os << name_ << ":" << line_ << ": " << message;
        throw ConfigError(line_, os.str());
    }

    // Accepts decimal, or hex with a 0x or 0X prefix, and the whole trimmed text must be used. For
    // example, "0x1F" gives 31, while "12ms" fails because ptr stops at 'm'. A bare "0x" is left
    // as it is, so the parse stops at 'x' and fails. Decimal values may carry a leading '-'.
    long long number(std::string_view text, long long lo, long long hi) const {
        text = trim(text);
        int base = 10;
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            text.remove_prefix(2);
            base = 16;
        }
        long long value = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
        // The empty test catches empty fields such as the middle one in "1,,2".
        if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
            fail("'" + std::string(text) + "' is not a number");
        }
        if (value < lo || value > hi) {
            fail(std::to_string(value) + " is out of range " + std::to_string(lo) + " to " +
                 std::to_string(hi));
        }
        return value;
    }

    // Splits on commas, and number() trims each piece. When no comma remains, substr(start, npos -
    // start) takes the rest of the text, so "1, 2,3" gives {1,2,3}. A trailing comma leaves an
    // empty last piece, which fails as not a number. The count is checked only after every value
    // has parsed.
    std::vector<long long> numbers(std::string_view text, std::size_t min_count,
                                   std::size_t max_count, long long lo, long long hi) const {
        std::vector<long long> out;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = text.find(',', start);
            out.push_back(number(text.substr(start, comma - start), lo, hi));
            if (comma == std::string_view::npos) {
                break;
            }
            start = comma + 1;
        }
        if (out.size() < min_count || out.size() > max_count) {
            // Gives, for example, "expected 6 to 8 values, found 5" or "expected 2 values, found
            // 3".
            fail("expected " + std::to_string(min_count) +
                 (max_count != min_count ? " to " + std::to_string(max_count) : std::string()) +
                 " values, found " + std::to_string(out.size()));
        }
        return out;
    }

    MachineConfig parse(std::string_view text) {
        MachineConfig cfg;
        // The result's boards come only from this text. Board and camera sections grow the vector
        // as they appear.
        cfg.boards.clear();
        std::string section;
        int board = 0, input = 0;
        std::size_t pos = 0;
        // Using '<=' lets a last line without a newline be read. After the final line, pos becomes
        // text.size() + 1, which ends the loop.
        while (pos <= text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            ++line_;
            std::string_view line = text.substr(pos, end - pos);
            pos = end + 1;
            // A marker anywhere on the line starts a comment, so values cannot contain ';' or '#'.
            if (const std::size_t c = line.find_first_of(";#"); c != std::string_view::npos) {
                line = line.substr(0, c);
            }
            line = trim(line);
            if (line.empty()) {
                continue;
            }
            if (line.front() == '[') {
                // A lone "[" also fails here. "[]" gives an empty name, which open_section rejects
                // as unknown.
                if (line.back() != ']') {
                    fail("section header without ']'");
                }
                section = lower(trim(line.substr(1, line.size() - 2)));
                open_section(cfg, section, board, input);
                continue;
            }
            const std::size_t eq = line.find('=');
            if (eq == std::string_view::npos) {
                fail("expected 'key = value'");
            }
            // Catches keys that come before the first section header.
            if (section.empty()) {
                fail("key outside a section");
            }
            const std::string key = lower(trim(line.substr(0, eq)));
            const std::string_view value = trim(line.substr(eq + 1));
            if (section == "machine") {
                machine_key(cfg, key, value);
            } else if (section == "faults") {
                fault_key(cfg, key, value);
            } else if (section == "schedule") {
                schedule_key(cfg, key, value);
            } else if (input == 0) {
                board_key(cfg.boards[std::size_t(board - 1)], key, value);
            } else {
                camera_key(cfg.boards[std::size_t(board - 1)].cameras[std::size_t(input - 1)], key,
                           value);
            }
            if (pos > text.size()) {
                break;
            }
        }
        // Camera sections may come before their board's section, so they are checked at the end.
        int boards = std::max(declared_boards_, 1);
        // With no [machine] boards key, the count is the highest [boardN] seen, with a minimum of
        // 1. With the key, that value is used, but it may not be below a described board. For
        // example, "boards = 2" together with [board3] fails, reported at the boards line.
        if (board_count_ >= 0) {
            if (declared_boards_ > board_count_) {
                line_ = board_count_line_;
                fail("boards = " + std::to_string(board_count_) + " but [board" +
                     std::to_string(declared_boards_) + "] is described");
            }
            boards = board_count_;
        }
        // Camera sections do not count as declared boards. [camera3.1] therefore fails when the
        // final count is 2, even though ensure_board already grew the vector.
        for (const Check& c : camera_boards_) {
            if (c.number > boards) {
                line_ = c.line;
                fail("board " + std::to_string(c.number) + " has no [board" +
                     std::to_string(c.number) + "] section");
            }
        }
        // After the checks above, this can only grow the vector. For example, "boards = 4" with
        // just [board1] default-constructs boards 2 to 4.
        cfg.boards.resize(std::size_t(boards));
        check_faults(cfg);
        return cfg;
    }

private:
    // Only grows the vector, so the board order and existing entries are kept.
    void ensure_board(MachineConfig& cfg, int board) {
        if (cfg.boards.size() < std::size_t(board)) {
            cfg.boards.resize(std::size_t(board));
        }
    }

    // board and input are reset first, so keys in [machine], [faults] and [schedule] never reach
    // board or camera handlers. rfind(x, 0) == 0 is a starts-with test: "board2" gives board 2,
    // while "board" alone fails as not a number.
    void open_section(MachineConfig& cfg, const std::string& s, int& board, int& input) {
        board = input = 0;
        if (s == "machine" || s == "faults" || s == "schedule") {
            return;
        }
        if (s.rfind("board", 0) == 0) {
            board = int(number(std::string_view(s).substr(5), 1, 8));
            ensure_board(cfg, board);
            declared_boards_ = std::max(declared_boards_, board);
            return;
        }
        if (s.rfind("camera", 0) == 0) {
            // For example, "camera2.3" means board 2, input 3. Input is limited to
            // 1..kCrosspointInputs.
            const std::string_view rest = std::string_view(s).substr(6);
            const std::size_t dot = rest.find('.');
            if (dot == std::string_view::npos) {
                fail("camera section must be [cameraB.I] (board, input)");
            }
            board = int(number(rest.substr(0, dot), 1, 8));
            input = int(number(rest.substr(dot + 1), 1, kCrosspointInputs));
            ensure_board(cfg, board);
            camera_boards_.push_back({line_, true, board});
            return;
        }
        fail("unknown section [" + s + "]");
    }

    // Flags take 0 or 1 only. The line of 'boards' is kept so that parse() can point at it if the
    // count turns out too small.
    void machine_key(MachineConfig& cfg, const std::string& key, std::string_view value) {
        if (key == "bridge") {
            cfg.bridge_fitted = number(value, 0, 1) != 0;
        } else if (key == "bridge_dword50") {
            cfg.bridge_dword50 = std::uint32_t(number(value, 0, 0xFFFFFFFFll));
        } else if (key == "pll_lock_ms") {
            cfg.pll_lock_ms = std::uint32_t(number(value, 0, 10000));
        } else if (key == "boards") {
            board_count_ = int(number(value, 0, 8));
            board_count_line_ = line_;
        } else if (key == "crosspoint_busy_ms") {
            cfg.crosspoint_busy_ms = std::uint32_t(number(value, 0, 10000));
        } else if (key == "monitor_log") {
            cfg.monitor_log = std::string(value);
        } else if (key == "record_log") {
            cfg.record_log = std::string(value);
        } else {
            fail("unknown key '" + key + "' in [machine]");
        }
    }

    // A chips line replaces the whole list. New entries take the revision of the current first
    // chip, or 0x11 if the list is empty. A revision line sets only the chips listed so far, so it
    // must follow chips to take effect. The bus keys are range-checked against kMaxChipsPerBoard,
    // not against the chips list.
    void board_key(BoardConfig& b, const std::string& key, std::string_view value) {
        if (key == "chips") {
            const auto ids = numbers(value, 1, kMaxChipsPerBoard, 0, 0xFFFF);
            const std::uint8_t revision = b.chips.empty() ? 0x11 : b.chips.front().revision;
            b.chips.clear();
            for (long long id : ids) {
                if (id != 0x0350 && id != 0x0351 && id != 0x036E && id != 0x036F) {
                    fail("device id must be 0x0350, 0x0351, 0x036E or 0x036F");
                }
                b.chips.push_back(ChipConfig{std::uint16_t(id), revision});
            }
        } else if (key == "revision") {
            for (ChipConfig& c : b.chips) {
                c.revision = std::uint8_t(number(value, 0, 255));
            }
        } else if (key == "irq") {
            b.irq = std::uint8_t(number(value, 0, 255));
        } else if (key == "crosspoint_bus") {
            b.crosspoint_bus = int(number(value, 1, kMaxChipsPerBoard));
        } else if (key == "dac_bus") {
            b.dac_bus = int(number(value, 1, kMaxChipsPerBoard));
        } else if (key == "relay_bus") {
            b.relay_bus = int(number(value, 1, kMaxChipsPerBoard));
        } else if (key == "sensor_bus") {
            b.sensor_bus = int(number(value, 1, kMaxChipsPerBoard));
        } else if (key == "relay_address") {
            const long long a = number(value, 0, 255);
            if (a != 0x42 && a != 0x72) {
                fail("relay_address must be 0x42 or 0x72");
            }
            b.relay_address = std::uint8_t(a);
        } else if (key == "sensor_address") {
            const long long a = number(value, 0, 255);
            if (a != 0x45 && a != 0x75) {
                fail("sensor_address must be 0x45 or 0x75");
            }
            b.sensor_address = std::uint8_t(a);
        } else {
            fail("unknown key '" + key + "' in a board section");
        }
    }

    // An object takes start_ms, duration_ms, x, y, width, height and, optionally, end_x and end_y.
    // With six values the end equals the start, so the object stays still. For example, "0, 5000,
    // 100, 200, 50, 50, 900, 200" moves from x 100 to x 900. Only the positions and sizes (index 2
    // on) are limited to 1000.
    void camera_key(CameraConfig& c, const std::string& key, std::string_view value) {
        if (key == "connected") {
            c.connected = number(value, 0, 1) != 0;
        } else if (key == "lines") {
            const long long lines = number(value, 0, 1000);
            if (lines != 625 && lines != 525) {
                fail("lines must be 625 or 525");
            }
            c.lines = int(lines);
        } else if (key == "noise") {
            c.noise = int(number(value, 0, 20));
        } else if (key == "drift") {
            c.drift = int(number(value, 0, 40));
        } else if (key == "object") {
            const auto v = numbers(value, 6, 8, 0, 0xFFFFFFFFll);
            for (std::size_t i = 2; i < v.size(); ++i) {
                if (v[i] > 1000) {
                    fail("object coordinates are per mille (0 to 1000)");
                }
            }
            SceneObject o;
            o.start_ms = std::uint32_t(v[0]);
            o.duration_ms = std::uint32_t(v[1]);
            o.x = int(v[2]);
            o.y = int(v[3]);
            o.width = int(v[4]);
            o.height = int(v[5]);
            o.end_x = v.size() == 8 ? int(v[6]) : o.x;
            o.end_y = v.size() == 8 ? int(v[7]) : o.y;
            c.objects.push_back(o);
        } else {
            fail("unknown key '" + key + "' in a camera section");
        }
    }

    // Each fault adds a Check, tested after parsing. Chip numbers (board = false) are limited by
    // the total chip count, and boards by the final board count. error_bits needs a non-zero mask
    // inside 0xFF000: 0x3000 passes, and 0x100 fails.
    void fault_key(MachineConfig& cfg, const std::string& key, std::string_view value) {
        if (key == "i2c_nack") {
            const auto v = numbers(value, 2, 2, 1, 1000000);
            cfg.faults.i2c_nack.push_back({int(v[0]), int(v[1])});
            checks_.push_back({line_, false, int(v[0])});
        } else if (key == "i2c_hang") {
            const int chip = int(number(value, 1, 32));
            cfg.faults.i2c_hang.push_back(chip);
            checks_.push_back({line_, false, chip});
        } else if (key == "crosspoint_readback") {
            const int board = int(number(value, 1, 8));
            cfg.faults.crosspoint_readback.push_back(board);
            checks_.push_back({line_, true, board});
        } else if (key == "error_bits") {
            const auto v = numbers(value, 2, 2, 0, 0xFFFFFFFFll);
            if (v[1] == 0 || (v[1] & ~0xFF000ll) != 0) {
                fail("error_bits must be INT_STAT bits 12 to 19");
            }
            cfg.faults.error_bits.push_back({int(v[0]), std::uint32_t(v[1])});
            checks_.push_back({line_, false, int(v[0])});
        } else {
            fail("unknown key '" + key + "' in [faults]");
        }
    }

    // The first value is a tick and the second a unit number, checked at the end as a board for
    // camera and sensor entries and as a chip otherwise. For example, "camera = 100, 1, 2, 0" sets
    // board 1, camera input 2 to 0 at tick 100. The input is limited by kCrosspointInputs or
    // kSensorInputs.
    void schedule_key(MachineConfig& cfg, const std::string& key, std::string_view value) {
        using Kind = ScheduledFault::Kind;
        ScheduledFault f;
        bool board = false;
        if (key == "error_bits" || key == "i2c_nack") {
            const auto v = numbers(value, 3, 3, 0, 0xFFFFFFFFll);
            f = {std::uint32_t(v[0]), key == "i2c_nack" ? Kind::I2cNack : Kind::ErrorBits,
                 int(v[1]), 0, std::uint32_t(v[2])};
            if (f.kind == Kind::ErrorBits && (f.value == 0 || (f.value & ~0xFF000u) != 0)) {
                fail("error_bits must be INT_STAT bits 12 to 19");
            }
            if (f.kind == Kind::I2cNack && (f.value < 1 || f.value > 1000000)) {
                fail("i2c_nack count must be 1 to 1000000");
            }
        } else if (key == "i2c_stuck") {
            const auto v = numbers(value, 2, 2, 0, 0xFFFFFFFFll);
            f = {std::uint32_t(v[0]), Kind::I2cStuck, int(v[1]), 0, 0};
        } else if (key == "camera" || key == "sensor") {
            const auto v = numbers(value, 4, 4, 0, 0xFFFFFFFFll);
            f = {std::uint32_t(v[0]), key == "camera" ? Kind::Camera : Kind::Sensor, int(v[1]),
                 int(v[2]), std::uint32_t(v[3])};
            const int inputs = f.kind == Kind::Camera ? kCrosspointInputs : kSensorInputs;
            if (f.input < 1 || f.input > inputs || f.value > 1) {
                fail("expected <tick>, <board>, <input>, <0 or 1>");
            }
            board = true;
        } else {
            fail("unknown key '" + key + "' in [schedule]");
        }
        cfg.schedule.push_back(f);
        checks_.push_back({line_, board, f.unit});
    }

    // Fault lines name chips and boards that may be declared further down: checked at the end.
    void check_faults(const MachineConfig& cfg) {
        // Chip numbers are checked against the total over all boards. With boards of 2 and 3
        // chips, any chip from 1 to 5 passes.
        int chips = 0;
        for (const BoardConfig& b : cfg.boards) {
            chips += int(b.chips.size());
        }
        for (const Check& c : checks_) {
            const int limit = c.board ? int(cfg.boards.size()) : chips;
            if (c.number < 1 || c.number > limit) {
                line_ = c.line;
                fail(std::string(c.board ? "board " : "chip ") + std::to_string(c.number) +
                     " does not exist");
            }
        }
    }

    // line is where the reference was written, board chooses the limit (boards or chips), and
    // number is the referenced unit.
    struct Check {
        int line;
        bool board;
        int number;
    };
    std::string name_;
    int line_ = 0;
    std::vector<Check> checks_;
    std::vector<Check> camera_boards_;
    // The highest N among the [boardN] headers seen.
    int declared_boards_ = 0;
    int board_count_ = -1; // [machine] boards, -1 = as described
    int board_count_line_ = 0;
};

} // namespace

// Keeps the line number apart from the text, so callers can read it without parsing the message.
ConfigError::ConfigError(int line, const std::string& message)
    : std::runtime_error(message), line_(line) {}

MachineConfig parse_config(std::string_view text, std::string_view name) {
    return Parser(name).parse(text);
}

// The text is read raw in binary mode; CR characters are later removed by trim. Errors name only
// the file name, not its directory.
MachineConfig load_config(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return MachineConfig{};
    }
    std::ostringstream text;
    text << in.rdbuf();
    MachineConfig cfg = parse_config(text.str(), file.filename().string());
    // A relative log path such as "mon.log" is made to sit beside the config file. Absolute paths
    // and empty values are left as they are.
    for (std::string* log : {&cfg.monitor_log, &cfg.record_log}) {
        if (!log->empty() && std::filesystem::path(*log).is_relative()) {
            *log = (file.parent_path() / *log).string();
        }
    }
    return cfg;
}

MachineConfig load_config() {
    // Loads machine.ini from platform::system_root(), passed through platform::resolve_path.
    return load_config(platform::resolve_path((platform::system_root() / "machine.ini").string()));
}

} // namespace machine
