#pragma once

#include <span>

#include "protocol/StatusDecoder.h"

namespace velmora {

// The main window's pages in tab order.
enum class PageIndex { Status = 0, Search = 1, Manual = 2, Settings = 3, AlarmLog = 4, About = 5 };
inline constexpr int kPageCount = 6;

// One control that shows an antenna field: the page it is on and its control id.
struct FieldControl {
    PageIndex page;
    int controlId;
};

// The controls that show `field`, in the order in which they are written (Status page first).
std::span<const FieldControl> ControlsOfField(AntennaField field);

// The Settings page's compass buttons: "enable compass" and "disable compass".
inline constexpr int kCompassEnableButton = 2006;
inline constexpr int kCompassDisableButton = 2007;

}  // namespace velmora
