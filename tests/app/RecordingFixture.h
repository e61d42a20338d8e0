#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "capture/RecordingsFolder.h"
#include "pages/CColorListBox.h"
#include "pages/Tabpage5.h"
#include "protocol/ReportListener.h"
#include "tests/app/ConsoleFixture.h"

namespace velmora::testing {

// Every report a receiver delivers, in order.
class ReportLog : public ReportListener {
public:
    void OnReports(std::span<const Report> reports) override {
        this->reports.insert(this->reports.end(), reports.begin(), reports.end());
    }
    std::vector<Report> reports;
};

// The console with a folder of its own: its configuration file (VELMORA_CONFIG) and its state
// folder (XDG_STATE_HOME) with the recordings, both restored when the test ends.
class RecordingFixture : public ConsoleFixture {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-rec-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        if (const char* state = ::getenv("XDG_STATE_HOME")) {
            savedState_ = state;
        }
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        ::setenv("VELMORA_CONFIG", ConfigPath().c_str(), 1);
    }
    void TearDown() override {
        ConsoleFixture::TearDown();
        ::unsetenv("VELMORA_CONFIG");
        if (savedState_) {
            ::setenv("XDG_STATE_HOME", savedState_->c_str(), 1);
        } else {
            ::unsetenv("XDG_STATE_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string ConfigPath() const { return (dir / "velmora.conf").string(); }
    void WriteConfig(const std::string& text) const { std::ofstream(ConfigPath()) << text; }
    std::filesystem::path Recordings() const { return RecordingsFolder::DefaultPath(); }

    // The alarm log's lines, once the receiver has shown everything gathered.
    std::vector<std::pair<QString, std::uint32_t>> LogLines() {
        window->Receiver().Flush();
        const CColorListBox& log = window->AlarmPage().AlarmLog();
        std::vector<std::pair<QString, std::uint32_t>> lines;
        for (int row = 0; row < log.Count(); ++row) {
            lines.emplace_back(log.Text(row), log.ColorRef(row));
        }
        return lines;
    }

    std::filesystem::path dir;

private:
    std::optional<std::string> savedState_;
};

}  // namespace velmora::testing
