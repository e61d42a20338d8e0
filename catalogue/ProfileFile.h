#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The text of one private-profile ("INI") file held in memory, with the observable behaviour of
// the Windows private-profile functions as satinfo.ini uses them. The bytes are GBK; every name,
// key and value passed in or handed out is UTF-8. Lines that an operation does not change keep
// their bytes exactly.
//
// Syntax as read (the choices follow what Windows does where the file format leaves it open):
// - A line ends at LF; a CR before the LF belongs to the line end. A last line may lack its end.
// - White space (space, tab, CR, VT, FF) around names, keys and values is not part of them.
// - A line whose first non-blank character is ';' is a comment.
// - A line whose first non-blank character is '[' and that holds a ']' later on is a section
//   header; the name is what stands between the '[' and the last ']', trimmed. Text after that
//   ']' is ignored. A '[' line without ']' is an ordinary line of the current section.
// - Any other line with an '=' is a key line: the key is the text before the first '=', the
//   value the text after it, both trimmed; a value enclosed in double quotes is read without
//   them. A line with an empty key, and a line without '=', is kept but is no key.
// - Lines before the first section header belong to no section and are never read.
// - Section names and keys match without regard to ASCII letter case (other characters must be
//   equal); the names asked for are not trimmed.
// - When a section name occurs more than once, every occurrence is listed, but reads, writes and
//   deletion use the first. When a key occurs twice in a section, the first one counts.
// - A section with an empty name ("[]") is not listed and cannot be read or written; it still
//   ends the section before it.
// The file is parsed GBK-aware: the second byte of a double-byte character is never taken for
// '[', ']' or a letter.
class ProfileFile {
public:
    // The white space around names, keys and values, as the Windows private-profile functions
    // take it off. LF is not among them: it ends a line.
    static constexpr std::string_view kBlanks = " \t\r\v\f";
    // Longest section name (in GBK bytes) that the catalogue writes and longest value that a read
    // returns.
    static constexpr std::size_t kMaxTextBytes = 259;
    // Size of the buffer through which the section names are listed: every name plus a zero byte,
    // and one more zero byte at the end, must fit.
    static constexpr std::size_t kNameListBytes = 2048;

    // An empty file.
    ProfileFile() = default;
    // Parses `gbk`, the bytes of a file as they are on disk. Any bytes are accepted.
    explicit ProfileFile(std::string_view gbk);

    // The file's bytes as they are now.
    std::string Bytes() const;

    // The names of the sections in file order, as GetPrivateProfileSectionNames delivers them
    // into a 2048-byte buffer: names are taken in order while each, with its zero byte, still fits
    // in front of the final zero byte; the first name that does not fit and every name after it
    // are left out. (Windows would deliver the start of the name that does not fit; a cut name
    // would stand for a satellite that does not exist, so it is not listed.) Names that are not
    // valid GBK are decoded with U+FFFD for the bad bytes.
    std::vector<std::string> SectionNames() const;

    // The value of `key` in the first section called `name`; nothing when the section or the key
    // is missing. A value longer than 259 GBK bytes is cut to its first 259 bytes, one less when
    // the 259th byte would be the first half of a double-byte character.
    std::optional<std::string> GetString(std::string_view name, std::string_view key) const;

    // Sets `key` in the first section called `name` to `value`. An existing key line keeps its
    // bytes up to and including the '=' and gets the new value and CR LF after it. A missing key
    // is added after the last line of its section that is neither blank nor a comment (after the
    // header when there is none), so blank lines and comments that close a section stay after
    // it. A missing section is appended at the end of the file with the key. Written lines end
    // with CR LF; a last line without a line end is given CR LF before anything follows it. A
    // value that starts or ends with white space, or that is itself enclosed in double quotes, is
    // written in double quotes so that it reads back unchanged.
    // The caller has checked that the name and key can be stored (see SatelliteCatalogue::
    // WriteValue); returns false, changing nothing, when the key, the value or the name of a
    // section to be appended cannot be encoded as GBK. The header of an existing section is left
    // as it is, so a name that could not be written anew (read from a file made elsewhere) still
    // takes writes.
    bool SetString(std::string_view name, std::string_view key, std::string_view value);

    // Whether a section called `name` exists.
    bool HasSection(std::string_view name) const;

    // Removes the first section called `name`: its header and every line up to the next section
    // header or the end of the file. Returns false, changing nothing, when there is no such
    // section.
    bool DeleteSection(std::string_view name);

private:
    enum class Kind { kHeader, kKey, kComment, kBlank, kOther };

    struct Line {
        std::string text;    // the line's bytes without its line end
        std::string ending;  // "\r\n", "\n" or "" (last line without line end)
        Kind kind = Kind::kOther;
        std::string name;            // header: section name; key line: key; trimmed, UTF-8
        std::size_t nameBytes = 0;   // length of the name as GBK bytes in the file
        std::size_t valueStart = 0;  // key line: offset of the first byte after the '='
    };

    static Line ParseLine(std::string text, std::string ending);
    // Index of the header of the first section called `name`, or lines_.size().
    std::size_t FindSection(std::string_view name) const;
    // One past the last line of the section whose header is at `header`.
    std::size_t SectionEnd(std::size_t header) const;
    // Index of the first key line called `key` in the section at `header`, or lines_.size().
    std::size_t FindKey(std::size_t header, std::string_view key) const;
    // Inserts a written line at `position`, giving the line before it a line end if it lacks one.
    void InsertLine(std::size_t position, std::string text);

    std::vector<Line> lines_;
};

}  // namespace velmora
