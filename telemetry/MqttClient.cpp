/*
 * Keeps an MQTT connection going on a thread of its own while other threads publish through it.
 * Start configures the library handle and launches Run, which connects, drives the library's loop
 * and reconnects after growing pauses; the callbacks run on that thread from within the loop.
 * Publish stores a message, and FlushLocked hands stored ones to the library as the connection and
 * the in-flight limit allow, prompted by a publish, a new connection or an acknowledgement.
 * Connection state, stores and counters are shared under lock_, which is not held while a hook
 * runs.
 */
#include "telemetry/MqttClient.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace velmora {
namespace {

constexpr unsigned kReconnectFirstDelay = 1;  // seconds
constexpr unsigned kReconnectLastDelay = 30;

// The library is set up once per process, before the first client, and never torn down: clients
// may come and go until the process ends.
void InitLibraryOnce() {
    static const int initialised = mosquitto_lib_init();
    (void)initialised;
}

// A zero code means that this side asked for the disconnection, as Stop does; other codes are the
// library's errors.
std::string ReasonText(int rc) {
    return rc == 0 ? std::string("clean disconnection") : std::string(mosquitto_strerror(rc));
}

}  // namespace

MqttClient::MqttClient(Options options, Hooks hooks)
    : options_(std::move(options)), hooks_(std::move(hooks)) {
    InitLibraryOnce();
}

MqttClient::~MqttClient() {
    // The thread must be gone before the handle is destroyed, since its loop uses it. Stop does
    // nothing after a failed Start, but the handle may exist even then.
    Stop();
    if (mosq_ != nullptr) {
        mosquitto_destroy(mosq_);
    }
}

// Only noted here; OnConnect sends the list on every connection. It reads the list on the client's
// thread without a lock, so filters must be added before Start.
void MqttClient::Subscribe(std::string filter, int qos) {
    subscriptions_.emplace_back(std::move(filter), qos);
}

bool MqttClient::Start(std::string& error) {
    if (started_) {
        return true;
    }
    // A null id lets the library make one up, which it permits only with the clean session asked
    // for in the next call.
    const char* id = options_.clientId.empty() ? nullptr : options_.clientId.c_str();
    mosq_ = mosquitto_new(id, true, this);
    if (mosq_ == nullptr) {
        error = "cannot create an MQTT client";
        return false;
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(mosq_, &MqttClient::OnConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttClient::OnDisconnect);
    mosquitto_publish_callback_set(mosq_, &MqttClient::OnPublish);
    mosquitto_subscribe_callback_set(mosq_, &MqttClient::OnSubscribe);
    mosquitto_message_callback_set(mosq_, &MqttClient::OnMessage);
    // The library's calls are made from several threads: publishing on the callers', the loop on
    // the client's own.
    mosquitto_threaded_set(mosq_, true);

    const BrokerSettings& broker = options_.broker;
    int rc = MOSQ_ERR_SUCCESS;
    if (!broker.username.empty()) {
        rc = mosquitto_username_pw_set(
            mosq_, broker.username.c_str(),
            options_.password.empty() ? nullptr : options_.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS) {
            error = std::string("the username cannot be used: ") + mosquitto_strerror(rc);
            return false;
        }
    }
    if (broker.Tls()) {
        rc = mosquitto_tls_set(mosq_, broker.caFile.c_str(), nullptr,
                               broker.certFile.empty() ? nullptr : broker.certFile.c_str(),
                               broker.keyFile.empty() ? nullptr : broker.keyFile.c_str(), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "the TLS files cannot be used (ca_file " + broker.caFile +
                    (broker.certFile.empty() ? "" : ", cert_file " + broker.certFile) +
                    "): " + mosquitto_strerror(rc);
            return false;
        }
    }
    // The will travels in the connect request, so it has to be set before the thread starts
    // connecting.
    if (options_.will) {
        const Message& will = *options_.will;
        rc = mosquitto_will_set(mosq_, will.topic.c_str(), static_cast<int>(will.payload.size()),
                                will.payload.data(), will.qos, will.retain);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = std::string("the will cannot be set: ") + mosquitto_strerror(rc);
            return false;
        }
    }
    stopping_ = false;
    thread_ = std::thread(&MqttClient::Run, this);
    started_ = true;
    return true;
}

