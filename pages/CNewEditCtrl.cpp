#include "pages/CNewEditCtrl.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace velmora {
namespace {

// Whether the line edit would insert the event's text: a printable character that does not come
// with Ctrl alone or Ctrl+Shift, which are shortcuts (AltGr arrives as Ctrl+Alt and types).
bool InsertsText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty()) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier ||
        modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        return false;
    }
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

}  // namespace

CNewEditCtrl::CNewEditCtrl(QWidget* parent) : QLineEdit(parent) {
    // Asks input methods for plain digits, so that a Chinese input method does not compose.
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

QString CNewEditCtrl::AcceptedCharacters(const QString& typed, const QString& current) {
    QString accepted;
    bool point = current.contains(u'.');
    for (const QChar c : typed) {
        if (c >= u'0' && c <= u'9') {
            accepted += c;
        } else if (c == u'.' && !point) {
            accepted += c;
            point = true;
        }
    }
    return accepted;
}

void CNewEditCtrl::keyPressEvent(QKeyEvent* event) {
    if (!InsertsText(*event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString accepted = AcceptedCharacters(event->text(), text());
    if (accepted.isEmpty()) {
        event->accept();
        return;
    }
    // The line edit's own typing path keeps what it does around a typed character: the selection
    // replaced, the undo step, the cursor and the textEdited signal.
    QKeyEvent filtered(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                       event->nativeVirtualKey(), event->nativeModifiers(), accepted,
                       event->isAutoRepeat(), static_cast<quint16>(event->count()),
                       event->device());
    QLineEdit::keyPressEvent(&filtered);
    event->setAccepted(filtered.isAccepted());
}

void CNewEditCtrl::inputMethodEvent(QInputMethodEvent* event) {
    if (event->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(AcceptedCharacters(event->commitString(), text()),
                             event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    event->setAccepted(filtered.isAccepted());
}

}  // namespace velmora
