#pragma once

// The operator messages of a GUI test, taken from the one message-box helper instead of modal
// boxes.

#include <functional>
#include <vector>

#include "pages/MessageBoxes.h"

namespace velmora::testing {

// While it lives, takes every operator message instead of a modal box, records it and answers OK.
class MessageRecorder {
public:
    MessageRecorder() {
        SetMessageInterceptor([this](const MessageRequest& request) {
            messages.push_back(request);
            if (onMessage) {
                onMessage(request);
            }
            return MessageAnswer::Ok;
        });
    }
    ~MessageRecorder() { SetMessageInterceptor({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // The string ids of the texts shown, in order; 0 for a text that is not in the table.
    std::vector<int> TextIds() const {
        std::vector<int> ids;
        for (const MessageRequest& message : messages) {
            ids.push_back(message.textId);
        }
        return ids;
    }

    std::vector<MessageRequest> messages;
    // Runs for every message once it is recorded, where the operator would see the box.
    std::function<void(const MessageRequest&)> onMessage;
};

}  // namespace velmora::testing
