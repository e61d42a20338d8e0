#pragma once

// Starting the built velmora-decode as a child process, shared by the tests that run it on files
// and on a live port.

#include <spawn.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::testing {

// Starts velmora-decode with `arguments` and exactly the variables of `environment` ("NAME=value"),
// its descriptors and working directory set up by `actions`. Returns the child's process id, or -1
// with a failed expectation when it could not be started. The caller waits for the child.
inline pid_t SpawnDecodeTool(const std::vector<std::string>& arguments,
                             std::vector<std::string> environment,
                             const posix_spawn_file_actions_t& actions) {
    std::vector<std::string> argv = {VELMORA_DECODE_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (std::string& argument : argv) {
        args.push_back(argument.data());
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    for (std::string& variable : environment) {
        env.push_back(variable.data());
    }
    env.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, VELMORA_DECODE_PATH, &actions, nullptr, args.data(), env.data());
    EXPECT_EQ(spawned, 0);
    return spawned == 0 ? pid : -1;
}

}  // namespace velmora::testing
