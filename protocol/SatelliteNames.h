#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmora {

// The catalogue's satellite names in file order: a satellite's index here is its number on the
// link, so the decoder turns a reported number back into a name through it. One list serves the
// whole program. It is replaced whole, never edited in place, so a reader on another thread (the
// link's monitor decoding a report) holds a snapshot that stays valid and unchanged however often
// the list is replaced meanwhile.
class SatelliteNames {
public:
    using List = std::vector<std::string>;
    using Snapshot = std::shared_ptr<const List>;
    // Called on the replacing thread after the list has changed.
    using ChangeListener = std::function<void()>;

    SatelliteNames();

    // Any thread: the names as they are now.
    Snapshot Current() const;

    // Replaces the list; when it differs from the one before, the change listener is told.
    void Replace(List names);

    // Sets the one change listener (an empty function for none).
    void SetChangeListener(ChangeListener listener);

    // The name of satellite `index`; nullptr when there is none. The pointer is valid until the
    // next Replace, so only the thread that replaces the list may keep it.
    const std::string* Name(int index) const;
    std::size_t size() const;

private:
    mutable std::mutex lock_;
    Snapshot names_;
    ChangeListener listener_;
};

}  // namespace velmora
