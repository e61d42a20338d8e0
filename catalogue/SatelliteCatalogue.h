#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CatalogueKeys.h"

namespace velmora {

// Error codes of WriteValue and Apply for input that the file cannot hold faithfully. Nothing is
// written when one is returned. They lie far above every errno value, so a caller can tell them
// apart from a failed write and name the fault to the operator. The name or the key is empty.
inline constexpr int kRefusedEmpty = 0x20000001;
// The name, key or value holds a line break (CR or LF) or a NUL character.
inline constexpr int kRefusedLineBreak = 0x20000002;
// The name holds "[" or "]", which would end or confuse its section header.
inline constexpr int kRefusedBracketInName = 0x20000003;
// The key holds "=", or starts with ";" or "[", so its line would read as another key, a comment
// or a section header.
inline constexpr int kRefusedKeySyntax = 0x20000004;
// The name or key starts or ends with white space, which reading would take off.
inline constexpr int kRefusedBlanks = 0x20000005;
// The name, key or value is not valid UTF-8 or holds a character that GBK cannot represent.
inline constexpr int kRefusedNotGbk = 0x20000006;
// The name or the value is longer than 259 bytes once encoded as GBK.
inline constexpr int kRefusedTooLong = 0x20000007;
// The name holds U+FFFD, which ListNames puts where a file made elsewhere has bytes that are not
// GBK: no section can be found by such a name, so nothing it names can be changed or removed.
inline constexpr int kRefusedUndecodableName = 0x20000008;

// The catalogue the console uses. Relative on purpose: it lives in the working directory the
// console was started from.
inline constexpr char kCataloguePath[] = "./satinfo.ini";

// One step of a change made with SatelliteCatalogue::Apply: a write of one key, as WriteValue
// makes it, or the removal of a satellite, as DeleteSatellite makes it.
struct CatalogueStep {
    enum class Kind { kWrite, kDelete };

    static CatalogueStep Write(std::string name, std::string key, std::string value, bool create);
    static CatalogueStep Delete(std::string name);

    Kind kind = Kind::kWrite;
    std::string name;
    std::string key;     // kWrite only
    std::string value;   // kWrite only
    bool create = true;  // kWrite only: as WriteValue's `create`
};

// What SatelliteCatalogue::Apply did.
struct ChangeResult {
    // 0 when the change reached the file, or there was nothing to change; otherwise a kRefused
    // code or the errno value of the failed read or write, and the file is unchanged.
    int error = 0;
    // The steps that changed the catalogue: keys written, satellites removed. A write that
    // `create` false skips and the removal of a missing satellite do not count. 0 whenever
    // `error` is not 0.
    std::size_t changedSteps = 0;
};

// What the satellite editor writes of a satellite, as stored: kPositionKey ("E105.50"),
// kHorizontalKey and kVerticalKey ("1000.000").
struct SatelliteParameters {
    std::string position;
    std::string horizontalFrequency;
    std::string verticalFrequency;
};

// The circular beacon frequencies that a satellite added by the editor is given.
inline constexpr char kNewSatelliteCircularFrequency[] = "1000.000";

// Accessor of a satinfo.ini file. It holds no copy of the data: every operation reads or rewrites
// the file as it is at that moment, and no file stays open between operations. Texts are UTF-8;
// the file is GBK with CR LF line ends, in the private-profile form described in ProfileFile.h.
// Section names and keys match without regard to ASCII letter case. Not thread-safe: one
// accessor is used from the user-interface thread only; other programs may change the file
// between two calls.
class SatelliteCatalogue {
public:
    // 0 when a file (or anything else) exists at `path`: the accessor now uses it. 1 when nothing
    // exists there: the path in use stays as it was, empty at first. Creates nothing.
    int Bind(const std::string& path);

    // Uses `path` from now on whether or not a file exists there; creates nothing. A missing file
    // lists no satellites until a write creates it, so a catalogue can be started from nothing.
    void BindForWriting(const std::string& path);

