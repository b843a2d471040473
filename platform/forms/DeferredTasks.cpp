/*
 * A vector in arrival order serves as the queue, with owner pointers compared as keys and never
 * dereferenced.
 */
#include "platform/forms/DeferredTasks.h"

#include <algorithm>

namespace lullabrook {

void DeferredTasks::add(const void* owner, std::function<void()> task) {
    cancel(owner);
    m_tasks.emplace_back(owner, std::move(task));
}

void DeferredTasks::cancel(const void* owner) {
    std::erase_if(m_tasks, [owner](const auto& entry) { return entry.first == owner; });
}

std::function<void()> DeferredTasks::takeFirst() {
    // Moved out first, because the erase destroys the entry.
    std::function<void()> task = std::move(m_tasks.front().second);
    m_tasks.erase(m_tasks.begin());
    return task;
}

}  // namespace lullabrook
