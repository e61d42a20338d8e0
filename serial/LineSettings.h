#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

// Port events that a line can ask to be woken for (the Win32 EV_* values).
inline constexpr std::uint32_t kEventRxChar = 0x0001;
inline constexpr std::uint32_t kEventAll = 0x1FFF;

// How SerialPort::Open sets up a line.
struct LineSettings {
    // Bits per second, a standard termios rate; any other value leaves the device's rate.
    unsigned baudRate = 0;
    // 5 to 8; any other value leaves the device's character size.
    unsigned dataBits = 8;
    Parity parity = Parity::None;
    // Termios has no one and a half stop bits; OneAndHalf sets two.
    StopBits stopBits = StopBits::One;
    // kEvent* bits. Received characters are watched only with kEventRxChar; bits outside
    // kEventAll make Open report a configuration error.
    std::uint32_t eventMask = 0;
    // The longest request WriteToPort accepts, in bytes.
    std::uint32_t writeBufferSize = 0;
};

// A product of the antenna family and the baud rate its controller talks at.
struct Product {
    std::string_view name;
    unsigned baudRate;
};

// The products in the order of the Status page's product list; the first is the one selected at
// start.
inline constexpr std::array<Product, 3> kProducts = {{
    {"P12", 9600},
    {"P18", 115200},
    {"Q07", 9600},
}};

// The baud rate of the product at `productIndex` in kProducts; 0 for an index outside it.
constexpr unsigned BaudRateOfProduct(int productIndex) {
    return productIndex >= 0 && productIndex < static_cast<int>(kProducts.size())
               ? kProducts[static_cast<std::size_t>(productIndex)].baudRate
               : 0;
}

// The baud rate of a product that `text` names as a number ("9600", "115200"); nothing for any
// other text.
inline std::optional<unsigned> ProductBaudRate(std::string_view text) {
    for (const Product& product : kProducts) {
        if (text == std::to_string(product.baudRate)) {
            return product.baudRate;
        }
    }
    return std::nullopt;
}

// The console's write buffer: room for any command with plenty to spare.
inline constexpr std::uint32_t kConsoleWriteBufferSize = 1024;

// The line of the console at `baudRate`: always 8 data bits, no parity, one stop bit, woken by
// received characters, with the console's write buffer.
constexpr LineSettings ConsoleLineSettings(unsigned baudRate) {
    return {baudRate, 8, Parity::None, StopBits::One, kEventRxChar, kConsoleWriteBufferSize};
}

}  // namespace velmora
