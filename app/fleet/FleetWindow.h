#pragma once

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/fleet/FleetModel.h"
#include "telemetry/BrokerSettings.h"
#include "telemetry/MqttClient.h"

class QLabel;
class QListWidget;
class QTableWidget;

namespace velmora {

// The fleet window: every site that a gateway publishes to the broker named in section [fleet]
// of the console's configuration, one row a site (name, online / stale / link lost / offline,
// lock, satellite, azimuth and elevation against their targets, signal), the sites that need
// attention first, and the events of all sites merged in one coloured list. Messages arrive on
// the MQTT client's thread and are shown in batches at most kRefreshPeriod apart (a site turning
// stale is shown at once); only the rows that changed are written again. A payload that does not
// parse is counted in the status line and never shown. GUI thread only.
class FleetWindow : public QWidget {
public:
    using Clock = std::function<FleetModel::SteadyClock::time_point()>;
    // Faster than an operator reads, and the latest state is on screen well within a second.
    static constexpr std::chrono::milliseconds kRefreshPeriod{250};
    enum Column { kSite, kStatus, kLock, kSatellite, kAzimuth, kElevation, kSignal, kColumns };

    // Reads [fleet] of the configuration file at `configPath` and connects. A section that
    // cannot be used is said in the status line, and nothing connects. An empty `clock` means
    // the steady clock.
    static std::unique_ptr<FleetWindow> FromConfig(const std::string& configPath,
                                                   QWidget* parent = nullptr, Clock clock = {});

    // Connects to `broker` (password read by the caller), or shows `error` when it is not empty.
    FleetWindow(const BrokerSettings& broker, std::string password, std::string error,
                QWidget* parent = nullptr, Clock clock = {});
    ~FleetWindow() override;

    const FleetModel& Model() const { return model_; }
    QTableWidget& Table() { return *table_; }
    QListWidget& EventList() { return *events_; }
    QLabel& StatusLine() { return *statusLine_; }

    // Takes the messages that wait and shows them now (tests; the timer does it otherwise).
    void Refresh();

private:
    struct Pending {
        std::string topic;
        std::string payload;
        bool retained;
    };

    // What a row of the table shows now: it is written again only when one of these changes.
    struct ShownRow {
        const FleetModel::Site* site = nullptr;
        std::uint64_t revision = 0;
        FleetModel::Status status = FleetModel::Status::Unknown;
    };

    void OnMessage(const std::string& topic, std::string_view payload, bool retained);
    void OnConnection(bool up, const std::string& reason);
    void ScheduleRefresh();
    void ShowRows(FleetModel::SteadyClock::time_point now);
    void ShowEvents();
    void ShowStatusLine(FleetModel::SteadyClock::time_point now);
    void ScheduleStaleCheck(FleetModel::SteadyClock::time_point now);

    Clock clock_;
    FleetModel model_;
    std::string brokerAddress_;
    QTableWidget* table_ = nullptr;
    QListWidget* events_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QTimer refreshTimer_;
    QTimer staleTimer_;
    std::uint64_t eventsShown_ = 0;
    std::vector<ShownRow> shownRows_;

    std::mutex lock_;
    std::vector<Pending> pending_;
    bool connected_ = false;
    std::string connectionText_;
    std::atomic<bool> refreshPosted_{false};

    // Last: its thread calls into everything above until it is stopped.
    std::unique_ptr<MqttClient> client_;
};

}  // namespace velmora
