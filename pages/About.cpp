#include "pages/About.h"

#include <QLabel>

#include "pages/PageSupport.h"
#include "resources/StringTable.h"
#include "ui_About.h"

namespace velmora {

void NameAboutControls(QWidget* root) {
    // The labels have no buddies, so an "&" in their text is shown as it stands; a screen reader
    // must hear it too, which the mnemonic-stripping default would not give.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            label->setAccessibleName(label->text().trimmed());
        }
    }
    if (auto* picture = root->findChild<QLabel*>(QStringLiteral("picture"))) {
        picture->setAccessibleName(StringTable::Loaded().language() == Language::Chinese
                                       ? QStringLiteral("Velmora 标志")
                                       : QStringLiteral("Velmora logo"));
    }
    SetAccessibleNames(root);
}

About::About(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::About>()) {
    ui_->setupUi(this);
    SetCaptions(this, {1162, 1163});
    NameAboutControls(this);
}

About::~About() = default;

}  // namespace velmora
