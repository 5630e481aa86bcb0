#pragma once

// What was derived from the last few scripts (their compiled chunk, their zones), shared by
// every thread: a zone check runs one script in thousands of short runs, each of which would
// otherwise derive it again.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace quarvel {
namespace controller {

template <typename Value>
class RecentScripts {
public:
    // The value kept for `key`, or none.
    std::shared_ptr<const Value> find(const std::string& key) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : entries_) {
            if (entry.first == key) {
                return entry.second;
            }
        }
        return nullptr;
    }

    // Keeps `value` for `key` as the newest; the oldest beyond kKept goes.
    void keep(std::string key, std::shared_ptr<const Value> value) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
            if (entry->first == key) {
                entries_.erase(entry);
                break;
            }
        }
        entries_.emplace_front(std::move(key), std::move(value));
        if (entries_.size() > kKept) {
            entries_.pop_back();
        }
    }

private:
    static constexpr std::size_t kKept = 4;
    mutable std::mutex mutex_;
    std::deque<std::pair<std::string, std::shared_ptr<const Value>>> entries_;  // newest first
};

}  // namespace controller
}  // namespace quarvel
