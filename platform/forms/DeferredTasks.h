#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace lullabrook {

// Tasks that wait for the running handler to return, at most one for each
// owner (a timer's tick, a later start's request for the mixer). A new task
// of an owner replaces the one it has waiting and joins the back of the
// queue.
class DeferredTasks {
public:
    void add(const void* owner, std::function<void()> task);
    void cancel(const void* owner);
    void clear() { m_tasks.clear(); }
    bool empty() const { return m_tasks.empty(); }
    // Takes the task at the front out of the queue; the queue is not empty.
    std::function<void()> takeFirst();

private:
    std::vector<std::pair<const void*, std::function<void()>>> m_tasks;
};

}  // namespace lullabrook
