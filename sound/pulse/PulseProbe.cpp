#include "sound/pulse/PulseProbe.h"

#include "product/Product.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <string>
#include <utility>

namespace lullabrook {
namespace {

using Clock = std::chrono::steady_clock;

std::string text(const char* value) {
    return value ? std::string(value) : std::string();
}

PulseServerState unanswered(std::string failure) {
    PulseServerState state;
    state.failure = std::move(failure);
    return state;
}

std::string noAnswerWithin(std::chrono::milliseconds timeout) {
    return "no answer within " + std::to_string(timeout.count()) + " ms";
}

// A main loop of our own with one context on it, freed together. Nothing
// runs on another thread: the loop runs only inside runUntil.
class ProbeConnection {
public:
    ProbeConnection() : m_loop(pa_mainloop_new()) {
        if (m_loop)
            m_context = pa_context_new(pa_mainloop_get_api(m_loop), std::string(product::kTitle).c_str());
    }
    ~ProbeConnection() {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_mainloop_free(m_loop);
    }
    ProbeConnection(const ProbeConnection&) = delete;
    ProbeConnection& operator=(const ProbeConnection&) = delete;

    [[nodiscard]] pa_context* context() const { return m_context; }

    [[nodiscard]] bool ready() const {
        return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }
    // libpulse's words for the context's last error, "Connection refused".
    [[nodiscard]] std::string error() const { return pa_strerror(pa_context_errno(m_context)); }
    [[nodiscard]] bool failed() const {
        const pa_context_state_t state = pa_context_get_state(m_context);
        return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
    }

    // Runs the loop until done() holds; false when the deadline passes first
    // or the loop fails.
    template <typename Done>
    bool runUntil(Done done, Clock::time_point deadline) {
        while (!done()) {
            const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            if (pa_mainloop_prepare(m_loop, static_cast<int>(left.count())) < 0 ||
                pa_mainloop_poll(m_loop) < 0 || pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

private:
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
};

// The two replies the probe waits for.
struct Replies {
    PulseServerState state;
    bool serverInfo = false;
    bool sinkList = false;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* user) {
    Replies& replies = *static_cast<Replies*>(user);
    if (info) {
        replies.state.serverName = text(info->server_name);
        replies.state.defaultSink = text(info->default_sink_name);
        replies.state.defaultSource = text(info->default_source_name);
    }
    replies.serverInfo = true;
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int endOfList, void* user) {
    Replies& replies = *static_cast<Replies*>(user);
    if (endOfList != 0) {
        // Positive at the end of the list, negative when the query failed;
        // either way no more entries come.
        replies.sinkList = true;
        return;
    }
    if (info)
        replies.state.sinks.push_back({text(info->name), text(info->description)});
}

// Waits for an operation's reply within the deadline and lets it go; one
// still running then is cancelled, so its callback never comes later.
class Operation {
public:
    explicit Operation(pa_operation* operation) : m_operation(operation) {}
    ~Operation() {
        if (!m_operation)
            return;
        if (pa_operation_get_state(m_operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(m_operation);
        pa_operation_unref(m_operation);
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    explicit operator bool() const { return m_operation != nullptr; }

private:
    pa_operation* m_operation;
};

}  // namespace

PulseServerState probePulseServer(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    ProbeConnection connection;
    if (!connection.context())
        return unanswered("no PulseAudio client context");
    // No autospawn: a probe never starts a server where there is none.
    if (pa_context_connect(connection.context(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return unanswered(connection.error());
    if (!connection.runUntil([&] { return connection.ready() || connection.failed(); }, deadline))
        return unanswered(connection.failed() ? connection.error() : noAnswerWithin(timeout));
    if (!connection.ready())
        return unanswered(connection.error());

    Replies replies;
    const Operation serverInfo(pa_context_get_server_info(connection.context(), onServerInfo, &replies));
    const Operation sinkList(pa_context_get_sink_info_list(connection.context(), onSinkInfo, &replies));
    if (!serverInfo || !sinkList)
        return unanswered(connection.error());
    const bool answered = connection.runUntil(
        [&] { return (replies.serverInfo && replies.sinkList) || connection.failed(); }, deadline);
    if (!answered || !replies.serverInfo || !replies.sinkList)
        return unanswered(connection.failed() ? connection.error() : noAnswerWithin(timeout));
    replies.state.answered = true;
    return replies.state;
}

}  // namespace lullabrook
