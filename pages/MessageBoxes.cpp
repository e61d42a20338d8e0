/*
 * Shows modal messages and reduces the way they were closed to Ok or Cancel. The caption helpers
 * go through ShowMessage, which loads the texts by id, and on to ShowMessageText, the one place
 * where a box is built. An installed interceptor is asked there instead, so it sees every message
 * whichever function it came from.
 */
#include "pages/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

#include "pages/PageSupport.h"
#include "resources/StringIds.h"

namespace velmora {
namespace {

// Created on the first call and empty until one is set, so it does not depend on the order in
// which static objects are initialised.
MessageInterceptor& Interceptor() {
    static MessageInterceptor interceptor;
    return interceptor;
}

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            break;
    }
    return QMessageBox::Information;
}

}  // namespace

MessageAnswer ShowMessage(QWidget* parent, int textId, int captionId, MessageIcon icon,
                          MessageButtons buttons) {
    return ShowMessageText(parent, LoadedText(textId), LoadedText(captionId), icon, buttons,
                           textId);
}

MessageAnswer ShowMessageText(QWidget* parent, const QString& text, const QString& caption,
                              MessageIcon icon, MessageButtons buttons, int textId) {
    if (Interceptor()) {
        return Interceptor()(MessageRequest{parent, textId, text, caption, icon, buttons});
    }
    QMessageBox box(ToQtIcon(icon), caption, text, QMessageBox::NoButton, parent);
    // The texts are the system's own; none of them is markup.
    box.setTextFormat(Qt::PlainText);
    // The pointer is kept because the answer is found by comparing it with the clicked button.
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    if (buttons == MessageButtons::OkCancel) {
        box.addButton(QMessageBox::Cancel);
        // Closing the box by Escape or its title bar counts as a click on the escape button:
        // Cancel here, ok for a box with one button.
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setEscapeButton(ok);
    }
    box.setDefaultButton(ok);
    box.exec();
    return box.clickedButton() == ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

void ShowError(QWidget* parent, int textId) {
    ShowMessage(parent, textId, str::kErrorCaption, MessageIcon::Error);
}

void ShowInformation(QWidget* parent, int textId) {
    ShowMessage(parent, textId, str::kInformationCaption, MessageIcon::Information);
}

void ShowWarning(QWidget* parent, int textId) {
    ShowMessage(parent, textId, str::kWarningCaption, MessageIcon::Warning);
}

void SetMessageInterceptor(MessageInterceptor interceptor) {
    Interceptor() = std::move(interceptor);
}

}  // namespace velmora
