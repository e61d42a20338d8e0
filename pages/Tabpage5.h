#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class Tabpage5;
}

namespace velmora {

class PageHost;
class CColorListBox;

// The Alarm log page: the coloured, time-stamped lines of the status reports (list 1033), a
// Clear button (1500) and a Return button (1501) back to the Status page. GUI thread only.
class Tabpage5 : public QWidget {
    Q_OBJECT

public:
    explicit Tabpage5(PageHost& host, QWidget* parent = nullptr);
    ~Tabpage5() override;

    // The AlarmLog, list 1033.
    CColorListBox& AlarmLog();

    // Button 1500: removes every line at once, without a question.
    void OnClearLog();

private:
    PageHost& host_;
    std::unique_ptr<Ui::Tabpage5> ui_;
};

}  // namespace velmora
