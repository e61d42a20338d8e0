#pragma once

#include <QString>
#include <QWidget>

#include <initializer_list>

namespace velmora {

// Every control that has an id carries it as the dynamic property "controlId" (set in the .ui
// forms), so that code and tests find controls by number.
inline constexpr char kControlIdProperty[] = "controlId";

void SetControlId(QWidget* control, int id);
// The control's id; 0 when it has none.
int ControlId(const QWidget* control);

// Whether `control`, a descendant of `root`, is shown in root's window: the controls of a dialog
// that a page owns are the dialog's, not the page's.
bool InWindowOf(const QWidget* root, const QWidget* control);

// The descendant of `root` in root's window whose controlId is `id`; nullptr when there is none.
QWidget* FindControl(const QWidget* root, int id);
template <typename T>
T* FindControl(const QWidget* root, int id) {
    return qobject_cast<T*>(FindControl(root, id));
}

// The text of string `id` in the loaded language.
QString LoadedText(int id);

// What a button, group box or label shows as its caption; empty for other controls.
QString Caption(const QWidget* control);

// Replaces the captions of the listed controls (labels, buttons, group boxes, radio buttons) under
// `root` with the string of the same number, in the loaded language.
void SetCaptions(QWidget* root, std::initializer_list<int> ids);

// Gives every control under `root` an accessible name in the loaded language: a button, group box
// or buddy label its own caption without mnemonic marks, a label without a buddy its text as shown
// (an "&" there is literal), a field its buddy label's caption; surrounding blanks are dropped.
// Controls that already have an accessible name keep it. Call after SetCaptions.
void SetAccessibleNames(QWidget* root);

}  // namespace velmora
