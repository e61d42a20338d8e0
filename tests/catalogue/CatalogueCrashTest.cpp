// A child process rewrites a catalogue of 50 satellites again and again and is killed with SIGKILL
// at a random moment. After every kill the file must be exactly one of the complete states it can
// have had, and the temporary files of killed writes must not pile up.
//
// VELMORA_CRASH_KILLS sets the number of kills (default 300), VELMORA_CRASH_SEED the seed of the
// moments (default: a new one, printed, so that a failure can be replayed).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "catalogue/FileDescriptor.h"
#include "catalogue/SatelliteCatalogue.h"
#include "tests/catalogue/CatalogueTestFiles.h"

namespace velmora {
namespace {

constexpr int kSatellites = 50;
// Each satellite in turn is changed in place, deleted and added again key by key.
constexpr long kStepsPerSatellite = 9;

unsigned long EnvironmentNumber(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoul(text, nullptr, 10) : fallback;
}

std::string SatelliteName(long index) {
    return (index % 2 == 0 ? "亚太" : "Sat ") + std::to_string(index);
}

std::string Frequency(long step) {
    char text[16];
    std::snprintf(text, sizeof text, "%04ld.%03ld", 950 + step % 1200, step % 1000);
    return text;
}

std::string Position(long step) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%03ld.%02ld", step % 3 == 0 ? 'W' : 'E', step % 181,
                  step % 100);
    return text;
}

// Makes the step-th change of the endless sequence; every step is one rewrite of the file that
// leaves it different from before. Returns the catalogue's result.
int ApplyStep(SatelliteCatalogue& catalogue, long step) {
    const std::string name = SatelliteName((step / kStepsPerSatellite) % kSatellites);
    switch (step % kStepsPerSatellite) {
        case 0:
            return catalogue.WriteValue(name, "hpol", Frequency(step), false);
        case 1:
            return catalogue.WriteValue(name, "vpol", Frequency(step), false);
        case 2:
            return catalogue.WriteValue(name, "satpstn", Position(step), false);
        case 3:
            return catalogue.DeleteSatellite(name);
        case 4:
            return catalogue.WriteValue(name, "satpstn", Position(step), true);
        case 5:
            return catalogue.WriteValue(name, "hpol", Frequency(step), true);
        case 6:
            return catalogue.WriteValue(name, "vpol", Frequency(step), true);
        case 7:
            return catalogue.WriteValue(name, "lpol", Frequency(step), true);
        default:
            return catalogue.WriteValue(name, "rpol", Frequency(step), true);
    }
}

class CatalogueCrashTest : public CatalogueDirectory {
protected:
    // Entries beside the catalogue that are temporary files of its writes.
    std::size_t Leftovers() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(directory_ / "live")) {
            count += entry.path().filename().string().starts_with(".satinfo.ini.tmp-") ? 1 : 0;
        }
        return count;
    }
};

TEST_F(CatalogueCrashTest, KilledRewritesLeaveAWholeFileAndNoPileOfTemporaries) {
    const unsigned long kills = EnvironmentNumber("VELMORA_CRASH_KILLS", 300);
    const unsigned long seed = EnvironmentNumber("VELMORA_CRASH_SEED", std::random_device{}());
    std::cout << "VELMORA_CRASH_KILLS=" << kills << " VELMORA_CRASH_SEED=" << seed << "\n";
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));

    // The killed writer works on live/, the same steps are replayed without kills on model/.
    std::filesystem::create_directory(directory_ / "live");
    std::filesystem::create_directory(directory_ / "model");
    const std::string live = (directory_ / "live" / "satinfo.ini").string();
    const std::string model = (directory_ / "model" / "satinfo.ini").string();
    WriteBytes(model, "; demo catalogue\r\n");
    SatelliteCatalogue modelCatalogue;
    ASSERT_EQ(modelCatalogue.Bind(model), 0);
    for (long i = 0; i < kSatellites; ++i) {
        ASSERT_EQ(modelCatalogue.WriteValue(SatelliteName(i), "satpstn", Position(i), true), 0);
        ASSERT_EQ(modelCatalogue.WriteValue(SatelliteName(i), "hpol", Frequency(i), true), 0);
        ASSERT_EQ(modelCatalogue.WriteValue(SatelliteName(i), "vpol", Frequency(i + 1), true), 0);
    }
    WriteBytes(live, ReadBytes(model));
    // Kills land anywhere from the writer's start to a few rewrites in, whatever a rewrite costs
    // on this disk.
    constexpr long kTimedSteps = 4;
    const auto timingStart = std::chrono::steady_clock::now();
    for (long step = -kTimedSteps; step < 0; ++step) {
        ASSERT_EQ(ApplyStep(modelCatalogue, kSatellites * kStepsPerSatellite + step), 0);
    }
    const auto rewrite = (std::chrono::steady_clock::now() - timingStart) / kTimedSteps;
    const auto longestDelay = std::chrono::duration_cast<std::chrono::microseconds>(6 * rewrite);
    WriteBytes(model, ReadBytes(live));

    long next = 0;  // the first step the live file has not had yet
    unsigned long killsWithLeftover = 0;
    unsigned long killsAfterStep = 0;
    for (unsigned long kill = 0; kill < kills; ++kill) {
        int report[2];
        ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            SatelliteCatalogue catalogue;
            if (catalogue.Bind(live) != 0) {
                ::_exit(2);
            }
            for (long step = next;; ++step) {
                if (ApplyStep(catalogue, step) != 0) {
                    ::_exit(3);
                }
                if (::write(report[1], &step, sizeof step) != sizeof step) {
                    ::_exit(4);
                }
            }
        }
        ::close(report[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<long>(0, longestDelay.count())(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself with status " << status << " at kill " << kill;

        // The steps the writer has reported done; the one it was in may have landed as well.
        const FileDescriptor reader(report[0]);
        long done = next - 1;
        for (long step = 0; ::read(reader.get(), &step, sizeof step) == sizeof step;) {
            done = step;
        }
        killsAfterStep += done >= next ? 1 : 0;
        for (; next <= done; ++next) {
            ASSERT_EQ(ApplyStep(modelCatalogue, next), 0);
        }
        const std::string bytes = ReadBytes(live);
        if (bytes != ReadBytes(model)) {
            ASSERT_EQ(ApplyStep(modelCatalogue, next), 0);
            ASSERT_EQ(bytes, ReadBytes(model))
                << "kill " << kill << " left a file that is neither the state after step "
                << next - 1 << " nor after step " << next;
            ++next;
        }

        const std::size_t leftovers = Leftovers();
        ASSERT_LE(leftovers, 1u) << "temporary files pile up at kill " << kill;
        killsWithLeftover += leftovers;
    }

    // The next write, whoever makes it, clears the last leftover.
    SatelliteCatalogue catalogue;
    ASSERT_EQ(catalogue.Bind(live), 0);
    EXPECT_EQ(ApplyStep(catalogue, next), 0);
    EXPECT_EQ(Leftovers(), 0u);
    std::vector<std::string> names;
    EXPECT_GE(catalogue.ListNames(names), kSatellites - 1);
    std::cout << kills << " kills within " << longestDelay.count() << " us of the start, " << next
              << " rewrites done, " << killsAfterStep << " kills after at least one rewrite, "
              << killsWithLeftover << " left a temporary file (each removed by the next write)\n";
}

}  // namespace
}  // namespace velmora
