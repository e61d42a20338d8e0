#include "protocol/SatelliteNames.h"

#include <utility>

namespace velmora {

SatelliteNames::SatelliteNames() : names_(std::make_shared<const List>()) {}

SatelliteNames::Snapshot SatelliteNames::Current() const {
    std::lock_guard guard(lock_);
    return names_;
}

void SatelliteNames::Replace(List names) {
    ChangeListener listener;
    {
        std::lock_guard guard(lock_);
        if (*names_ == names) {
            return;
        }
        names_ = std::make_shared<const List>(std::move(names));
        listener = listener_;
    }
    // Told without the lock, so that the listener may read the list again.
    if (listener) {
        listener();
    }
}

void SatelliteNames::SetChangeListener(ChangeListener listener) {
    std::lock_guard guard(lock_);
    listener_ = std::move(listener);
}

const std::string* SatelliteNames::Name(int index) const {
    const Snapshot names = Current();
    // The list stays alive in names_ until the next Replace, which only the caller's thread makes.
    return index >= 0 && static_cast<std::size_t>(index) < names->size()
               ? &(*names)[static_cast<std::size_t>(index)]
               : nullptr;
}

std::size_t SatelliteNames::size() const {
    return Current()->size();
}

}  // namespace velmora
