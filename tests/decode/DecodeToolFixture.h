#pragma once

// The fixture of the tests that run the built velmora-decode on files made here.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/decode/SpawnDecodeTool.h"

namespace velmora::testing {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A scratch directory of the test, removed with it.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmora-decode-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs the tool with `arguments`, `input` on standard input, and `lang` as the only locale
    // variable ("C": the default language is English).
    // The tool runs in `workingDirectory` when one is given.
    RunResult Run(const std::vector<std::string>& arguments, const std::string& input = "",
                  const std::string& lang = "C", const std::string& workingDirectory = "") {
        const std::string in = WriteFile("stdin", input);
        const std::string out = dir_ + "/stdout";
        const std::string err = dir_ + "/stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (!workingDirectory.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        }
        RunResult result;
        const pid_t pid = SpawnDecodeTool(arguments, Environment("LANG=" + lang), actions);
        posix_spawn_file_actions_destroy(&actions);
        if (pid < 0) {
            return result;
        }
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadFile(out);
        result.err = ReadFile(err);
        return result;
    }

    // The tool's variables: PATH, `locale`, and those of environment_.
    std::vector<std::string> Environment(const std::string& locale) const {
        std::vector<std::string> variables = {"PATH=/usr/bin:/bin", locale};
        variables.insert(variables.end(), environment_.begin(), environment_.end());
        return variables;
    }

    std::string dir_;
    // More variables for the tool ("TZ=UTC").
    std::vector<std::string> environment_;
};

}  // namespace velmora::testing
