#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The maintenance password that guards the system calibration dialog. Only a crypt(3) hash of it
// is stored, in the INI configuration file: section [maintenance], key MaintenancePassword,
// yescrypt ("$y$") or SHA-512 ("$6$") as /etc/shadow holds them, so `openssl passwd -6` or
// `velmora --set-maintenance-password` make it. The file is read again for every question, so a
// password set while the console runs counts at once. Plain C++ without Qt; any thread, no state
// besides the path.
class MaintenancePassword {
public:
    enum class Verdict {
        Accepted,  // the word is the password
        Refused,   // a password is set and the word is not it
        NotSet,    // no file, an unreadable file, no key, or a hash that cannot be checked
    };

    // What went wrong when a new password could not be stored.
    enum class Failure { None, Read, Hash, Write };
    struct SetResult {
        Failure failure = Failure::None;
        int error = 0;  // the errno value of the failed step
    };

    // The longest word accepted, in bytes; crypt(3) takes no more than 511.
    static constexpr std::size_t kMaxWordBytes = 256;

    explicit MaintenancePassword(std::string configPath);

    const std::string& ConfigPath() const { return configPath_; }

    // True when the file holds a hash that words can be checked against.
    bool IsSet() const;

    // Checks `word` (already trimmed by the caller) against the stored hash. An empty word, one
    // with a zero byte or one longer than kMaxWordBytes is never the password. The hash strings
    // are compared in constant time.
    Verdict Verify(std::string_view word) const;

    // Stores a new yescrypt hash of `word` under [maintenance] MaintenancePassword: every other
    // line of the file stays as it is, the file is replaced atomically and gets mode 0644. A
    // missing file is created; a file that exists but cannot be read is left alone (Read).
    SetResult Set(std::string_view word) const;

    // The parts, for tests and fuzzing.

    // The value of the first MaintenancePassword key of a [maintenance] section (names without
    // regard to case, value without surrounding blanks); nothing when there is none. Lines start
    // a comment with "#" or ";"; CR LF line ends are read too.
    static std::optional<std::string> FindHash(std::string_view configText);
    // `configText` with that key's value replaced by `hash`, or the key added to the section, or
    // the section added at the end. Every other byte stays; new lines end with LF.
    static std::string WithHash(std::string_view configText, std::string_view hash);
    // True for a "$y$" or "$6$" hash that crypt(3) can check a word against.
    static bool IsUsableHash(std::string_view hash);
    // A new yescrypt hash of `word`; nothing (and errno set) when the system cannot make one.
    static std::optional<std::string> MakeHash(std::string_view word);

private:
    std::string configPath_;
};

}  // namespace velmora