void MqttClient::Run() {
    const BrokerSettings& broker = options_.broker;
    unsigned delay = kReconnectFirstDelay;
    bool first = true;
    while (!stopping_) {
        // Non-blocking: a broker that does not answer is found out by the loop, not waited for
        // here, so Stop is never held up by it.
        const int rc = first ? mosquitto_connect_async(mosq_, broker.host.c_str(), broker.port,
                                                       broker.keepalive)
                             : mosquitto_reconnect_async(mosq_);
        first = false;
        if (rc == MOSQ_ERR_SUCCESS) {
            // One pass waits at most 1000 ms for traffic, so stopping_ is looked at again even on
            // a silent connection.
            while (!stopping_ && mosquitto_loop(mosq_, 1000, 1) == MOSQ_ERR_SUCCESS) {
            }
        } else if (hooks_.connection) {
            hooks_.connection(false, rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno))
                                                          : std::string(mosquitto_strerror(rc)));
        }
        // Without a successful connection the pauses run 1, 2, 4, 8, 16 and then 30 seconds, 32
        // being capped. A connection that came up since the last pause starts the row again at 1.
        if (cameUp_.exchange(false)) {
            delay = kReconnectFirstDelay;
        }
        std::unique_lock wait(waitLock_);
        stopSignal_.wait_for(wait, std::chrono::seconds(delay),
                             [this] { return stopping_.load(); });
        delay = std::min(delay * 2, kReconnectLastDelay);
    }
}

