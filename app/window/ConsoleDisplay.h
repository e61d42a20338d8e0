#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <span>
#include <utility>

#include "pages/PageIndex.h"
#include "protocol/ReportListener.h"

namespace velmora {

class ConsoleWidgets;

// Shows the reports in the console's widgets: fields in their page controls, the signal bar, the
// two status-bar panes, the alarm log, the compass buttons and the information box. Of a delivery,
// a control shows only its latest value, while every log line is added in order; an information
// box shows what came before it first. Controls are looked up by page and id, so a report for a
// control that does not exist (yet) changes nothing. GUI thread only.
class ConsoleDisplay : public ReportListener {
public:
    explicit ConsoleDisplay(ConsoleWidgets& widgets);

    void OnReports(std::span<const Report> reports) override;

private:
    QWidget* Control(PageIndex page, int controlId);
    // Shows the latest value of every field, bar, pane and compass report in `reports` and every
    // log line, in order.
    void Show(std::span<const Report> reports);
    void ShowField(AntennaField field, const std::string& text);

    ConsoleWidgets& widgets_;
    // Controls found before; a page's controls live as long as the page.
    std::map<std::pair<PageIndex, int>, QPointer<QWidget>> controls_;
};

}  // namespace velmora
