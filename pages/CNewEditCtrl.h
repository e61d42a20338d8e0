#pragma once

#include <QLineEdit>
#include <QString>

class QInputMethodEvent;
class QKeyEvent;

namespace velmora {

// The console's field for unsigned decimal numbers. Of the characters the operator types only
// the digits 0 to 9 and one "." are let through; a "." only while the field's whole current text
// holds none (a selection that typing would replace still counts). Everything else that is typed
// is dropped without a word: letters, signs, blanks, commas, and invisible characters (format and
// private-use characters, surrogates). Characters committed by an input method are typed
// characters too. Keys that are not characters work as in any field (Backspace, Delete, arrows,
// Home, End, Tab, Enter, and the shortcuts Ctrl+C, V, X, A, Z); Ctrl with any key, a keypad key
// too, types nothing and is left to the shortcuts. Text that arrives otherwise (pasted, dropped,
// set by the program) is not filtered, so the page that reads the value still tests it. GUI
// thread only.
class CNewEditCtrl : public QLineEdit {
    Q_OBJECT

public:
    explicit CNewEditCtrl(QWidget* parent = nullptr);

    // The part of `typed` that the field lets through when its current text is `current`: digits,
    // and a "." while neither `current` nor an earlier character of `typed` holds one.
    static QString AcceptedCharacters(const QString& typed, const QString& current);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};

}  // namespace velmora
