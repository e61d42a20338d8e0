#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace velmora {

enum class MessageIcon { Error, Information, Warning };
enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

// One operator message as it is about to be shown.
struct MessageRequest {
    QWidget* parent = nullptr;
    int textId = 0;  // the string id of the text; 0 when the text does not come from the table
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
};

// Shows a modal message box with the text and caption of the given string ids (loaded language)
// and returns the operator's answer. Closing the box without a button counts as Cancel for
// OkCancel and as Ok for Ok. Must be called on the GUI thread.
MessageAnswer ShowMessage(QWidget* parent, int textId, int captionId, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok);

// The same for a text that is not in the table (system error texts, decoder lines).
MessageAnswer ShowMessageText(QWidget* parent, const QString& text, const QString& caption,
                              MessageIcon icon, MessageButtons buttons = MessageButtons::Ok,
                              int textId = 0);

// The conventions of the console: refusals and errors (caption str::kErrorCaption, error icon),
// successes and notices (str::kInformationCaption, information icon), warnings
// (str::kWarningCaption, warning icon). All with a single OK button.
void ShowError(QWidget* parent, int textId);
void ShowInformation(QWidget* parent, int textId);
void ShowWarning(QWidget* parent, int textId);

// Tests replace the real boxes: every message goes to the interceptor instead, whose answer is
// returned. An empty function restores the real boxes.
using MessageInterceptor = std::function<MessageAnswer(const MessageRequest&)>;
void SetMessageInterceptor(MessageInterceptor interceptor);

}  // namespace velmora
