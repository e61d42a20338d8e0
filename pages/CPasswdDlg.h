#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class CPasswdDlg;
}

namespace velmora {

class PageHost;

// The maintenance password dialog in front of the system calibration dialog. Every showing starts
// with an empty, masked field, and the typed text is cleared again whenever the dialog closes.
// The right password (surrounding white space ignored, case counting) asks the main window for
// the calibration dialog and closes this one; the main window opens it only after this dialog's
// own handling is over. A wrong one shows str::kPasswordError and keeps the dialog open with its
// text. When no password is configured on this computer the dialog says so, and how an
// administrator sets one, as soon as it opens and again at OK, instead of refusing every word. GUI
// thread only.
class CPasswdDlg : public QDialog {
    Q_OBJECT

public:
    explicit CPasswdDlg(PageHost& host, QWidget* parent = nullptr);
    ~CPasswdDlg() override;

    // The OK button and the Enter key.
    void OnOK();

    // Every way of closing (OK, Cancel, Escape, the window's close button) ends here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Tells the operator that no password is configured, over the dialog that has just opened.
    void ExplainIfNotSet();

    PageHost& host_;
    std::unique_ptr<Ui::CPasswdDlg> ui_;
};

}  // namespace velmora
