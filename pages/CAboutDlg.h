#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class About;
}

namespace velmora {

// The modal About box. It uses the About page's form and shows its template texts unchanged;
// its title is the About command's text. GUI thread only.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

private:
    std::unique_ptr<Ui::About> ui_;
};

}  // namespace velmora
