#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "protocol/StatusReceiver.h"
#include "resources/StringTable.h"
#include "serial/SerialPort.h"
#include "telemetry/MqttClient.h"
#include "telemetry/SiteState.h"
#include "tools/gateway/GatewayConfig.h"
#include "tools/gateway/PortReopener.h"

namespace velmora {

// One antenna served by the gateway: its serial link with the console's own receiver, the state
// kept from its reports, and its own MQTT connection, whose will publishes "offline" for it.
// The link's monitor thread, its connecting thread (a remote port) and the MQTT thread only queue
// and call `wake`; everything else runs on the gateway's loop thread through Service, which never
// waits for a server: a remote port's connection is begun and its outcome taken when it comes.
class SiteLink : private SerialPortOwner {
public:
    using SteadyClock = std::chrono::steady_clock;

    // `wake` tells the loop thread that Service has work; any thread calls it.
    SiteLink(SiteConfig config, MqttClient::Options broker, const StringTable& strings,
             std::function<void()> wake);
    ~SiteLink() override;
    SiteLink(const SiteLink&) = delete;
    SiteLink& operator=(const SiteLink&) = delete;

    // Starts the MQTT connection and opens the port (a port that cannot be opened now is
    // link-lost and waited for; a remote port begins to connect and Service takes the outcome).
    // False, with `error`, when the MQTT settings cannot be used or the site's catalogue cannot be
    // read.
    bool Start(std::string& error);

    // Loop thread: takes the reports, commands and link changes that wait, reopens a lost port
    // when its reopener says so, and publishes the state when it changed and is due.
    void Service(SteadyClock::time_point now);
    // The next moment Service must run although nothing wakes it.
    std::optional<SteadyClock::time_point> NextDeadline() const;
    // The reopener's descriptor (-1 for none), readable when Service should run.
    int ReopenDescriptor() const { return reopener_.Descriptor(); }

    // Loop thread, at the end: "offline" is published and acknowledged (waiting up to `limit`),
    // the connection closed and the port closed.
    void Shutdown(std::chrono::milliseconds limit);

    const SiteConfig& Config() const { return config_; }
    bool LinkOpen() const { return serial_.IsOpen() && !serial_.IsDeviceLost(); }
    MqttClient::Counters Broker() const { return mqtt_->Snapshot(); }
    std::uint64_t StatesPublished() const { return statesPublished_; }

    // Reports are taken at most this often, so a fast line wakes the loop a bounded number of
    // times a second; none is lost meanwhile, they wait in the receiver.
    static constexpr std::chrono::milliseconds kTakePeriod{50};

private:
    // SerialPortOwner.
    void HandOffFrame(StatusFrame block) override;
    void ReportError(const std::string& text) override;
    void ServeUntil(const std::function<bool()>& finished) override;
    void WakeOwner() override;
    void DeviceLost() override;

    void TryOpen(SteadyClock::time_point now);
    // The open TryOpen began has ended, the port open (`opened`) or not.
    void OpenEnded(bool opened, SteadyClock::time_point now);
    void LinkLost(SteadyClock::time_point now);
    void SetAvailability(const char* availability);
    void TakeReports(SteadyClock::time_point now);
    void HandleCommands();
    void PublishState(SteadyClock::time_point now);
    void ReloadSatelliteNames();

    SiteConfig config_;
    const StringTable& strings_;
    std::function<void()> wake_;
    std::string stateTopic_;
    std::string eventTopic_;
    std::string availabilityTopic_;
    std::string resultTopic_;

    StatusReceiver receiver_;
    SiteState state_;
    std::unique_ptr<MqttClient> mqtt_;
    PortReopener reopener_;

    std::mutex serveLock_;
    std::condition_variable served_;
    std::atomic<bool> deviceLost_{false};
    std::mutex commandLock_;
    std::deque<std::string> commands_;
    static constexpr std::size_t kMaxWaitingCommands = 16;

    bool stateDirty_ = false;
    bool reportsWaiting_ = false;
    std::optional<SteadyClock::time_point> lastPublish_;
    std::optional<SteadyClock::time_point> lastTake_;
    std::chrono::nanoseconds period_;
    std::uint64_t statesPublished_ = 0;
    const char* availability_ = nullptr;
    std::vector<SiteEvent> events_;

    // Last, so that it is closed first: its monitor thread uses everything above.
    SerialPort serial_;
};

}  // namespace velmora
