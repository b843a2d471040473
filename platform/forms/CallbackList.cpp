#include "platform/forms/CallbackList.h"

#include <algorithm>

namespace lullabrook {

int CallbackList::add(std::function<void()> callback) {
    m_callbacks.emplace_back(++m_lastId, std::move(callback));
    return m_lastId;
}

void CallbackList::remove(int id) {
    std::erase_if(m_callbacks, [id](const auto& entry) { return entry.first == id; });
}

void CallbackList::forEach(const std::function<bool(const std::function<void()>&)>& visit) const {
    // By id, since a callback may add or remove others: ids only grow, so
    // the next callback is the first with a greater id than the last one.
    const int last = m_lastId;
    int previous = 0;
    for (;;) {
        const auto next = std::find_if(
            m_callbacks.begin(), m_callbacks.end(),
            [previous, last](const auto& entry) { return entry.first > previous && entry.first <= last; });
        if (next == m_callbacks.end())
            return;
        previous = next->first;
        // A copy: the callback may remove itself while it runs.
        const std::function<void()> callback = next->second;
        if (!visit(callback))
            return;
    }
}

}  // namespace lullabrook
