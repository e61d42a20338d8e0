/*
 * Finds out whether a serial device can be opened right now and puts the answer into words for the
 * operator. ProbePort looks at the node with stat, tries an exclusive open and records the
 * outcome, the errno and, for a denied open, the owner, group, mode and membership. The text
 * functions work from that record alone, so they describe the moment of the probe. Only a denied
 * open is explained further: DenialOf picks the case, and both the reason and the remedy follow
 * it.
 */
#include "serial/PortProbe.h"

#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "resources/StringIds.h"
#include "serial/ErrorReport.h"
#include "serial/TerminalDevice.h"

namespace velmora {
namespace {

// Whether the kernel says that no UART is behind `device`: its entry in `ttyClass` (named after
// the node's path below /dev, "/" written as "!") has the port type 0. Devices that are not UARTs
// have no type there, and nothing is said about them.
bool NoUartBehind(const std::string& device, const std::string& ttyClass) {
    char resolved[PATH_MAX];
    // Symlinks are followed first, so a link COM3 to /dev/ttyS2 is looked up as ttyS2.
    if (realpath(device.c_str(), resolved) == nullptr) {
        return false;
    }
    std::string_view path = resolved;
    constexpr std::string_view kDev = "/dev/";
    if (!path.starts_with(kDev)) {
        return false;
    }
    std::string name(path.substr(kDev.size()));
    std::replace(name.begin(), name.end(), '/', '!');
    std::ifstream type(ttyClass + "/" + name + "/type");
    int portType = -1;
    // Text that is no number sets portType to 0, so the stream's state has to be tested before the
    // value; a missing entry also answers false.
    return type >> portType && portType == 0;
}

std::string UserName(uid_t uid) {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        // The name points into `buffer`, so it is copied into the returned string before the
        // buffer goes. An id without an entry, or a failed lookup, gives the number as text.
        return found->pw_name;
    }
    return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->gr_name;
    }
    return std::to_string(gid);
}

// Asks about this process, not the group database: a user added to the group after logging in
// still counts as outside it. The effective group is checked separately because getgroups need not
// include it.
bool InGroup(gid_t gid) {
    if (getegid() == gid) {
        return true;
    }
    const int count = getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    // A failed second call gives -1, which must be ruled out before it is used as an iterator
    // offset.
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

PortOutcome OutcomeOfOpenError(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return PortOutcome::Denied;
        case EBUSY:
            return PortOutcome::Busy;
        case ENOTTY:
            return PortOutcome::NotSerial;
        case EIO:
        case ENXIO:
        case ENODEV:
            return PortOutcome::NoHardware;
        // stat has already found the node, so this means that it vanished before the open.
        case ENOENT:
            return PortOutcome::Missing;
        default:
            return PortOutcome::Failed;
    }
}

// `pattern` with %1, %2, ... replaced by `values`, in one pass, so that a value holding "%2" is
// kept as it is.
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(pattern[i + 1] - '1');
            // A placeholder without a value stays in the text: with two values, "%3" is copied as
            // it stands. Just one digit is read, so "%10" is the first value followed by "0".
            if (index < values.size()) {
                text += *(values.begin() + index);
                ++i;
                continue;
            }
        }
        text += pattern[i];
    }
    return text;
}

std::string ModeText(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

// How the permissions of a device this process may not open explain that.
enum class Denial {
    ByGroup,  // its group may read and write it, and this process is not in that group
    ByOwner,  // only its owner may
    Other,    // nothing in the permissions explains it, or they could not be read
};

Denial DenialOf(const PortProbe& probe) {
    constexpr unsigned kGroupReadWrite = S_IRGRP | S_IWGRP;
    // ProbePort fills in the group for a denied open only, so an empty one means that there are no
    // permissions to judge.
    if (probe.group.empty()) {
        return Denial::Other;
    }
    // Both bits are needed: mode 0620 leaves the group only writing and counts as ByOwner, while
    // 0660 goes on to the membership test.
    if ((probe.mode & kGroupReadWrite) != kGroupReadWrite) {
        return Denial::ByOwner;
    }
    return probe.inGroup ? Denial::Other : Denial::ByGroup;
}

std::string DeviceText(const PortProbe& probe, const StringTable& texts) {
    return probe.device.empty() ? texts.Text(str::kPortNoDevice) : probe.device;
}

}  // namespace

