/*
 * Publishing probes what already stands at the link's path, clears only a dead link and then
 * creates its own, remembering path and target so that withdrawing can check them again.
 */
#include "tools/antsim/PortPublisher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "resources/SystemErrorText.h"

namespace velmora::antsim {
namespace {

// readlink() adds no terminating zero, so the text is built from the returned size; a failure
// gives an empty string.
std::string LinkTarget(const std::string& path) {
    char target[4096];
    const ssize_t size = readlink(path.c_str(), target, sizeof target - 1);
    return size < 0 ? std::string() : std::string(target, static_cast<std::size_t>(size));
}

}  // namespace

bool PortPublisher::Publish(const std::string& dir, unsigned com, const std::string& device,
                            std::string& error) {
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot create " + dir + ": " + SystemErrorText(errno);
        return false;
    }
    const std::string entry = dir + "/COM" + std::to_string(com);
    struct stat status {};
    if (lstat(entry.c_str(), &status) == 0) {
        // lstat() describes the link itself, while stat() follows it and fails when the target is
        // gone, so only a dangling link counts as stale.
        const bool staleLink = S_ISLNK(status.st_mode) && stat(entry.c_str(), &status) != 0;
        if (!staleLink) {
            error = entry + " already exists (another simulator?); choose another --com";
            return false;
        }
        unlink(entry.c_str());
    }
    if (symlink(device.c_str(), entry.c_str()) != 0) {
        error = "cannot create " + entry + ": " + SystemErrorText(errno);
        return false;
    }
    entry_ = entry;
    device_ = device;
    return true;
}

void PortPublisher::Withdraw() {
    if (!entry_.empty() && LinkTarget(entry_) == device_) {
        unlink(entry_.c_str());
    }
    entry_.clear();
}

}  // namespace velmora::antsim
