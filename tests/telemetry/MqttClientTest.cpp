#include "telemetry/MqttClient.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttProbe.h"

namespace velmora {
namespace {

using testing::MosquittoBroker;
using testing::MqttProbe;
using testing::ReceivedMessage;

MqttClient::Options Options(int port, std::size_t maxQueued) {
    MqttClient::Options options;
    options.broker.host = "127.0.0.1";
    options.broker.port = port;
    options.broker.keepalive = 5;
    options.maxQueued = maxQueued;
    return options;
}

// A broker that is not there yet: the queue stays within its bound, retained topics keep only
// their latest message, and once the broker is up the latest arrives and nothing older after it.
TEST(MqttClientTest, WithoutABrokerTheQueueIsBoundedAndTheLatestRetainedArrives) {
    MosquittoBroker broker;
    broker.Stop();
    MqttClient client(Options(broker.port(), 10), {});
    std::string error;
    ASSERT_TRUE(client.Start(error)) << error;
    for (int i = 0; i < 500; ++i) {
        client.Publish({"velmora/roof/event", "event " + std::to_string(i), 1, false});
        client.Publish({"velmora/roof/state", "state " + std::to_string(i), 1, true});
    }
    MqttClient::Counters counters = client.Snapshot();
    EXPECT_FALSE(counters.connected);
    EXPECT_EQ(counters.queued, 11u);  // ten events and one retained topic
    EXPECT_EQ(counters.dropped, 490u);

    broker.Start();
    MqttProbe probe(broker.port(), {"velmora/#"});
    ASSERT_TRUE(probe.WaitFor("velmora/roof/state", "state 499"));
    ASSERT_TRUE(probe.WaitFor("velmora/roof/event", "event 499"));
    for (const ReceivedMessage& message : probe.Messages()) {
        EXPECT_TRUE(message.payload == "state 499" || message.payload.starts_with("event 49"))
            << message.payload;
    }
}

// A broker restarted without its retained messages gets them back from the client, without a
// new publish.
TEST(MqttClientTest, RetainedTopicsArePublishedAgainAfterAReconnection) {
    MosquittoBroker broker;
    MqttClient client(Options(broker.port(), 10), {});
    std::string error;
    ASSERT_TRUE(client.Start(error)) << error;
    client.Publish({"velmora/roof/availability", "online", 1, true});
    {
        MqttProbe probe(broker.port(), {"velmora/#"});
        ASSERT_TRUE(probe.WaitFor("velmora/roof/availability", "online"));
    }
    broker.Stop();
    broker.Start();
    MqttProbe probe(broker.port(), {"velmora/#"});
    // Within the library's first reconnection delays.
    const std::optional<ReceivedMessage> back =
        probe.WaitFor("velmora/roof/availability", "online", std::chrono::seconds(20));
    ASSERT_TRUE(back);
    EXPECT_EQ(client.Snapshot().connections, 2u);
}

}  // namespace
}  // namespace velmora
