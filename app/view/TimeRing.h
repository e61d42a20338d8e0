#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace velmora {

// The newest entries of a history, oldest first, in a fixed amount of memory: pushing into a full
// ring drops the oldest entry. Entries carry their time as a member `at`, and DropBefore removes
// those that have aged out of the span a history keeps, so a ring holds at most its capacity and
// never more than its span. Not thread-safe.
template <typename Entry>
class TimeRing {
public:
    // `capacity` is above 0.
    explicit TimeRing(std::size_t capacity) : entries_(capacity) {}

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return entries_.size(); }
    bool empty() const { return size_ == 0; }

    // Entry `i`, 0 the oldest; `i` below size().
    const Entry& operator[](std::size_t i) const { return entries_[Slot(i)]; }
    Entry& back() { return entries_[Slot(size_ - 1)]; }
    const Entry& back() const { return entries_[Slot(size_ - 1)]; }

    void Push(Entry entry) {
        if (size_ == entries_.size()) {
            PopFront();
        }
        entries_[Slot(size_)] = std::move(entry);
        ++size_;
    }

    // Removes the entries older than `cut`, from the oldest on.
    template <typename TimePoint>
    void DropBefore(TimePoint cut) {
        while (size_ > 0 && entries_[first_].at < cut) {
            PopFront();
        }
    }

    // Removes the oldest entry; the ring is not empty.
    void PopFront() {
        first_ = Slot(1);
        --size_;
    }

    void clear() {
        first_ = 0;
        size_ = 0;
    }

private:
    std::size_t Slot(std::size_t i) const { return (first_ + i) % entries_.size(); }

    std::vector<Entry> entries_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
};

}  // namespace velmora
