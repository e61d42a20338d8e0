/*
 * Fills the About form with two loaded captions and gives its controls accessible names.
 */
#include "pages/About.h"

#include <QLabel>

#include "pages/PageSupport.h"
#include "resources/StringIds.h"
#include "ui_About.h"

namespace velmora {

void NameAboutControls(QWidget* root) {
    if (auto* picture = root->findChild<QLabel*>(QStringLiteral("picture"))) {
        picture->setAccessibleName(LoadedText(str::kLogoName));
    }
    SetAccessibleNames(root);
}

About::About(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::About>()) {
    ui_->setupUi(this);
    SetCaptions(this, {str::kAboutTitle, str::kAboutMaker});
    NameAboutControls(this);
}

// Defined here because the unique_ptr can delete the form class only where its full definition is
// included.
About::~About() = default;

}  // namespace velmora
