#pragma once

#include <string>

#include "protocol/StatusDecoder.h"

namespace velmora {

// Hands every decoded report to two sinks, the first before the second: the window's widgets
// first, so that what the operator sees comes first even when the second sink is slow, and a
// modal information box holds up the second one exactly as it holds up decoding.
class TeeStatusSink : public StatusSink {
public:
    TeeStatusSink(StatusSink& first, StatusSink& second) : first_(first), second_(second) {}

    void SetField(AntennaField field, const std::string& text) override {
        first_.SetField(field, text);
        second_.SetField(field, text);
    }
    void SetSignalBar(int position) override {
        first_.SetSignalBar(position);
        second_.SetSignalBar(position);
    }
    void ShowPaneText(Pane pane, const std::string& text, Rgb colour) override {
        first_.ShowPaneText(pane, text, colour);
        second_.ShowPaneText(pane, text, colour);
    }
    void AddLogLine(const std::string& text, Rgb colour) override {
        first_.AddLogLine(text, colour);
        second_.AddLogLine(text, colour);
    }
    void SetCompassEnabled(bool enabled) override {
        first_.SetCompassEnabled(enabled);
        second_.SetCompassEnabled(enabled);
    }
    void ShowInformation(const std::string& text, const std::string& caption) override {
        first_.ShowInformation(text, caption);
        second_.ShowInformation(text, caption);
    }

private:
    StatusSink& first_;
    StatusSink& second_;
};

}  // namespace velmora
