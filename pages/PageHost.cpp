#include "pages/PageHost.h"

#include "pages/MessageBoxes.h"
#include "protocol/CommandFrame.h"

namespace velmora {
namespace {

constexpr int kStringOpenPortFirst = 3005;

}  // namespace

bool PageHost::RequireOpenLink(QWidget* messageOwner) {
    if (IsLinkOpen()) {
        return true;
    }
    ShowError(messageOwner, kStringOpenPortFirst);
    return false;
}

bool PageHost::SendCommand(const CommandFrame& frame, QWidget* messageOwner) {
    if (!RequireOpenLink(messageOwner)) {
        return false;
    }
    WriteFrame(frame);
    return true;
}

}  // namespace velmora
