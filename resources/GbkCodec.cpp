#include "resources/GbkCodec.h"

#include <iconv.h>

#include <cerrno>

namespace velmora {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// One iconv conversion descriptor for one call; iconv keeps shift state, so none is shared.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of `input` as it can into `output`. Returns 0 when all of it was
    // converted, otherwise the errno that stopped it, with `input` advanced to the offending byte.
    int Convert(std::string_view& input, std::string& output) {
        char buffer[256];
        while (!input.empty()) {
            char* in = const_cast<char*>(input.data());
            std::size_t inLeft = input.size();
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(cd_, &in, &inLeft, &out, &outLeft);
            const int error = errno;
            output.append(buffer, static_cast<std::size_t>(out - buffer));
            input.remove_prefix(input.size() - inLeft);
            if (result == static_cast<std::size_t>(-1) && error != E2BIG) {
                return error;
            }
        }
        return 0;
    }

private:
    iconv_t cd_;
};

std::optional<std::string> ConvertStrict(const char* to, const char* from, std::string_view text) {
    Converter converter(to, from);
    if (!converter.valid()) {
        return std::nullopt;
    }
    std::string output;
    if (converter.Convert(text, output) != 0) {
        return std::nullopt;
    }
    return output;
}

}  // namespace

std::string GbkToUtf8Lossy(std::string_view gbk) {
    Converter converter("UTF-8", "GBK");
    std::string output;
    if (!converter.valid()) {
        for (const char c : gbk) {
            if (static_cast<unsigned char>(c) < 0x80) {
                output += c;
            } else {
                output += kReplacement;
            }
        }
        return output;
    }
    while (converter.Convert(gbk, output) != 0) {
        // An undecodable byte (or a lead byte cut off at the end) stands for one U+FFFD; the
        // decoding resumes at the next byte so that following ASCII survives.
        output += kReplacement;
        gbk.remove_prefix(1);
    }
    return output;
}

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    return ConvertStrict("UTF-8", "GBK", gbk);
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
    return ConvertStrict("GBK", "UTF-8", utf8);
}

}  // namespace velmora
