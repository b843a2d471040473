/*
 * Runs the joined close requests one by one, checking before each whether the program has ended.
 */
#include "platform/forms/SessionEnd.h"

#include "platform/forms/ErrorBoundary.h"

namespace lullabrook {

void SessionEnd::end() {
    m_closeRequests.forEach([this](const std::function<void()>& closeRequest) {
        if (m_boundary.hasEnded())
            return false;
        closeRequest();
        return true;
    });
}

}  // namespace lullabrook
