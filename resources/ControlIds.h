#pragma once

// The name of every control id that is not a string id, from the rows of resources/Controls.def,
// one namespace a dialog: ctl::status::kCurrentAzimuthField is 1145. Buttons, labels and group
// boxes carry the id of their caption and are known by the string's name (resources/StringIds.h).

namespace velmora::ctl {

#define VELMORA_CONTROL(dialog, id, name) \
    namespace dialog {                    \
    inline constexpr int k##name = id;    \
    }
#include "resources/Controls.def"
#undef VELMORA_CONTROL

}  // namespace velmora::ctl
