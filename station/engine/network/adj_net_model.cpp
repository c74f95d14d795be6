/*
 * Holds the network settings dialog's logic with no widgets: each handler reads or writes the
 * settings, the network-on flag, the remote-station links and the listening socket, all passed in
 * by reference. FormShow takes an undo copy of the server port and the remote ports and addresses.
 * FormClose compares the tables with that copy to log a change, and FormDestroy compares them with
 * the copy from the last successful Save to decide whether to write the file again. Timer1Timer
 * copies the socket and link event flags into lamp arrays and clears the flags, and the grid
 * methods read only that copy.
 */
#include "adj_net_model.h"

#include "ipv4.h"
#include "base/dialog_log.h"
#include "settings/settings_files.h"

#include <win32/dialogs.h>

#include <algorithm>

namespace station {
namespace {

constexpr int kCaptionLine = 27;
constexpr int kDisconnectLine = 127;
constexpr int kConnectLine = 128;
constexpr int kFirstColumnLine = 137; // column 0, rows 0..10: lines 137..147

// Decimal digits only; saturates far above any port.
long long DigitsValue(const std::string& digits) {
    // Each step multiplies by ten, adds the digit and clamps at one billion, so long pasted text
    // cannot overflow: "70000" gives 70000, and twelve nines stay at 1000000000. Callers pass
    // digits only.
    long long value = 0;
    for (const char c : digits) {
        value = std::min(value * 10 + (c - '0'), 1'000'000'000LL);
    }
    return value;
}

// An optional sign and decimal digits, nothing else.
std::optional<long long> IntegerValue(const std::string& text) {
    // "" and a lone "-" or "+" give nullopt, "+80" gives 80 and "-5" gives -5. The caller checks
    // the range.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    for (std::size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return std::nullopt;
        }
    }
    // The clamp in DigitsValue keeps the value far inside long long, so negating it cannot
    // overflow.
    const long long value = DigitsValue(text.substr(i));
    return negative ? -value : value;
}

} // namespace

AdjNetModel::AdjNetModel(const BaseState& base, SettingsState& settings, bool& networkOn,
                         RemStations& links, ServerSocketPort& server)
    : base_(base), settings_(settings), network_on_(networkOn), links_(links), server_(server) {}

std::string AdjNetModel::Line(int n) const {
    return base_.LangList[n];
}

std::string AdjNetModel::Caption() const {
    return Line(kCaptionLine);
}

AdjNetModel::Undo AdjNetModel::current() const {
    return Undo{settings_.ServerPort, settings_.RemPorts, settings_.RemAddresses};
}

void AdjNetModel::FormShow() {
    // This copy is the baseline that FormClose compares with to decide whether to log the
    // changes-made line.
    undo_ = current();
    port_edit_enabled_ = false;
    LogDialogOpened(base_, Caption());
}

void AdjNetModel::beep() const {
    MessageBeep(MB_OK);
}

bool AdjNetModel::ServerPortEditKeyPress(char key) {
    if ((key >= '0' && key <= '9') || key == '\b') {
        return true;
    }
    beep();
    return false;
}

std::string AdjNetModel::ServerPortEditChange(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    bool beeped = false;
    // Example "7a0000": the digits are "70000", so the lengths differ and it beeps once. 70000 is
    // above 32767, so digits are trimmed to "7000" with no second beep. For "abc" it beeps twice:
    // once for the dropped letters and once for the empty result.
    if (digits.size() != text.size()) {
        beep(); // pasted text that is not all digits
        beeped = true;
    }
    if (!digits.empty() && DigitsValue(digits) > kPortEditMax) {
        if (!beeped) {
            beep();
        }
        // Dropping the last digit divides the value by about ten. The loop ends at the first value
        // within range, or when the text is empty.
        while (!digits.empty() && DigitsValue(digits) > kPortEditMax) {
            digits.pop_back();
        }
    }
    if (digits.empty()) {
        beep();
        digits.assign(1, '0');
    }
    // The value is at most 32767 here, so it fits the int32 field.
    settings_.ServerPort = static_cast<std::int32_t>(DigitsValue(digits));
    return digits;
}

void AdjNetModel::Button1Click() {
    LogDialogButton(base_, Line(kDisconnectLine));
    // Disconnect: closes the listening socket if it is open, unlocks the port edit, clears
    // network-on and closes the socket of every remote station that exists.
    if (server_.Active()) {
        server_.Close();
    }
    port_edit_enabled_ = true;
    network_on_ = false;
    for (int n = 1; n <= kRemoteStationCount; ++n) {
        if (RemStation* link = links_.Get(n)) {
            link->Socket().Close();
        }
    }
}

void AdjNetModel::Button2Click() {
    LogDialogButton(base_, Line(kConnectLine));
    port_edit_enabled_ = false;
    // Closing first lets Open take a changed ServerPort. NetworkOn is set whatever Open does, and
    // the on-line lamp follows server_.Active() on the next tick.
    if (server_.Active()) {
        server_.Close();
    }
    server_.Open(settings_.ServerPort); // a failure leaves the on-line lamp dark
    network_on_ = true;
}

