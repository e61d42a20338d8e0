#pragma once

// The gateway as its users run it: the built velmora-gateway with a configuration file written by
// the test, a real Mosquitto on 127.0.0.1 and antennas on pseudo-terminals (the built simulator or
// a scripted port) in a private ports directory.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeAntennaPort.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttProbe.h"
#include "tests/support/SpawnedProgram.h"

namespace velmora::testing {

class GatewayFixture : public ::testing::Test {
protected:
    static constexpr int kKeepalive = 5;

    void StartBroker(std::vector<MosquittoBroker::User> users = {}, std::string acl = {}) {
        broker_ = std::make_unique<MosquittoBroker>(std::move(users), std::move(acl));
    }

    // velmora-antsim as COM<com> in the ports directory; `logPath` receives the commands it gets.
    SpawnedProgram& StartSimulator(unsigned com, const std::string& logPath = {},
                                   std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments = {
            "--ports-dir", ports_.path().string(), "--com", std::to_string(com), "--rate", "10"};
        if (!logPath.empty()) {
            arguments.insert(arguments.end(), {"--log-commands", logPath});
        }
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        auto simulator = std::make_unique<SpawnedProgram>(
            VELMORA_ANTSIM_PATH, arguments, Environment(),
            Path("antsim-" + std::to_string(com) + "-" + std::to_string(++started_)));
        EXPECT_FALSE(simulator->FirstLine().empty()) << simulator->Errors();
        simulators_.push_back(std::move(simulator));
        return *simulators_.back();
    }

    // Writes the configuration, [broker] first with the broker's port, then `sites`, and starts
    // the gateway on it.
    SpawnedProgram& StartGateway(const std::string& sites, const std::string& broker = {}) {
        std::ofstream(Path("gateway.conf"))
            << "[broker]\nhost = 127.0.0.1\nport = " << broker_->port()
            << "\nkeepalive = " << kKeepalive << "\n"
            << broker << "\n"
            << sites;
        gateway_ = std::make_unique<SpawnedProgram>(
            VELMORA_GATEWAY_PATH, std::vector<std::string>{"--config", Path("gateway.conf")},
            Environment(), Path("gateway.out"));
        return *gateway_;
    }

    std::vector<std::string> Environment() const {
        return {"VELMORA_PORTS_DIR=" + ports_.path().string(), "LANG=C.UTF-8",
                "PATH=/usr/bin:/bin"};
    }

    std::string Path(const std::string& name) const { return (ports_.path() / name).string(); }

    // A file of the ports directory is no COM name, so the test's own files may live there.
    PortsDirectory ports_;
    std::unique_ptr<MosquittoBroker> broker_;
    std::vector<std::unique_ptr<SpawnedProgram>> simulators_;
    std::unique_ptr<SpawnedProgram> gateway_;
    int started_ = 0;
};

// The lines of a simulator's command log.
inline std::vector<std::string> CommandLines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace velmora::testing
