/*
 * Owns the listening socket, the remote-station links, one reconnect timer per link and the
 * connect timer. The links get viewer_ as their archive-answer target and server_ for incoming
 * connections, whose events go back to links_. Each link's Qt timer follows the link's
 * ReconnectTimerEnabled flag through sync_timer, which runs after every tick, on the link's
 * OnTimerChanged and after the links are created or freed.
 */
#include "station_network.h"

#include "ui/main/main_form.h"
#include "ui/network/client_socket_adapter.h"

namespace station {

namespace {
constexpr int kReconnectMs = 1000;
constexpr int kConnectTimerMs = 4000;
} // namespace

StationNetwork::StationNetwork(TMain_Kastrel_Form& form, StationState& state, LiveStation& live,
                               StationArchive& archive, DialogRegistry& dialogs)
    : form_(form), state_(state), dialogs_(dialogs), archive_(archive),
      links_(RemHost{state.Settings, state.NetworkOn, live, archive.Fixed, viewer_, nullptr,
                     [&archive] { return archive.Context(); }},
             server_, [](ClientSocketEvents& events) {
                 return std::make_unique<ClientSocketAdapter>(events);
             }) {
    server_.SetEvents(&links_);
    // Links are numbered 1 to kRemoteStationCount; the array has one extra entry, so index 0 goes
    // unused.
    for (int n = 1; n <= kRemoteStationCount; ++n) {
        QTimer& timer = ReconnectTimer(n);
        timer.setInterval(kReconnectMs);
        connect(&timer, &QTimer::timeout, this, [this, n] {
            if (RemStation* r = links_.Get(n)) {
                r->ReconnectTimerTimer();
            }
            sync_timer(n);
        });
    }
    connect_timer_.setInterval(kConnectTimerMs);
    connect(&connect_timer_, &QTimer::timeout, this, [this] { ConnectTimerTimer(); });
    form_.ConnectItem("AdjNetMenu", [this] { AdjNetMenuClick(); });
}

StationNetwork::~StationNetwork() {
    CloseNetwork();
    server_.SetEvents(nullptr);
}

void StationNetwork::sync_timer(int n) {
    QTimer& timer = ReconnectTimer(n);
    const RemStation* r = links_.Get(n);
    const bool on = r != nullptr && r->ReconnectTimerEnabled;
    // Only a change of state touches the timer, so a running timer is not restarted and its
    // interval keeps counting.
    if (on && !timer.isActive()) {
        timer.start();
    } else if (!on && timer.isActive()) {
        timer.stop();
    }
}

void StationNetwork::CreateRemoteStations() {
    links_.CreateAll();
    for (int n = 1; n <= kRemoteStationCount; ++n) {
        if (RemStation* r = links_.Get(n)) {
            r->OnTimerChanged = [this, n] { sync_timer(n); };
        }
        sync_timer(n);
    }
    connect_timer_.start();
}

bool StationNetwork::OpenServerSocket() {
    // An open socket is closed first, so a repeated call reopens on the current ServerPort.
    if (server_.Active()) {
        server_.Close();
    }
    return server_.Open(state_.Settings.ServerPort);
}

void StationNetwork::CloseNetwork() {
    connect_timer_.stop();
    server_.Close();
    links_.FreeAll();
    for (int n = 1; n <= kRemoteStationCount; ++n) {
        sync_timer(n);
    }
}

void StationNetwork::AdjNetMenuClick() {
    TAdjNetForm* dialog = OpenSettingsDialog<TAdjNetForm>(dialogs_, SettingsDialog::AdjNet, [this] {
        return new TAdjNetForm(state_.Base, state_.Settings, state_.NetworkOn, links_, server_);
    });
    if (dialog != nullptr) {
        adj_net_form_ = dialog;
    }
}

void StationNetwork::ConnectTimerTimer() {
    links_.ConnectTimerTimer();
    if (adj_net_form_ && dialogs_.IsOpen(SettingsDialog::AdjNet)) {
        adj_net_form_->ShowConnections();
    }
}

} // namespace station