void AdjNetModel::Timer1Timer() {
    // Lamp 0 is the listening socket. Lamps 1..5 follow kShown in order, so i == 2 (kSockError) is
    // lamp 3, kErrorLamp, and is drawn red.
    lamps_[0] = {server_.Active(), false};
    static constexpr SocketEvent kShown[] = {kSockConnect, kSockDisconnect, kSockError, kSockRead,
                                             kSockWrite};
    for (int i = 0; i < 5; ++i) {
        std::uint8_t& flag = links_.SocketEventFlags[static_cast<std::size_t>(kShown[i])];
        lamps_[static_cast<std::size_t>(i + 1)] = {flag != 0, i + 1 == kErrorLamp};
        // Clearing the flag after reading it means each event lights its lamp for one tick.
        flag = 0;
    }
    // Index 0 of grid_lamps_ is never filled, so a grid column number indexes it directly. A
    // missing station gets all lamps dark.
    for (int n = 1; n <= kRemoteStationCount; ++n) {
        auto& column = grid_lamps_[static_cast<std::size_t>(n)];
        RemStation* link = links_.Get(n);
        for (int e = 0; e < kLinkEventCount; ++e) {
            bool lit = false;
            if (link != nullptr) {
                std::uint8_t& flag = link->LinkEventFlags[static_cast<std::size_t>(e)];
                lit = flag != 0;
                flag = 0;
            }
            column[static_cast<std::size_t>(e)] = {lit, e == kLinkError};
        }
        // After the event rows are filled, row 10 is replaced with whether the link's own socket
        // is open.
        column[kLinkOpenRow - kFirstLampRow] = {link != nullptr && link->Socket().Active(), false};
    }
}

std::string AdjNetModel::CellText(int column, int row) const {
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) {
        return {};
    }
    if (column == 0) {
        return Line(kFirstColumnLine + row);
    }
    if (row == 0) {
        return std::to_string(column);
    }
    if (links_.Station(column) == nullptr) {
        return {};
    }
    const auto i = static_cast<std::size_t>(column - 1);
    if (row == kPortRow) {
        return std::to_string(settings_.RemPorts[i]);
    }
    if (row == kAddressRow) {
        return settings_.RemAddresses[i];
    }
    return {};
}

bool AdjNetModel::CellFixedColour(int column, int row) const {
    // Header cells are always on the fixed colour. Station cells are on it while the network is
    // on, which is also when Selectable refuses them.
    if (column == 0 || row == 0) {
        return true;
    }
    return network_on_;
}

std::optional<AdjNetModel::Lamp> AdjNetModel::CellLamp(int column, int row) const {
    if (column < 1 || column >= kColumns || row < kFirstLampRow || row >= kRows ||
        links_.Station(column) == nullptr) {
        return std::nullopt;
    }
    // Row 3 maps to index 0, up to row 10 at index 7.
    return grid_lamps_[static_cast<std::size_t>(column)]
                      [static_cast<std::size_t>(row - kFirstLampRow)];
}

bool AdjNetModel::Selectable(int column, int row) const {
    return column >= 1 && column < kColumns && (row == kPortRow || row == kAddressRow) &&
           !network_on_;
}

std::string AdjNetModel::GetEditText(int column, int row) const {
    if (column < 1 || column >= kColumns) {
        return {};
    }
    return CellText(column, row);
}

void AdjNetModel::SetEditText(int column, int row, const std::string& text) {
    if (column < 1 || column >= kColumns) {
        return;
    }
    RemStation* link = links_.Get(column);
    if (link == nullptr) {
        return;
    }
    const auto i = static_cast<std::size_t>(column - 1);
    if (row == kPortRow) {
        // "", "abc" or an out-of-range number falls back to kDefaultPort. The value was clamped at
        // one billion, so it fits the int cast. The link and the settings table both get the same
        // value.
        const std::optional<long long> value = IntegerValue(text);
        const std::int32_t port = value && ValidPort(static_cast<int>(*value))
                                      ? static_cast<std::int32_t>(*value)
                                      : kDefaultPort;
        link->Port = port;
        settings_.RemPorts[i] = port;
    } else if (row == kAddressRow) {
        link->Address = text;
        settings_.RemAddresses[i] = text;
    }
}

std::vector<std::string> AdjNetModel::ConnectionLines() const {
    return links_.ConnectionLines(base_.LangList);
}

void AdjNetModel::FormClose() {
    // All three fields are compared, including every remote port and address.
    if (!(current() == undo_)) {
        LogDialogChanged(base_, Caption());
    }
}

bool AdjNetModel::Save() {
    if (!SaveNetIni(base_, settings_)) {
        return false;
    }
    // FormDestroy uses this copy to skip rewriting a file that already holds the tables.
    saved_ = current();
    return true;
}

bool AdjNetModel::FormDestroy() {
    // A second call returns true without logging or writing.
    if (destroyed_) {
        return true;
    }
    destroyed_ = true;
    LogDialogClosed(base_, Caption());
    // saved_ is empty until a Save succeeds, so an empty saved_ never equals current() and the
    // file is written.
    return saved_ == current() || Save();
}

} // namespace station
