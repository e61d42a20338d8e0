#pragma once

namespace velmora {

// The main window's pages in tab order.
enum class PageIndex { Status = 0, Search = 1, Manual = 2, Settings = 3, AlarmLog = 4, About = 5 };
inline constexpr int kPageCount = 6;

}  // namespace velmora
