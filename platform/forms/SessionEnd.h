#pragma once

#include "platform/forms/CallbackList.h"

#include <functional>
#include <utility>

namespace lullabrook {

class ErrorBoundary;

// The end of the desktop session, as the program takes it: every form that
// joined gets its close request, in the order they joined, as when the user
// closes it; once the program has ended, the rest get none. The runtime ends
// the session when the application is asked to commit its data.
class SessionEnd {
public:
    explicit SessionEnd(const ErrorBoundary& boundary) : m_boundary(boundary) {}

    int join(std::function<void()> closeRequest) { return m_closeRequests.add(std::move(closeRequest)); }
    void leave(int id) { m_closeRequests.remove(id); }

    void end();

private:
    const ErrorBoundary& m_boundary;
    CallbackList m_closeRequests;
};

}  // namespace lullabrook