PortProbe ProbePort(const std::string& device, const std::string& ttyClass) {
    PortProbe probe;
    probe.device = device;
    if (device.empty()) {
        return probe;
    }
    // Most numbers have no device; looking before opening keeps the probe of all 255 fast.
    struct stat status {};
    // EACCES here comes from a directory on the path, not from the device, so it is kept apart
    // from Denied: whether the device exists is unknown.
    if (stat(device.c_str(), &status) != 0) {
        probe.error = errno;
        if (probe.error == ENOENT || probe.error == ENOTDIR) {
            probe.outcome = PortOutcome::Missing;
        } else if (probe.error == EACCES) {
            probe.outcome = PortOutcome::Unreachable;
        } else {
            probe.outcome = PortOutcome::Failed;
        }
        return probe;
    }
    if (!S_ISCHR(status.st_mode)) {
        probe.outcome = PortOutcome::NotSerial;
        // stat succeeded and left no errno to report, so one is set by hand.
        probe.error = ENOTTY;
        return probe;
    }
    const int fd = OpenTerminalExclusively(device, false);
    if (fd >= 0) {
        // Closing at once gives the port back; Free therefore holds for this moment only, and
        // another program may take the port next.
        close(fd);
        probe.outcome = PortOutcome::Free;
        return probe;
    }
    // Saved before NoUartBehind runs, because its file accesses can change errno.
    probe.error = errno;
    // The kernel's word on a missing UART comes before the errno: such a node is NoHardware even
    // when the open was denied, so nobody is told to seek rights to an empty port.
    probe.outcome =
        NoUartBehind(device, ttyClass) ? PortOutcome::NoHardware : OutcomeOfOpenError(probe.error);
    if (probe.outcome == PortOutcome::Denied) {
        probe.owner = UserName(status.st_uid);
        probe.group = GroupName(status.st_gid);
        probe.mode = status.st_mode & 07777;
        probe.inGroup = InGroup(status.st_gid);
    }
    return probe;
}

bool IsPresentButUnusable(const PortProbe& probe) {
    switch (probe.outcome) {
        case PortOutcome::Denied:
        case PortOutcome::Busy:
        case PortOutcome::NotSerial:
        case PortOutcome::Failed:
            return true;
        case PortOutcome::Free:
        case PortOutcome::Missing:
        case PortOutcome::NoHardware:
        // stat was stopped before it could tell whether a device is there, so it is not reported
        // as present.
        case PortOutcome::Unreachable:
            break;
    }
    return false;
}

std::string PortProbeReason(const PortProbe& probe, const StringTable& texts) {
    switch (probe.outcome) {
        case PortOutcome::Free:
            return {};
        case PortOutcome::Missing:
            return texts.Text(str::kPortAbsent);
        case PortOutcome::NoHardware:
            return texts.Text(str::kPortNoHardware);
        case PortOutcome::Busy:
            return texts.Text(str::kPortInUse);
        case PortOutcome::NotSerial:
            return texts.Text(str::kPortNotSerial);
        case PortOutcome::Failed:
            return FillIn(texts.Text(str::kPortOpenError), {SystemErrorText(probe.error)});
        case PortOutcome::Unreachable:
            return FillIn(texts.Text(str::kPortDenied), {SystemErrorText(probe.error)});
        case PortOutcome::Denied:
            break;
    }
    switch (DenialOf(probe)) {
        case Denial::ByGroup:
            return FillIn(texts.Text(str::kPortDeniedToGroup), {probe.group});
        case Denial::ByOwner:
            // The values fill %1 to %3 in this order: owner, group and octal mode, such as "0600".
            return FillIn(texts.Text(str::kPortDeniedToOwner),
                          {probe.owner, probe.group, ModeText(probe.mode)});
        case Denial::Other:
            break;
    }
    // Nothing to tell from the device's permissions: the system's own words.
    return FillIn(texts.Text(str::kPortDenied), {SystemErrorText(probe.error)});
}

std::string PortProbeRemedy(const PortProbe& probe, const StringTable& texts) {
    if (probe.outcome != PortOutcome::Denied) {
        return {};
    }
    switch (DenialOf(probe)) {
        case Denial::ByGroup:
            return FillIn(texts.Text(str::kPortJoinGroup), {probe.group});
        case Denial::ByOwner:
            return texts.Text(str::kPortAskAdministrator);
        case Denial::Other:
            break;
    }
    // When the permissions do not explain the denial there is no advice to give, and the empty
    // text tells the caller so.
    return {};
}

std::string PortNotListedText(const std::string& name, const PortProbe& probe,
                              const StringTable& texts) {
    return FillIn(texts.Text(str::kPortNotListed),
                  {name, DeviceText(probe, texts), PortProbeReason(probe, texts)});
}

std::string PortRemedyText(const std::string& name, const PortProbe& probe,
                           const StringTable& texts) {
    const std::string remedy = PortProbeRemedy(probe, texts);
    // An empty remedy is passed on as it is, rather than wrapped in a sentence with nothing to
    // say.
    return remedy.empty() ? remedy : FillIn(texts.Text(str::kPortRemedy), {name, remedy});
}

std::string PortCannotOpenText(const std::string& name, const PortProbe& probe,
                               const StringTable& texts) {
    // PortProbeReason is empty for a Free port, which would leave a gap in the sentence; the
    // device does open, so the set-up text is used instead.
    const std::string reason = probe.outcome == PortOutcome::Free ? texts.Text(str::kPortNotSetUp)
                                                                  : PortProbeReason(probe, texts);
    return FillIn(texts.Text(str::kPortCannotOpen), {name, DeviceText(probe, texts), reason});
}

}  // namespace velmora
