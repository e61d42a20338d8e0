/*
 * Links controls to their texts by number and makes them readable to assistive tools. A control's
 * id is also the id of its string, so SetCaptions needs nothing but the numbers: it finds each
 * control, loads the text and sets it. SetAccessibleNames then derives names from the captions,
 * which is why it has to run second. Searches under a root leave out controls that belong to
 * another window.
 */
#include "pages/PageSupport.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QVariant>

#include "resources/StringTable.h"

namespace velmora {
namespace {

// A caption as a screen reader should say it: mnemonic marks removed ("&&" stays one "&"),
// surrounding blanks dropped.
QString SpokenCaption(const QString& caption) {
    QString spoken;
    spoken.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // "&Add && Go" becomes "Add & Go": a single mark is dropped, and of a pair the second is
        // skipped so that it is not read as a new mark.
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                spoken += u'&';
                ++i;
            }
            continue;
        }
        spoken += caption[i];
    }
    return spoken.trimmed();
}

// A label without a buddy shows "&" as it stands; buttons, group boxes and buddy labels take it
// as a mnemonic mark.
bool ShowsMnemonics(const QWidget* control) {
    const auto* label = qobject_cast<const QLabel*>(control);
    return label == nullptr || label->buddy() != nullptr;
}

}  // namespace

bool InWindowOf(const QWidget* root, const QWidget* control) {
    return control->window() == root->window();
}

void SetControlId(QWidget* control, int id) {
    control->setProperty(kControlIdProperty, id);
}

int ControlId(const QWidget* control) {
    const QVariant id = control->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

QWidget* FindControl(const QWidget* root, int id) {
    // The search covers all levels below root but not root itself; if an id occurs twice in the
    // window, the first match wins.
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (ControlId(child) == id && InWindowOf(root, child)) {
            return child;
        }
    }
    return nullptr;
}

QString LoadedText(int id) {
    return QString::fromStdString(StringTable::Loaded().Text(id));
}

QString Caption(const QWidget* control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        return group->title();
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    return {};
}

void SetCaptions(QWidget* root, std::initializer_list<int> ids) {
    for (const int id : ids) {
        QWidget* control = FindControl(root, id);
        // An id without a control under root is skipped silently.
        if (control == nullptr) {
            continue;
        }
        const QString text = LoadedText(id);
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            button->setText(text);
        } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
            group->setTitle(text);
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(text);
        }
    }
}

void SetAccessibleNames(QWidget* root) {
    QList<QWidget*> controls = root->findChildren<QWidget*>();
    // Filtered once up front, so that neither the naming nor the search for buddy labels below
    // reaches into a dialog owned by the page.
    controls.removeIf([root](const QWidget* control) { return !InWindowOf(root, control); });
    for (QWidget* control : controls) {
        if (!control->accessibleName().isEmpty()) {
            continue;
        }
        QString name =
            ShowsMnemonics(control) ? SpokenCaption(Caption(control)) : Caption(control).trimmed();
        // Fields such as line edits have no caption of their own; their name comes from the label
        // whose buddy they are. Without such a label the control stays unnamed.
        if (name.isEmpty()) {
            for (const QWidget* other : controls) {
                const auto* label = qobject_cast<const QLabel*>(other);
                if (label != nullptr && label->buddy() == control) {
                    name = SpokenCaption(label->text());
                    break;
                }
            }
        }
        if (!name.isEmpty()) {
            control->setAccessibleName(name);
        }
    }
}

}  // namespace velmora