    // Replaces `names` with the section names in file order and returns their number. At most
    // what fits into 2048 bytes (each name as GBK plus a zero byte, and one zero byte more) is
    // listed; the names after the first one that does not fit are left out, and that one too.
    // 0 names while unbound or when the file is missing or unreadable. A name that a file made
    // elsewhere holds beyond 259 bytes, or with "[" in it, is listed, read, written in place and
    // deleted like any other, but refused for a new section; a name with bytes that are not GBK
    // is listed with U+FFFD in their place (and every change under that name is refused with
    // kRefusedUndecodableName).
    int ListNames(std::vector<std::string>& names);

    // The value of `key` in section `name` (first section of that name), at most 259 GBK bytes;
    // empty text when either is missing, while unbound, or when the file cannot be read.
    std::string ReadValue(const std::string& name, const std::string& key);

    // Sets `key` in section `name` to `value`, in place when the key exists, otherwise added to
    // the section, and a missing section appended at the end of the file. With `create` false a
    // key that is absent (or whose value is "!*&*none-value*&!*") is not written and 1 is
    // returned. A missing file at the bound path is created with just this key.
    // Returns 0 written; 1 as above; a kRefused code (key and value checked first, the name when
    // the section would be new: a section that a file made elsewhere holds under a name that could
    // not be written anew, such as "A[1]", takes writes in place); ENOENT while no file has ever
    // been bound; otherwise the errno value of the failed read or write, among them EACCES or
    // EROFS for a file that could not be written in place (see AtomicFile::Replace). Whenever the
    // result is not 0 the file is unchanged.
    int WriteValue(const std::string& name, const std::string& key, const std::string& value,
                   bool create);

    // Removes the first section called `name` with all its lines. 0 done, also when there is no
    // such section or no file (nothing is written then); kRefusedUndecodableName for a name with
    // U+FFFD; ENOENT while no file has ever been bound; otherwise the errno value of the failed
    // read or write, with the file unchanged.
    int DeleteSatellite(const std::string& name);

    // Makes the steps in order, each on the catalogue as the steps before it left it, exactly as
    // the same WriteValue and DeleteSatellite calls one after the other would, but reads and
    // replaces the file only once: either the whole change reaches the file or none of it does.
    // A rename (a removal, then writes under the new name) therefore never loses the satellite
    // when the new name cannot be stored or the write fails. The checks of WriteValue apply to
    // every write step; the name is checked only where a write would append a new section.
    // Nothing is written when no step changes anything. ENOENT while no file has ever been bound.
    ChangeResult Apply(const std::vector<CatalogueStep>& steps);

    // The changes the satellite editor makes, each one Apply: the whole change reaches the file
    // or none of it does. `name` is a satellite of the list (as ListNames gave it); `typedName`
    // is what the operator typed or pasted, so U+FFFD in it is a character the file cannot store
    // (kRefusedNotGbk), not a name read from the file (kRefusedUndecodableName).

    // All five keys under `typedName`, kLeftCircularKey and kRightCircularKey as
    // kNewSatelliteCircularFrequency: a new satellite goes last, an existing one of that name is
    // rewritten in its place.
    ChangeResult AppendSatellite(const std::string& typedName, const SatelliteParameters& values);
    // The position and the two linear frequencies of `name`, each only where the satellite has
    // that key (as WriteValue with `create` false); the circular frequencies stay.
    ChangeResult ModifySatellite(const std::string& name, const SatelliteParameters& values);
    // `name` removed, and the position and the two linear frequencies written under `typedName`,
    // which therefore goes last without circular frequencies; a satellite already called
    // `typedName` keeps its place and its other keys.
    ChangeResult RenameSatellite(const std::string& name, const std::string& typedName,
                                 const SatelliteParameters& values);
    // As DeleteSatellite; changedSteps 0 tells that `name` was not in the file.
    ChangeResult RemoveSatellite(const std::string& name);

    // The bound path; empty until a Bind has succeeded.
    const std::string& path() const { return path_; }

private:
    ChangeResult Apply(const std::vector<CatalogueStep>& steps, std::string_view typedName);

    std::string path_;
};

}  // namespace velmora
