#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Code page 936 (GBK), the 8-bit code page of the console's Chinese texts and of satinfo.ini.

// Decodes GBK bytes to UTF-8. Bytes or pairs that GBK cannot decode become U+FFFD, so the result is
// always valid UTF-8. ASCII bytes, including control characters, pass unchanged.
std::string GbkToUtf8Lossy(std::string_view gbk);

// Decodes GBK bytes to UTF-8; nothing when any byte sequence is not valid GBK.
std::optional<std::string> GbkToUtf8(std::string_view gbk);

// Encodes UTF-8 as GBK; nothing when the text is not valid UTF-8 or holds a character that GBK
// cannot represent.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

}  // namespace velmora
