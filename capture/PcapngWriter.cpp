#include "capture/PcapngWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velmora {
namespace {

constexpr std::uint32_t kInterfaceDescriptionType = 1;
constexpr std::uint32_t kEnhancedPacketType = 6;
constexpr std::uint16_t kEndOfOptions = 0;
constexpr std::uint16_t kShbUserApplication = 4;
constexpr std::uint16_t kIfName = 2;
constexpr std::uint16_t kIfDescription = 3;
// Block type, total length and, at the end, the total length again.
constexpr std::size_t kBlockFrame = 12;
// Interface id, time stamp high and low, captured and original length.
constexpr std::size_t kPacketFields = 20;

std::size_t Padded(std::size_t size) {
    return (size + 3) & ~std::size_t{3};
}

// Writes into a buffer that has already been grown to hold everything written.
class Cursor {
public:
    explicit Cursor(std::uint8_t* at) : at_(at) {}

    void Le16(std::uint16_t value) {
        *at_++ = static_cast<std::uint8_t>(value);
        *at_++ = static_cast<std::uint8_t>(value >> 8);
    }
    void Le32(std::uint32_t value) {
        Le16(static_cast<std::uint16_t>(value));
        Le16(static_cast<std::uint16_t>(value >> 16));
    }
    void Be32(std::uint32_t value) {
        *at_++ = static_cast<std::uint8_t>(value >> 24);
        *at_++ = static_cast<std::uint8_t>(value >> 16);
        *at_++ = static_cast<std::uint8_t>(value >> 8);
        *at_++ = static_cast<std::uint8_t>(value);
    }
    void Byte(std::uint8_t value) { *at_++ = value; }
    // `bytes`, then zero bytes up to a multiple of four.
    void Padded(std::span<const std::uint8_t> bytes) {
        if (!bytes.empty()) {
            std::memcpy(at_, bytes.data(), bytes.size());
        }
        at_ += bytes.size();
        for (std::size_t pad = velmora::Padded(bytes.size()) - bytes.size(); pad > 0; --pad) {
            *at_++ = 0;
        }
    }
    // A text option (code, length, value padded), skipped when empty.
    void TextOption(std::uint16_t code, std::string_view text) {
        if (text.empty()) {
            return;
        }
        Le16(code);
        Le16(static_cast<std::uint16_t>(text.size()));
        Padded(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

private:
    std::uint8_t* at_;
};

std::string_view OptionText(std::string_view text) {
    return text.substr(0, std::numeric_limits<std::uint16_t>::max());
}

std::size_t TextOptionSize(std::string_view text) {
    return text.empty() ? 0 : 4 + Padded(text.size());
}

// Grows `out` by `size` bytes and returns where they begin.
std::uint8_t* Grow(std::vector<std::uint8_t>& out, std::size_t size) {
    const std::size_t at = out.size();
    out.resize(at + size);
    return out.data() + at;
}

}  // namespace

void AppendPcapngSection(std::vector<std::uint8_t>& out, std::string_view application) {
    application = OptionText(application);
    // Byte-order magic, version 1.0 and an unknown section length, then the options.
    const std::size_t size = kBlockFrame + 16 + TextOptionSize(application) + 4;
    Cursor block(Grow(out, size));
    block.Le32(kPcapngSectionHeaderType);
    block.Le32(static_cast<std::uint32_t>(size));
    block.Le32(kPcapngByteOrderMagic);
    block.Le16(1);
    block.Le16(0);
    block.Le32(0xFFFFFFFF);
    block.Le32(0xFFFFFFFF);
    block.TextOption(kShbUserApplication, application);
    block.Le32(kEndOfOptions);
    block.Le32(static_cast<std::uint32_t>(size));
}

void AppendPcapngInterface(std::vector<std::uint8_t>& out, std::string_view name,
                           std::string_view description) {
    name = OptionText(name);
    description = OptionText(description);
    // Link type, reserved, snap length 0 (no limit), then the options. Without if_tsresol, time
    // stamps count microseconds.
    const std::size_t size =
        kBlockFrame + 8 + TextOptionSize(name) + TextOptionSize(description) + 4;
    Cursor block(Grow(out, size));
    block.Le32(kInterfaceDescriptionType);
    block.Le32(static_cast<std::uint32_t>(size));
    block.Le16(kLinkTypeRtacSerial);
    block.Le16(0);
    block.Le32(0);
    block.TextOption(kIfName, name);
    block.TextOption(kIfDescription, description);
    block.Le32(kEndOfOptions);
    block.Le32(static_cast<std::uint32_t>(size));
}

std::size_t PcapngPacketSize(std::size_t byteCount) {
    return kBlockFrame + kPacketFields + Padded(kRtacHeaderSize + byteCount);
}

void AppendPcapngPacket(std::vector<std::uint8_t>& out, CaptureTime time, RtacEvent event,
                        std::uint8_t controlLines, std::span<const std::uint8_t> bytes) {
    const std::size_t size = PcapngPacketSize(bytes.size());
    const auto length = static_cast<std::uint32_t>(kRtacHeaderSize + bytes.size());
    const auto micros = static_cast<std::uint64_t>(time.time_since_epoch().count());
    Cursor block(Grow(out, size));
    block.Le32(kEnhancedPacketType);
    block.Le32(static_cast<std::uint32_t>(size));
    block.Le32(0);
    block.Le32(static_cast<std::uint32_t>(micros >> 32));
    block.Le32(static_cast<std::uint32_t>(micros));
    block.Le32(length);
    block.Le32(length);
    block.Be32(static_cast<std::uint32_t>(micros / 1000000));
    block.Be32(static_cast<std::uint32_t>(micros % 1000000));
    block.Byte(static_cast<std::uint8_t>(event));
    block.Byte(controlLines);
    block.Byte(0);
    block.Byte(0);
    block.Padded(bytes);
    block.Le32(static_cast<std::uint32_t>(size));
}

std::string PcapngInterfaceDescription(const LinkDescription& link) {
    return link.portName + " on " + link.device + ", " + link.line;
}

CaptureTime ToCaptureTime(LinkTime at) {
    return std::chrono::floor<std::chrono::microseconds>(at);
}

}  // namespace velmora
