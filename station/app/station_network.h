// The remote-station links in the program: the twenty links on the platform's sockets, the
// main form's listening socket `ServerSocket`, each link's 1000 ms reconnect timer, the main
// form's 4 s `ConnectTimer` and the network settings dialog from `AdjNetMenu`. As start-up's
// `NetworkPort` it creates the links, opens the listening socket and takes both down at the
// end.
#pragma once

#include "base/settings_dialogs.h"
#include "camera/station_archive.h"
#include "lifecycle/network_port.h"
#include "lifecycle/station_state.h"
#include "live/live_ports.h"
#include "network/rem_stations.h"
#include "network/viewer_port.h"
#include "ui/network/adj_net_form.h"
#include "ui/network/server_socket_adapter.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>

class TMain_Kastrel_Form;

namespace station {

// The live engine's `RemotePort` before the links exist (the links need the live engine):
// forwards to `Target`, and is `NoRemotes` while it is null.
class RemotesForward : public RemotePort {
public:
    RemotePort* Target = nullptr;

    bool Exists(int n) const override { return Target != nullptr && Target->Exists(n); }
    bool Subscribed(int n, int chip, int camera) const override {
        return Target != nullptr && Target->Subscribed(n, chip, camera);
    }
    void RenewSubscription(int n, int chip, int camera, bool jpeg, std::int16_t quality) override {
        if (Target != nullptr) {
            Target->RenewSubscription(n, chip, camera, jpeg, quality);
        }
    }
    void SendTick(int n) override {
        if (Target != nullptr) {
            Target->SendTick(n);
        }
    }
    void RequestMonitorSwitch(int n, std::int16_t camera, std::int16_t monitor) override {
        if (Target != nullptr) {
            Target->RequestMonitorSwitch(n, camera, monitor);
        }
    }
};

class StationNetwork : public QObject, public NetworkPort {
public:
    // `form`, `state`, `live`, `archive` and `dialogs` outlive this object.
    StationNetwork(TMain_Kastrel_Form& form, StationState& state, LiveStation& live,
                   StationArchive& archive, DialogRegistry& dialogs);
    ~StationNetwork() override;
    StationNetwork(const StationNetwork&) = delete;
    StationNetwork& operator=(const StationNetwork&) = delete;

    RemStations& Links() { return links_; }
    ServerSocketAdapter& ServerSocket() { return server_; }
    QTimer& ConnectTimer() { return connect_timer_; }
    QTimer& ReconnectTimer(int n) { return reconnect_[static_cast<std::size_t>(n)]; }
    // Where the links' archive answers go (null: nowhere).
    void SetViewer(ViewerPort* viewer) { viewer_.Target = viewer; }
    // The open network settings dialog, or null.
    TAdjNetForm* AdjNetForm() const { return adj_net_form_; }

    // ---- NetworkPort ----
    void CreateRemoteStations() override;
    bool OpenServerSocket() override;
    void CloseNetwork() override;

    // AdjNetMenuClick: the network settings dialog, unless it is open.
    void AdjNetMenuClick();
    void ConnectTimerTimer();

private:
    // Brings link n's Qt timer in line with its ReconnectTimerEnabled.
    void sync_timer(int n);

    TMain_Kastrel_Form& form_;
    StationState& state_;
    DialogRegistry& dialogs_;
    StationArchive& archive_;
    ViewerForward viewer_;
    ServerSocketAdapter server_;
    RemStations links_;
    std::array<QTimer, kRemoteStationCount + 1> reconnect_;
    QTimer connect_timer_;
    QPointer<TAdjNetForm> adj_net_form_;
};

} // namespace station
