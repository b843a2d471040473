#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace lullabrook {

// Callbacks in the order they were added, each with an id for its removal:
// the hooks that run when the outermost handler returns, the close requests
// at the end of the desktop session.
class CallbackList {
public:
    int add(std::function<void()> callback);
    void remove(int id);

    // Calls visit with each callback in the order they were added, until
    // visit returns false. A callback that an earlier one removed is passed
    // over; one that an earlier one added waits for the next run.
    void forEach(const std::function<bool(const std::function<void()>&)>& visit) const;

private:
    std::vector<std::pair<int, std::function<void()>>> m_callbacks;
    int m_lastId = 0;
};

}  // namespace lullabrook
