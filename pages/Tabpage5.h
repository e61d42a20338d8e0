#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class Tabpage5;
}

class QAction;

namespace velmora {

class PageHost;
class CColorListBox;

// The Alarm log page: the coloured, time-stamped lines of the status reports, a Clear button
// and a Return button back to the Status page. The list's context
// menu saves the whole log to a text file (also Ctrl+S on the page) and copies the selected line
// (also Ctrl+C in the list). GUI thread only.
class Tabpage5 : public QWidget {
    Q_OBJECT

public:
    explicit Tabpage5(PageHost& host, QWidget* parent = nullptr);
    ~Tabpage5() override;

    // The AlarmLog.
    CColorListBox& AlarmLog();

    // The Clear button: removes every line at once, without a question.
    void OnClearLog();

    // Asks for a file and writes every line as shown, time stamps included, one line each, as
    // UTF-8. The file is replaced as a whole, so a failed save leaves it as it was; the error box
    // then gives the system's reason. A cancelled question writes nothing.
    void OnSaveLog();
    // Puts the selected line's text on the clipboard; nothing without a selected line.
    void OnCopyLine();

    QAction& SaveLogAction();
    QAction& CopyLineAction();

private:
    PageHost& host_;
    std::unique_ptr<Ui::Tabpage5> ui_;
    QAction* saveLogAction_ = nullptr;
    QAction* copyLineAction_ = nullptr;
};

}  // namespace velmora
