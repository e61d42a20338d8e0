/*
 * Names, creates, lists and cleans up recordings on disk. A new recording passes through Create
 * for the folder, CreateTemporary for a hidden file, and Publish, which gives that file its
 * lasting name once the caller has filled it. FileName and IsRecordingName share the stamp layout
 * and the extension, so a change to one needs the other. List admits only names that
 * IsRecordingName accepts.
 */
#include "capture/RecordingsFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <tuple>

namespace velmora {
namespace {

constexpr std::string_view kExtension = ".pcapng";
constexpr std::string_view kSubfolder = "/velmora/recordings";
// "_YYYY-MM-DD_HH-MM-SS" after the port name: 'd' stands for a digit.
constexpr std::string_view kStampPattern = "_dddd-dd-dd_dd-dd-dd";
// The most a session's name can be tried with another number before giving up.
constexpr unsigned kMostAttempts = 1000;
// A recording's header is written under this name first (followed by six random characters).
constexpr std::string_view kTemporaryPrefix = ".recording-";
// Seconds after which a temporary file is surely no other process's at work.
constexpr std::time_t kLeftoverAge = 60;

bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
}

// Checks the shape only, not the ranges: a month of 99 passes.
bool Matches(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    char buffer[4096];
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with a null found, hence both tests. pw_dir points into
    // buffer, so it is copied into the returned string before buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::string RecordingsFolder::DefaultPath() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        return std::string(state) + std::string(kSubfolder);
    }
    const std::string home = HomeFolder();
    // An empty path is passed on as it is; Create answers it with ENOENT.
    return home.empty() ? std::string() : home + "/.local/state" + std::string(kSubfolder);
}

std::string RecordingsFolder::FileName(std::string_view portName, LinkTime start,
                                       unsigned attempt) {
    std::string name;
    for (const char c : portName) {
        name += IsNameCharacter(c) ? c : '_';
    }
    // A leading dot would hide the recording from plain listings: ".x" becomes "link.x".
    if (name.empty() || name.front() == '.') {
        name.insert(0, "link");
    }
    // Whole seconds of local time, so two sessions can share a stamp, for instance when the clock
    // is set back; the attempt number then tells them apart.
    const std::time_t seconds = LinkClock::to_time_t(start);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "_%Y-%m-%d_%H-%M-%S", &local);
    name += stamp;
    if (attempt > 1) {
        name += '_' + std::to_string(attempt);
    }
    return name + std::string(kExtension);
}

bool RecordingsFolder::IsRecordingName(std::string_view name) {
    if (!name.ends_with(kExtension)) {
        return false;
    }
    name.remove_suffix(kExtension.size());
    const auto stamped = [](std::string_view stem) {
        // The stamp takes 20 characters, and "<=" also asks for at least one character of port
        // name before it.
        if (stem.size() <= kStampPattern.size() ||
            !Matches(stem.substr(stem.size() - kStampPattern.size()), kStampPattern)) {
            return false;
        }
        stem.remove_suffix(kStampPattern.size());
        return std::all_of(stem.begin(), stem.end(), IsNameCharacter);
    };
    // The plain form goes first. In "COM1_2024-03-05_14-07-09_2" the last 20 characters do not fit
    // the pattern, so the part after the last "_" is taken as the attempt, "2", and the rest is
    // tested again.
    if (stamped(name)) {
        return true;
    }
    // "_<attempt>" after the stamp.
    const std::size_t last = name.rfind('_');
    return last != std::string_view::npos && last + 1 < name.size() &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(last) + 1, name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) &&
           stamped(name.substr(0, last));
}

int RecordingsFolder::Create() const {
    if (path_.empty()) {
        return ENOENT;
    }
    // Each missing folder of the path in turn, from the top.
    for (std::size_t slash = path_.find('/', 1);; slash = path_.find('/', slash + 1)) {
        const std::string part = path_.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    // EEXIST above also covers a plain file of that name, so the last word is whether the path is
    // a folder; stat follows a symbolic link to one.
    struct stat status {};
    if (::stat(path_.c_str(), &status) != 0) {
        return errno;
    }
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

std::vector<RecordingsFolder::Recording> RecordingsFolder::List() const {
    std::vector<Recording> recordings;
    DIR* folder = ::opendir(path_.c_str());
    if (folder == nullptr) {
        return recordings;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (!IsRecordingName(entry->d_name)) {
            continue;
        }
        struct stat status {};
        const std::string path = path_ + '/' + entry->d_name;
        // lstat does not follow links, so a symbolic link with a recording's name is left out and
        // its target's size is not counted.
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            recordings.push_back(
                {path, static_cast<std::uint64_t>(status.st_size), status.st_mtim});
        }
    }
    ::closedir(folder);
    // RecordingWriter::KeepCap deletes from the front, so this order decides which recordings go
    // first; the path settles equal times.
    std::sort(recordings.begin(), recordings.end(), [](const Recording& a, const Recording& b) {
        return std::tie(a.modified.tv_sec, a.modified.tv_nsec, a.path) <
               std::tie(b.modified.tv_sec, b.modified.tv_nsec, b.path);
    });
    return recordings;
}

int RecordingsFolder::CreateTemporary(std::string& path) const {
    // In the same folder as the final name, because neither a rename nor a hard link can cross
    // file systems. mkostemp overwrites the six X in place, so path ends up with the real name.
    path = path_ + '/' + std::string(kTemporaryPrefix) + "XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

int RecordingsFolder::Publish(const std::string& temporary, std::string_view portName,
                              LinkTime start, std::string& path) const {
    for (unsigned attempt = 1;; ++attempt) {
        path = path_ + '/' + FileName(portName, start, attempt);
        int error = 0;
        // RENAME_NOREPLACE makes the test for an existing file and the rename one step; testing
        // first would let another process take the name in between.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) !=
            0) {
            error = errno;
            // A file system without the flag: a hard link never replaces either.
            if (error == EINVAL) {
                // link also fails with EEXIST on a taken name, so both ways lead to the next
                // attempt. After it succeeds the file has two names, and the temporary one is
                // removed.
                error = ::link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
                if (error == 0) {
                    ::unlink(temporary.c_str());
                }
            }
        }
        // Only a taken name is worth another number; success and other errors return at once.
        // After the last attempt the caller gets EEXIST.
        if (error != EEXIST || attempt == kMostAttempts) {
            return error;
        }
    }
}

void RecordingsFolder::RemoveLeftovers() const {
    DIR* folder = ::opendir(path_.c_str());
    if (folder == nullptr) {
        return;
    }
    // Read once before the scan: a file made during it has an age near zero or below, and stays.
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(folder)) {
        struct stat status {};
        if (std::string_view(entry->d_name).starts_with(kTemporaryPrefix) &&
            ::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && now - status.st_mtime > kLeftoverAge) {
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
        }
    }
    ::closedir(folder);
}

}  // namespace velmora
