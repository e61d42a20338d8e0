#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class About;
}

namespace velmora {

// The About page: product title and version, maker, picture and contact lines. It
// has no buttons and sends nothing. GUI thread only.
class About : public QWidget {
    Q_OBJECT

public:
    // Replaces the template texts of the title and the maker with the loaded language's strings.
    explicit About(QWidget* parent = nullptr);
    ~About() override;

private:
    std::unique_ptr<Ui::About> ui_;
};

// Gives the controls of the About form their accessible names, the picture included; shared by
// the page and the About box.
void NameAboutControls(QWidget* root);

}  // namespace velmora
