/*
 * Puts one gate before every command: a replay is refused first, with its own message, then a
 * closed link, and only after both tests does the frame reach the virtual WriteFrame.
 */
#include "pages/PageHost.h"

#include "pages/MessageBoxes.h"
#include "protocol/CommandFrame.h"
#include "resources/StringIds.h"

namespace velmora {

bool PageHost::RequireOpenLink(QWidget* messageOwner) {
    if (IsReplaying()) {
        ShowError(messageOwner, str::kReplaySendsNothing);
        return false;
    }
    if (IsLinkOpen()) {
        return true;
    }
    ShowError(messageOwner, str::kOpenPortFirst);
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
