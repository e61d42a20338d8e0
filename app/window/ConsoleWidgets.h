#pragma once

#include <QString>

#include "pages/PageIndex.h"
#include "protocol/StatusDecoder.h"

class QProgressBar;
class QWidget;

namespace velmora {

class CColorListBox;

// The widgets in which the console shows what the antenna reports, as the main window offers them.
// GUI thread only.
class ConsoleWidgets {
public:
    virtual ~ConsoleWidgets() = default;

    // The page at `index`; nullptr for a page not created.
    virtual QWidget* Page(PageIndex index) const = 0;
    // The Status page's signal bar, range 0 to 1000.
    virtual QProgressBar& SignalBar() = 0;
    // The alarm log of the Alarm log page.
    virtual CColorListBox& AlarmLog() = 0;
    // Replaces the text and colour of the lock pane or the event pane.
    virtual void ShowPaneText(Pane pane, const QString& text, Rgb colour) = 0;
    // The window over which the reports' information boxes are shown.
    virtual QWidget* MessageOwner() = 0;
};

}  // namespace velmora
