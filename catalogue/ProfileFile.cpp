#include "catalogue/ProfileFile.h"

#include <algorithm>
#include <utility>

#include "resources/Blanks.h"
#include "resources/GbkCodec.h"

namespace velmora {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool IsBlank(char c) {
    return ProfileFile::kBlanks.find(c) != std::string_view::npos;
}

// In GBK a byte from 0x81 to 0xFE starts a double-byte character; every other byte stands alone.
bool IsLeadByte(char c) {
    // Plain char may be signed, in which case bytes from 0x80 up would be negative and fail the
    // range test without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

// Length in bytes of the character that starts at `i`.
std::size_t CharLength(std::string_view text, std::size_t i) {
    // A lead byte that is the last byte of the text counts as one, so loops that step by this
    // length never pass the end.
    return IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
}

// A GBK trail byte is 0x40 or above, so a blank byte is always a character of its own.
std::string_view Trim(std::string_view text) {
    return TrimBlanks(text, ProfileFile::kBlanks);
}

// The longest start of `text` of at most `limit` bytes that does not split a character.
std::string_view CutAtCharacter(std::string_view text, std::size_t limit) {
    std::size_t end = 0;
    while (end < text.size()) {
        // With limit 259, 258 ASCII bytes followed by a double-byte character give end 258 and
        // next 260, so the cut falls at 258.
        const std::size_t next = end + CharLength(text, end);
        if (next > limit) {
            break;
        }
        end = next;
    }
    return text.substr(0, end);
}

std::string Decode(std::string_view gbk) {
    // Pure ASCII reads the same in GBK and UTF-8, so only text with a high byte goes through the
    // converter.
    const bool ascii = std::all_of(gbk.begin(), gbk.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::string(gbk) : GbkToUtf8Lossy(gbk);
}

bool IsQuoted(std::string_view text) {
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

}  // namespace

ProfileFile::ProfileFile(std::string_view gbk) {
    while (!gbk.empty()) {
        const std::size_t lf = gbk.find('\n');
        // The rest without LF becomes a last line with an empty ending. Text that ends in LF
        // leaves nothing over and adds no empty line.
        if (lf == std::string_view::npos) {
            lines_.push_back(ParseLine(std::string(gbk), ""));
            break;
        }
        // GBK trail bytes are 0x40 or above, so a CR or LF byte is always a character itself.
        const bool crlf = lf > 0 && gbk[lf - 1] == '\r';
        const std::size_t textEnd = crlf ? lf - 1 : lf;
        lines_.push_back(ParseLine(std::string(gbk.substr(0, textEnd)), crlf ? "\r\n" : "\n"));
        gbk.remove_prefix(lf + 1);
    }
}

ProfileFile::Line ProfileFile::ParseLine(std::string text, std::string ending) {
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);
    // The view is taken after the move into line.text, which is not modified again here, so
    // offsets and views into it stay valid until the return.
    const std::string_view view = line.text;
    std::size_t start = 0;
    while (start < view.size() && IsBlank(view[start])) {
        ++start;
    }
    if (start == view.size()) {
        line.kind = Kind::kBlank;
        return line;
    }
    if (view[start] == ';') {
        line.kind = Kind::kComment;
        return line;
    }
    if (view[start] == '[') {
        std::size_t close = std::string_view::npos;
        // Stepping by character matters because 0x5D, the code of ']', can also be a trail byte.
        // The loop runs on after a match to find the last one: "[A[1]] x" has close at 5 and
        // yields the name "A[1]".
        for (std::size_t i = start + 1; i < view.size(); i += CharLength(view, i)) {
            if (view[i] == ']') {
                close = i;
            }
        }
        if (close == std::string_view::npos) {
            line.kind = Kind::kOther;
            return line;
        }
        const std::string_view name = Trim(view.substr(start + 1, close - start - 1));
        line.kind = Kind::kHeader;
        line.name = Decode(name);
        line.nameBytes = name.size();
        return line;
    }
    // A plain byte search is enough here, since '=' is 0x3D and lies below the trail byte range.
    const std::size_t equals = view.find('=', start);
    const std::string_view key =
        equals == std::string_view::npos ? std::string_view() : Trim(view.substr(0, equals));
    if (key.empty()) {
        line.kind = Kind::kOther;
        return line;
    }
    line.kind = Kind::kKey;
    line.name = Decode(key);
    line.nameBytes = key.size();
    // For " Hpol = 5" the '=' is at 6, so valueStart is 7 and nameBytes is 4. Reading trims what
    // follows; writing keeps the first 7 bytes.
    line.valueStart = equals + 1;
    return line;
}

std::string ProfileFile::Bytes() const {
    std::string bytes;
    for (const Line& line : lines_) {
        bytes += line.text;
        bytes += line.ending;
    }
    return bytes;
}

std::vector<std::string> ProfileFile::SectionNames() const {
    std::vector<std::string> names;
    std::size_t used = 1;  // the zero byte that closes the list
    for (const Line& line : lines_) {
        if (line.kind != Kind::kHeader || line.name.empty()) {
            continue;
        }
        // Names are charged at their GBK size, not their UTF-8 size. Seven names of 259 bytes
        // bring used to 1 + 7 * 260 = 1821; an eighth would make 2081, above 2048, and ends the
        // list.
        used += line.nameBytes + 1;
        if (used > kNameListBytes) {
            break;
        }
        names.push_back(line.name);
    }
    return names;
}

std::optional<std::string> ProfileFile::GetString(std::string_view name,
                                                  std::string_view key) const {
    const std::size_t header = FindSection(name);
    if (header == lines_.size()) {
        return std::nullopt;
    }
    const std::size_t index = FindKey(header, key);
    if (index == lines_.size()) {
        return std::nullopt;
    }
    const Line& line = lines_[index];
    // Trimming comes before the quotes are removed, so blanks inside the quotes survive, and the
    // length limit then applies to the unquoted value.
    std::string_view value = Trim(std::string_view(line.text).substr(line.valueStart));
    if (IsQuoted(value)) {
        value = value.substr(1, value.size() - 2);
    }
    return Decode(CutAtCharacter(value, kMaxTextBytes));
}

bool ProfileFile::HasSection(std::string_view name) const {
    return FindSection(name) != lines_.size();
}

bool ProfileFile::SetString(std::string_view name, std::string_view key, std::string_view value) {
    // Both conversions are done before lines_ is touched, so a failure leaves the object
    // unchanged.
    const std::optional<std::string> gbkKey = Utf8ToGbk(key);
    std::optional<std::string> gbkValue = Utf8ToGbk(value);
    if (!gbkKey || !gbkValue) {
        return false;
    }
    // Reading trims the value and takes off one pair of enclosing quotes; quoting such a value
    // keeps it as it was given, and Windows reads the quoted form the same way.
    if (!gbkValue->empty() &&
        (IsBlank(gbkValue->front()) || IsBlank(gbkValue->back()) || IsQuoted(*gbkValue))) {
        *gbkValue = '"' + *gbkValue + '"';
    }

    const std::size_t header = FindSection(name);
    if (header == lines_.size()) {
        // Only a new header holds the name; an existing one keeps its bytes.
        const std::optional<std::string> gbkName = Utf8ToGbk(name);
        if (!gbkName) {
            return false;
        }
        InsertLine(lines_.size(), '[' + *gbkName + ']');
        // lines_.size() is evaluated anew and now lies just past the inserted header.
        InsertLine(lines_.size(), *gbkKey + '=' + *gbkValue);
        return true;
    }
    const std::size_t index = FindKey(header, key);
    if (index != lines_.size()) {
        Line& line = lines_[index];
        // The substr copy is complete before the line is overwritten. Parsing again refreshes the
        // derived fields, and the line end becomes CR LF even if it was a bare LF or absent.
        line = ParseLine(line.text.substr(0, line.valueStart) + *gbkValue, std::string(kLineEnd));
        return true;
    }
    // With the header at 4, a key at 5, a comment at 6, a blank at 7 and the next header at 8,
    // position ends as 6, before the comment.
    std::size_t position = header + 1;
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::kKey || lines_[i].kind == Kind::kOther) {
            position = i + 1;
        }
    }
    InsertLine(position, *gbkKey + '=' + *gbkValue);
    return true;
}

