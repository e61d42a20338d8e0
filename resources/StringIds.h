#pragma once

// The name of every string id, from the rows of resources/Strings.def: str::kOpenPortFirst is
// 3005. A button or label whose control id is the id of its caption is known by the string's
// name; resources/ControlIds.h names the other controls.

namespace velmora::str {

#define VELMORA_STRING(id, name, chinese, english) inline constexpr int k##name = id;
#include "resources/Strings.def"
#undef VELMORA_STRING

}  // namespace velmora::str
