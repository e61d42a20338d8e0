// Preloaded into a peer program (CuteCom) that the console bench runs on a pseudo-terminal. A
// pseudo-terminal has no modem control lines: TIOCMGET, TIOCMBIS, TIOCMBIC and TIOCMSET fail with
// ENOTTY, and QSerialPort closes a port whose lines it cannot read. Here they succeed as on a
// serial adapter with DTR, RTS, CTS, DSR and CD up; every other request goes through unchanged, so
// the peer reads and shows the stream exactly as it would from a real port.

#include <dlfcn.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using IoctlFunction = int (*)(int, unsigned long, ...);

bool IsModemLineRequest(unsigned long request) {
    return request == TIOCMGET || request == TIOCMBIS || request == TIOCMBIC || request == TIOCMSET;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    static const auto real = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    const int result = real(fd, request, argument);
    if (result != -1 || errno != ENOTTY || !IsModemLineRequest(request)) {
        return result;
    }
    if (request == TIOCMGET && argument != nullptr) {
        *static_cast<int*>(argument) = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;
    }
    return 0;
}
