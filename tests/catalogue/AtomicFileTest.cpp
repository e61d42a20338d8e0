#include "catalogue/AtomicFile.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "catalogue/FileDescriptor.h"
#include "tests/catalogue/CatalogueTestFiles.h"
#include "tests/support/ImmutableFlag.h"

namespace velmora {
namespace {

class AtomicFileTest : public CatalogueDirectory {};

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

TEST_F(AtomicFileTest, ReplacesContentsAndKeepsPermissions) {
    const std::string path = PathOf("satinfo.ini");
    WriteBytes(path, "old contents that are longer than the new ones");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(AtomicFile::Replace(path, "new"), 0);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFileTest, CreatesAMissingFileWithTheUmask) {
    const std::string path = PathOf("satinfo.ini");
    const mode_t previous = ::umask(027);
    EXPECT_EQ(AtomicFile::Replace(path, "[A]\r\n"), 0);
    ::umask(previous);
    EXPECT_EQ(ReadBytes(path), "[A]\r\n");
    EXPECT_EQ(ModeOf(path), 0640u);
}

TEST_F(AtomicFileTest, WritesThroughSymbolicLinks) {
    std::filesystem::create_directory(directory_ / "data");
    const std::string target = PathOf("data/catalogue.ini");
    WriteBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    // A relative link to a relative link.
    std::filesystem::create_symlink("data/catalogue.ini", directory_ / "inner");
    std::filesystem::create_symlink("inner", directory_ / "satinfo.ini");
    EXPECT_EQ(AtomicFile::Replace(PathOf("satinfo.ini"), "new"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(directory_ / "satinfo.ini"));
    EXPECT_TRUE(std::filesystem::is_symlink(directory_ / "inner"));
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(ModeOf(target), 0604u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_ / "data"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(AtomicFileTest, LinkLoopIsAnError) {
    std::filesystem::create_symlink("b", directory_ / "a");
    std::filesystem::create_symlink("a", directory_ / "b");
    EXPECT_EQ(AtomicFile::Replace(PathOf("a"), "x"), ELOOP);
    EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(AtomicFileTest, ReadsOnlyRegularFiles) {
    std::string bytes = "left over";
    EXPECT_EQ(AtomicFile::Read(PathOf("missing"), bytes), ENOENT);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(AtomicFile::Read(directory_.string(), bytes), EISDIR);
    // A FIFO without a writer would block an ordinary open for ever.
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(AtomicFile::Read(fifo, bytes), EINVAL);
    EXPECT_EQ(AtomicFile::Replace(fifo, "x"), EINVAL);

    const std::string binary("\0\r\n\xFF", 4);
    WriteBytes(PathOf("file"), binary);
    EXPECT_EQ(AtomicFile::Read(PathOf("file"), bytes), 0);
    EXPECT_EQ(bytes, binary);
}

// A killed write leaves its temporary file behind; the next write of the same file removes it.
// Only regular files named exactly as the writer names them are touched.
TEST_F(AtomicFileTest, NextWriteRemovesLeftoversOfKilledWrites) {
    const std::string path = PathOf("satinfo.ini");
    WriteBytes(path, "old");
    const struct {
        const char* name;
        bool removed;
    } kEntries[] = {
        {".satinfo.ini.tmp-a1B2c3", true},   {".satinfo.ini.tmp-ZZZZZZ", true},
        {".satinfo.ini.tmp-abc", false},      // not six characters
        {".satinfo.ini.tmp-abcdefg", false},  // nor seven
        {".satinfo.ini.backup", false},      {"satinfo.ini.tmp-a1B2c3", false},
        {".other.ini.tmp-a1B2c3", false},
    };
    for (const auto& entry : kEntries) {
        WriteBytes(PathOf(entry.name), "half written");
    }
    std::filesystem::create_directory(directory_ / ".satinfo.ini.tmp-dir001");
    std::filesystem::create_symlink("satinfo.ini", directory_ / ".satinfo.ini.tmp-link01");

    EXPECT_EQ(AtomicFile::Replace(path, "new"), 0);
    EXPECT_EQ(ReadBytes(path), "new");
    for (const auto& entry : kEntries) {
        EXPECT_EQ(std::filesystem::exists(directory_ / entry.name), !entry.removed) << entry.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(directory_ / ".satinfo.ini.tmp-dir001"));
    EXPECT_TRUE(std::filesystem::is_symlink(directory_ / ".satinfo.ini.tmp-link01"));
}

// A write in progress holds a lock on its temporary file; another writer leaves that file alone
// and still completes, and removes it once the lock is gone with its owner.
TEST_F(AtomicFileTest, LeftoverOfARunningWriteStays) {
    const std::string path = PathOf("satinfo.ini");
    const std::string running = PathOf(".satinfo.ini.tmp-run001");
    WriteBytes(running, "being written");
    {
        const FileDescriptor writer(::open(running.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_GE(writer.get(), 0);
        ASSERT_EQ(::flock(writer.get(), LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(AtomicFile::Replace(path, "first"), 0);
        EXPECT_EQ(ReadBytes(running), "being written");
    }
    EXPECT_EQ(AtomicFile::Replace(path, "second"), 0);
    EXPECT_FALSE(std::filesystem::exists(running));
    EXPECT_EQ(ReadBytes(path), "second");
    EXPECT_EQ(EntryCount(), 1u);
}

// Renaming a new file over a read-only one would need only the directory's permission; the file is
// left as it is instead, and a file without any write permission bit stops root as well.
TEST_F(AtomicFileTest, ReadOnlyFilesAreNotReplaced) {
    const std::string path = PathOf("satinfo.ini");
    for (const mode_t mode : {0444, 0500, 0554}) {
        WriteBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_EQ(AtomicFile::Replace(path, "new"), EACCES) << std::oct << mode;
        EXPECT_EQ(AtomicFile::Replace(path, "new", 0644), EACCES) << std::oct << mode;
        EXPECT_EQ(ReadBytes(path), "old");
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(EntryCount(), 1u);
        std::filesystem::remove(path);
    }
    WriteBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Through a link the target's bits count.
    std::filesystem::create_symlink("satinfo.ini", directory_ / "link.ini");
    EXPECT_EQ(AtomicFile::Replace(PathOf("link.ini"), "new"), EACCES);
    EXPECT_EQ(ReadBytes(path), "old");

    // One write bit that this process may use is enough.
    ASSERT_EQ(::chmod(path.c_str(), 0200 | 0400), 0);
    EXPECT_EQ(AtomicFile::Replace(path, "new"), 0);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(ModeOf(path), 0600u);
}

// For other users the kernel's own test decides, as a write in place would meet it.
TEST_F(AtomicFileTest, ForAnotherUserOnlyFilesItMayWriteAreReplaced) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make files of one user and act as another";
    }
    constexpr uid_t kNobody = 65534;
    const std::string path = PathOf("satinfo.ini");
    const auto replaceAsNobody = [&path] {
        return RunInChild([&path] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                return 255;
            }
            return AtomicFile::Replace(path, "new");
        });
    };
    const struct {
        const char* label;
        mode_t directory;
        mode_t file;
        int expected;
    } cases[] = {
        // Root's file that nobody may write, though the directory would let nobody rename over it.
        {"othersReadOnlyFile", 0777, 0644, EACCES},
        {"writableFileInAClosedDirectory", 0755, 0666, EACCES},
        {"writableFileAndDirectory", 0777, 0666, 0},
    };
    for (const auto& c : cases) {
        WriteBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), c.file), 0);
        ASSERT_EQ(::chmod(directory_.c_str(), c.directory), 0);
        EXPECT_EQ(replaceAsNobody(), c.expected) << c.label;
        EXPECT_EQ(ReadBytes(path), c.expected == 0 ? "new" : "old") << c.label;
        EXPECT_EQ(EntryCount(), 1u) << c.label;
        ASSERT_EQ(::chmod(directory_.c_str(), 0700), 0);
        std::filesystem::remove(path);
    }
}

TEST_F(AtomicFileTest, AFileOnAReadOnlyFileSystemIsNotReplaced) {
    constexpr int kNoMountNamespace = 254;
    const std::string mountPoint = PathOf("readonly");
    std::filesystem::create_directory(mountPoint);
    const std::string path = mountPoint + "/satinfo.ini";
    // A mount namespace of the child's own keeps the read-only file system away from everyone
    // else, and it goes with the child.
    const int result = RunInChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("velmora-test", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return kNoMountNamespace;
        }
        WriteBytes(path, "old");
        if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            return kNoMountNamespace;
        }
        const int error = AtomicFile::Replace(path, "new");
        return ReadBytes(path) == "old" ? error : 253;
    });
    if (result == kNoMountNamespace) {
        GTEST_SKIP() << "no private mount namespace for a read-only file system here";
    }
    EXPECT_EQ(result, EROFS);
}

TEST_F(AtomicFileTest, AnImmutableFileIsNotReplaced) {
    const std::string path = PathOf("satinfo.ini");
    WriteBytes(path, "old");
    const testing::ImmutableWhileAlive immutable(path);
    if (!immutable.active()) {
        GTEST_SKIP() << "the immutable attribute is not available here";
    }
    EXPECT_EQ(AtomicFile::Replace(path, "new"), EPERM);
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(EntryCount(), 1u);
}

}  // namespace
}  // namespace velmora
