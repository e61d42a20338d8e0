#include "pages/CNewEditCtrl.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace velmora {
namespace {

// Ctrl alone or with Shift, also on a keypad key, makes a shortcut, never text (AltGr arrives
// as Ctrl+Alt and types).
bool IsShortcut(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return modifiers == Qt::ControlModifier;
}

// Backspace, Tab, Return, Escape and Delete come with a control character as their text; the
// line edit and the dialog act on their key, never on that text.
bool IsControlText(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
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
    const QString typed = event->text();
    if (typed.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Every text goes through the filter, whatever its kind: the line edit would also insert
    // format characters (U+200C, U+00AD), private-use characters and surrogates, which no test
    // of "printable" catches, and the text of a shortcut made with a keypad key.
    const QString accepted = IsShortcut(*event) ? QString() : AcceptedCharacters(typed, text());
    if (accepted.isEmpty() && !IsShortcut(*event) && !IsControlText(typed)) {
        event->accept();
        return;
    }
    // The line edit's own typing path keeps what it does around a typed character: the selection
    // replaced, the undo step, the cursor and the textEdited signal. Keys that are no text reach it
    // with their key alone.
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
