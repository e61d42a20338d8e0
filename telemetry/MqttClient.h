#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "telemetry/BrokerSettings.h"

struct mosquitto;
struct mosquitto_message;

namespace velmora {

// One connection to an MQTT broker over libmosquitto. A thread of its own connects, runs the
// library's loop and, whatever ended a connection or failed to make one (refused, a name that does
// not resolve, TLS), tries again after a delay that grows from 1 s, doubling, to 30 s; it is back
// to 1 s after a connection that came up. The hooks run on that thread. Publishing never blocks and
// never lets a queue grow without bound:
// - a message is handed to the library while the connection is up and fewer than maxInFlight
//   messages wait for the broker's acknowledgement;
// - otherwise a retained message waits as the latest of its topic (a newer one replaces it), and
//   any other in a queue of at most maxQueued messages, the oldest dropped first and counted;
// - after every (re)connection the latest message of every retained topic is published again, once
//   the messages still unacknowledged from before have been acknowledged, so a broker that lost
//   its retained messages gets them back and an older one never lands after a newer one.
// Subscriptions are made again on every connection. Thread-safe; the hooks must not call Stop.
class MqttClient {
public:
    struct Message {
        std::string topic;
        std::string payload;
        int qos = 1;
        bool retain = false;
    };

    struct Options {
        BrokerSettings broker;
        std::string password;  // with broker.username; read from broker.passwordFile by the caller
        std::string clientId;  // empty: the library makes one
        std::optional<Message> will;
        std::size_t maxInFlight = 32;
        std::size_t maxQueued = 1024;
    };

    struct Hooks {
        // The connection came up (true: connected, and every subscription acknowledged, so that
        // what is published from then on arrives) or went down (false), with the library's reason.
        std::function<void(bool up, const std::string& reason)> connection;
        // A message of a subscription arrived.
        std::function<void(const std::string& topic, std::string_view payload, bool retained)>
            message;
    };

    struct Counters {
        bool connected = false;
        std::size_t inFlight = 0;
        std::size_t queued = 0;          // retained topics waiting plus queued messages
        std::uint64_t acknowledged = 0;  // messages the broker acknowledged (QoS 0: sent)
        std::uint64_t dropped = 0;       // messages the full queue had to drop
        std::uint64_t connections = 0;   // successful connections so far
    };

    MqttClient(Options options, Hooks hooks);
    // Stops as Stop does.
    ~MqttClient();
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Subscribes `filter` on every connection. Call before Start.
    void Subscribe(std::string filter, int qos = 1);

    // Sets up credentials, TLS and the will, and starts connecting on the client's thread. False,
    // with `error`, for settings the library refuses (an unreadable certificate, say); a broker
    // that cannot be reached is not an error: the client keeps trying.
    bool Start(std::string& error);

    // Any thread. See the class comment.
    void Publish(Message message);

    // Publishes `message` and waits up to `limit` for the broker's acknowledgement; false when the
    // connection is down or the acknowledgement does not come in time. For a last word before
    // Stop.
    bool PublishAndWait(Message message, std::chrono::milliseconds limit);

    // Disconnects cleanly (the broker sends no will) and ends the client's thread. Messages not
    // yet acknowledged are dropped. Harmless when not started or already stopped.
    void Stop();

    Counters Snapshot() const;

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

    // With lock_ held: hands what waits to the library while there is room.
    void FlushLocked();
    // With lock_ held: true when `message` went to the library.
    bool SendLocked(const Message& message);
    bool RoomLocked() const;
    // The client's thread: connects, loops, waits and connects again until Stop.
    void Run();

    Options options_;
    Hooks hooks_;
    std::vector<std::pair<std::string, int>> subscriptions_;
    // The subscriptions of this connection the broker has not acknowledged yet. The library's
    // thread only.
    std::set<int> subscribing_;
    mosquitto* mosq_ = nullptr;
    bool started_ = false;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex waitLock_;
    std::condition_variable stopSignal_;
    // Set by a connection that came up: the next delay starts again from the first.
    std::atomic<bool> cameUp_{false};

    mutable std::mutex lock_;
    bool connected_ = false;
    // Set at a reconnection while messages of the last connection are unacknowledged: retained
    // topics wait until they are, or until the deadline.
    bool draining_ = false;
    std::chrono::steady_clock::time_point drainDeadline_{};
    std::set<int> inFlight_;
    // The latest message of each retained topic, and the topics still to be sent.
    std::map<std::string, Message> retained_;
    std::set<std::string> retainedPending_;
    std::deque<Message> queue_;
    std::uint64_t acknowledged_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t connections_ = 0;
    std::condition_variable acknowledgedSignal_;
};

}  // namespace velmora
