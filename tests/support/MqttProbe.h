/*
 * Connects to a broker on loopback and records what arrives, so that a test can block until an
 * expected message is there. The constructor returns only after the connection has been reported
 * up. The client's hooks append to messages_ under lock_ and signal arrived_, on which both
 * WaitFor overloads sleep. The list only grows, so a value taken from Count() can serve as the
 * `from` of a later wait that must ignore older messages.
 */
#pragma once

// A test's own MQTT client: subscribes, keeps every message that arrives and waits (bounded) for
// the ones a test expects. Built on the telemetry layer's client.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "telemetry/MqttClient.h"

namespace velmora::testing {

struct ReceivedMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class MqttProbe {
public:
    MqttProbe(int port, std::vector<std::string> filters, std::string username = {},
              std::string password = {}) {
        MqttClient::Options options;
        options.broker.host = "127.0.0.1";
        options.broker.port = port;
        options.broker.keepalive = 5;
        options.broker.username = std::move(username);
        options.password = std::move(password);
        MqttClient::Hooks hooks;
        hooks.message = [this](const std::string& topic, std::string_view payload, bool retained) {
            std::lock_guard guard(lock_);
            messages_.push_back({topic, std::string(payload), retained});
            arrived_.notify_all();
        };
        hooks.connection = [this](bool up, const std::string&) {
            std::lock_guard guard(lock_);
            connected_ = up;
            arrived_.notify_all();
        };
        client_ = std::make_unique<MqttClient>(std::move(options), std::move(hooks));
        // The filters are handed over before Start, so the client has them before it first
        // connects.
        for (std::string& filter : filters) {
            client_->Subscribe(std::move(filter));
        }
        std::string error;
        if (!client_->Start(error)) {
            throw std::runtime_error(error);
        }
        // Taken only after Start because the hooks need lock_ too; wait_for releases it while
        // sleeping, which lets connected_ change.
        std::unique_lock guard(lock_);
        if (!arrived_.wait_for(guard, std::chrono::seconds(10), [this] { return connected_; })) {
            throw std::runtime_error("the probe cannot connect to the broker");
        }
    }

    // The first message (from index `from` on) for which `match` holds, waiting up to `limit`.
    std::optional<ReceivedMessage> WaitFor(
        const std::function<bool(const ReceivedMessage&)>& match,
        std::chrono::milliseconds limit = std::chrono::seconds(15), std::size_t from = 0) {
        // `match` runs with lock_ held, so it must not call the probe's own locking methods such
        // as Count(). Each wake-up scans again from `from`; at the limit the predicate is tried
        // one last time, and an empty result means nothing matched.
        std::unique_lock guard(lock_);
        std::optional<ReceivedMessage> found;
        arrived_.wait_for(guard, limit, [&] {
            for (std::size_t i = from; i < messages_.size(); ++i) {
                if (match(messages_[i])) {
                    found = messages_[i];
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // The first message on `topic` with `payload` (any payload when empty).
    std::optional<ReceivedMessage> WaitFor(
        const std::string& topic, const std::string& payload = {},
        std::chrono::milliseconds limit = std::chrono::seconds(15), std::size_t from = 0) {
        return WaitFor(
            [&](const ReceivedMessage& message) {
                return message.topic == topic && (payload.empty() || message.payload == payload);
            },
            limit, from);
    }

    // Returns a copy, so the caller can iterate while the hooks keep appending.
    std::vector<ReceivedMessage> Messages() const {
        std::lock_guard guard(lock_);
        return messages_;
    }
    std::size_t Count() const {
        std::lock_guard guard(lock_);
        return messages_.size();
    }

    void Publish(const std::string& topic, const std::string& payload, bool retain = false) {
        client_->Publish({topic, payload, 1, retain});
    }

    MqttClient& client() { return *client_; }

private:
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<ReceivedMessage> messages_;
    bool connected_ = false;
    // Declared last and therefore destroyed first: its hooks use the mutex, condition and list
    // above, which have to outlive it.
    std::unique_ptr<MqttClient> client_;
};

}  // namespace velmora::testing
