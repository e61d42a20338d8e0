/*
 * Turns StatusSink calls into stored Report values and back into the same calls. Each collector
 * method appends one entry, tags it with a kind and fills just the members that kind uses;
 * ReplayReports picks the call by that tag and reads the same members, so both halves must agree
 * kind by kind. Nothing here locks or empties the vector; that is left to its owner.
 */
#include "protocol/Report.h"

namespace velmora {

void ReportCollector::SetField(AntennaField field, const std::string& text) {
    // The reference holds only until the next append, which may move the entries.
    Report& report = reports_.emplace_back();
    report.kind = Report::Kind::Field;
    report.field = field;
    report.text = text;
}

void ReportCollector::SetSignalBar(int position) {
    Report& report = reports_.emplace_back();
    report.kind = Report::Kind::SignalBar;
    report.value = position;
}

void ReportCollector::ShowPaneText(Pane pane, const std::string& text, Rgb colour) {
    Report& report = reports_.emplace_back();
    report.kind = Report::Kind::PaneText;
    report.pane = pane;
    report.text = text;
    report.colour = colour;
}

void ReportCollector::AddLogLine(const std::string& text, Rgb colour) {
    Report& report = reports_.emplace_back();
    report.kind = Report::Kind::LogLine;
    report.text = text;
    report.colour = colour;
}

void ReportCollector::SetCompassEnabled(bool enabled) {
    Report& report = reports_.emplace_back();
    report.kind = Report::Kind::Compass;
    // Shares the integer member with the signal bar; replay reads any nonzero value as true.
    report.value = enabled ? 1 : 0;
}

void ReportCollector::ShowInformation(const std::string& text, const std::string& caption) {
    Report& report = reports_.emplace_back();
    report.kind = Report::Kind::Information;
    report.text = text;
    report.caption = caption;
}

// The sink must not append to the vector behind the span, since growth could move the entries
// being read.
void ReplayReports(std::span<const Report> reports, StatusSink& sink) {
    for (const Report& report : reports) {
        // There is no default, so a kind without a case is skipped silently.
        switch (report.kind) {
            case Report::Kind::Field:
                sink.SetField(report.field, report.text);
                break;
            case Report::Kind::SignalBar:
                sink.SetSignalBar(report.value);
                break;
            case Report::Kind::PaneText:
                sink.ShowPaneText(report.pane, report.text, report.colour);
                break;
            case Report::Kind::LogLine:
                sink.AddLogLine(report.text, report.colour);
                break;
            case Report::Kind::Compass:
                sink.SetCompassEnabled(report.value != 0);
                break;
            case Report::Kind::Information:
                sink.ShowInformation(report.text, report.caption);
                break;
        }
    }
}

}  // namespace velmora