bool ProfileFile::DeleteSection(std::string_view name) {
    const std::size_t header = FindSection(name);
    if (header == lines_.size()) {
        return false;
    }
    const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(header);
    // SectionEnd is evaluated before erase runs, so both bounds refer to the unmodified vector.
    lines_.erase(first, lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    return true;
}

std::size_t ProfileFile::FindSection(std::string_view name) const {
    if (name.empty()) {
        return lines_.size();
    }
    // Names and keys are compared as UTF-8, where every byte below 0x80 is a character of its own,
    // so folding ASCII letters never touches part of a Chinese character.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::kHeader && EqualsIgnoringCase(lines_[i].name, name)) {
            return i;
        }
    }
    return lines_.size();
}

std::size_t ProfileFile::SectionEnd(std::size_t header) const {
    std::size_t end = header + 1;
    // A header with an empty name stops the scan too. For the last section the result is
    // lines_.size().
    while (end < lines_.size() && lines_[end].kind != Kind::kHeader) {
        ++end;
    }
    return end;
}

std::size_t ProfileFile::FindKey(std::size_t header, std::string_view key) const {
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::kKey && EqualsIgnoringCase(lines_[i].name, key)) {
            return i;
        }
    }
    return lines_.size();
}

void ProfileFile::InsertLine(std::size_t position, std::string text) {
    // Without this, adding a key after an unterminated "[A]" would join both into one line of the
    // file.
    if (position > 0 && lines_[position - 1].ending.empty()) {
        lines_[position - 1].ending = kLineEnd;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(position),
                  ParseLine(std::move(text), std::string(kLineEnd)));
}

}  // namespace velmora
