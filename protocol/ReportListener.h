#pragma once

#include <span>

#include "protocol/Report.h"

namespace velmora {

// Something that shows or passes on what the antenna reports: the console's widgets, the antenna
// view's model, a publisher. Told on the receiver's consumer thread only.
class ReportListener {
public:
    virtual ~ReportListener() = default;

    // The reports gathered since the last call, in order; never empty.
    virtual void OnReports(std::span<const Report> reports) = 0;
};

}  // namespace velmora