// Must not be called from a hook: hooks run on the thread that is joined here.
void MqttClient::Stop() {
    if (!started_) {
        return;
    }
    started_ = false;
    {
        // Setting the flag under waitLock_ keeps it from falling between Run's check of the
        // predicate and its sleep, where the notification would be lost and the full pause waited
        // out.
        std::lock_guard wait(waitLock_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    mosquitto_disconnect(mosq_);
    thread_.join();
    std::lock_guard guard(lock_);
    // No callback can set this again, as the thread has ended. Waiters in PublishAndWait also
    // require connected_, so clearing the ids does not look like an acknowledgement to them.
    connected_ = false;
    inFlight_.clear();
    acknowledgedSignal_.notify_all();
}

void MqttClient::Publish(Message message) {
    std::lock_guard guard(lock_);
    // A retained topic keeps just its newest message: two publishes while offline send the second
    // alone. Other messages queue in order, and beyond maxQueued the oldest go; with a limit of 2,
    // a, b and c leave b and c and raise dropped_ by one.
    if (message.retain) {
        // Copied first, because the message is moved from before the topic is used again.
        const std::string topic = message.topic;
        retained_[topic] = std::move(message);
        retainedPending_.insert(topic);
    } else {
        queue_.push_back(std::move(message));
        while (queue_.size() > options_.maxQueued) {
            queue_.pop_front();
            ++dropped_;
        }
    }
    FlushLocked();
}

// Sends at once, past the queue and the in-flight limit. Not for use in a hook: the
// acknowledgement arrives on the thread that would be waiting.
bool MqttClient::PublishAndWait(Message message, std::chrono::milliseconds limit) {
    std::unique_lock guard(lock_);
    if (!connected_ || mosq_ == nullptr) {
        return false;
    }
    if (message.retain) {
        retained_[message.topic] = message;
        // This call sends the topic itself, so a pending older value must not follow it. The copy
        // in retained_ serves later connections.
        retainedPending_.erase(message.topic);
    }
    int mid = 0;
    if (mosquitto_publish(mosq_, &mid, message.topic.c_str(),
                          static_cast<int>(message.payload.size()), message.payload.data(),
                          message.qos, message.retain) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    if (message.qos == 0) {
        return true;
    }
    inFlight_.insert(mid);
    // The wait releases lock_, which OnPublish needs to remove the id. After a timeout the message
    // may still be delivered.
    return acknowledgedSignal_.wait_for(
        guard, limit, [this, mid] { return !inFlight_.contains(mid) && connected_; });
}

MqttClient::Counters MqttClient::Snapshot() const {
    // One lock for all the figures, so they belong to the same moment.
    std::lock_guard guard(lock_);
    return Counters{connected_,    inFlight_.size(), retainedPending_.size() + queue_.size(),
                    acknowledged_, dropped_,         connections_};
}

bool MqttClient::RoomLocked() const {
    return connected_ && inFlight_.size() < options_.maxInFlight;
}

// The caller holds lock_ across the publish and the insert, so OnPublish cannot look for the id
// before it is there. QoS 0 has no acknowledgement and counts as done on handing over; OnPublish
// does not find its id and so does not count it twice.
bool MqttClient::SendLocked(const Message& message) {
    int mid = 0;
    const int rc = mosquitto_publish(mosq_, &mid, message.topic.c_str(),
                                     static_cast<int>(message.payload.size()),
                                     message.payload.data(), message.qos, message.retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        return false;
    }
    if (message.qos > 0) {
        inFlight_.insert(mid);
    } else {
        ++acknowledged_;
    }
    return true;
}

// Retained topics go before the queue. With maxInFlight 2, one pending topic and three queued
// messages, all QoS 1, the topic and the first message go out, and each acknowledgement then lets
// another follow. No timer runs for the drain deadline; it is checked when this is called.
void MqttClient::FlushLocked() {
    if (draining_) {
        // Messages of the last connection that never come back acknowledged must not hold the
        // retained topics for ever.
        if (!inFlight_.empty() && std::chrono::steady_clock::now() < drainDeadline_) {
            return;
        }
        inFlight_.clear();
        draining_ = false;
    }
    while (RoomLocked() && !retainedPending_.empty()) {
        const auto topic = retainedPending_.begin();
        // Every pending topic has its entry in retained_, which is never removed. The topic leaves
        // the pending set only after a successful send, so a failure keeps it for the next flush.
        if (!SendLocked(retained_.at(*topic))) {
            return;
        }
        retainedPending_.erase(topic);
    }
    while (RoomLocked() && !queue_.empty()) {
        if (!SendLocked(queue_.front())) {
            return;
        }
        queue_.pop_front();
    }
}

void MqttClient::OnConnect(mosquitto* mosq, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    // With protocol 3.1.1 this is the broker's connack code, not a library error, hence the
    // different text function.
    if (rc != 0) {
        if (client->hooks_.connection) {
            client->hooks_.connection(false, mosquitto_connack_string(rc));
        }
        return;
    }
    // Touched only by callbacks on the client's thread, so it needs no lock. Ids left from a lost
    // connection would otherwise hold back the report of this one.
    client->subscribing_.clear();
    for (const auto& [filter, qos] : client->subscriptions_) {
        int mid = 0;
        if (mosquitto_subscribe(mosq, &mid, filter.c_str(), qos) == MOSQ_ERR_SUCCESS) {
            client->subscribing_.insert(mid);
        }
    }
    {
        std::lock_guard guard(client->lock_);
        client->connected_ = true;
        client->cameUp_ = true;
        ++client->connections_;
        // Every retained topic is sent again on each connection, so the broker gets the current
        // values back.
        for (const auto& [topic, message] : client->retained_) {
            client->retainedPending_.insert(topic);
        }
        // The library sends the unacknowledged messages of the last connection again right
        // after this; the retained topics follow once they are acknowledged.
        client->draining_ = !client->inFlight_.empty();
        client->drainDeadline_ = std::chrono::steady_clock::now() +
                                 std::chrono::seconds(client->options_.broker.keepalive);
        client->FlushLocked();
    }
    // Messages published before the broker has taken a subscription never reach it.
    if (client->subscribing_.empty() && client->hooks_.connection) {
        client->hooks_.connection(true, "connected");
    }
}

void MqttClient::OnSubscribe(mosquitto*, void* self, int mid, int, const int*) {
    auto* client = static_cast<MqttClient*>(self);
    // With two filters the first answer leaves one id and the second empties the set, which
    // reports the connection once. An id not in the set reports nothing.
    if (client->subscribing_.erase(mid) != 0 && client->subscribing_.empty() &&
        client->hooks_.connection) {
        client->hooks_.connection(true, "connected");
    }
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    {
        std::lock_guard guard(client->lock_);
        // The in-flight ids stay, since OnConnect decides from them whether the next connection
        // has to drain first.
        client->connected_ = false;
        client->acknowledgedSignal_.notify_all();
    }
    if (client->hooks_.connection) {
        client->hooks_.connection(false, ReasonText(rc));
    }
}

void MqttClient::OnPublish(mosquitto*, void* self, int mid) {
    auto* client = static_cast<MqttClient*>(self);
    std::lock_guard guard(client->lock_);
    if (client->inFlight_.erase(mid) != 0) {
        ++client->acknowledged_;
    }
    // The last old acknowledgement ends the drain, so the flush below can send the retained topics
    // that were held back.
    if (client->draining_ && client->inFlight_.empty()) {
        client->draining_ = false;
    }
    client->acknowledgedSignal_.notify_all();
    client->FlushLocked();
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* client = static_cast<MqttClient*>(self);
    if (client->hooks_.message && message->topic != nullptr) {
        // Topic and payload belong to the library and are freed after the callback, so the hook
        // must copy what it keeps. An empty message may carry a null payload and is passed on as
        // an empty view.
        client->hooks_.message(
            message->topic,
            std::string_view(
                static_cast<const char*>(message->payload),
                message->payload == nullptr ? 0 : static_cast<std::size_t>(message->payloadlen)),
            message->retain);
    }
}

}  // namespace velmora
