#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lullabrook {

// What a later start asks of the running instance over its local socket: a
// verb ("raise") and named arguments ("startup-id", "activation-token").
// On the wire it is text, one line for the verb and one "name=value" line
// for each argument, ended by an empty line:
//
//     raise\n
//     startup-id=launcher-42_TIME1234\n
//     \n
//
// It comes from outside the process, so parse() accepts only what encode()
// can make, within fixed bounds: a verb and names of lower-case letters,
// digits and dashes, values of printable ASCII (spaces included), no name
// twice, and the whole at most kLongest bytes.
class InstanceRequest {
public:
    static constexpr std::size_t kLongest = 4096;
    static constexpr std::size_t kLongestName = 32;
    static constexpr std::size_t kLongestValue = 1024;
    static constexpr std::size_t kMostArguments = 16;

    // The verb a later start sends to bring the mixer to the front.
    static constexpr std::string_view kRaise = "raise";
    // Its arguments: the launcher's startup notification id
    // (DESKTOP_STARTUP_ID, on X11) and activation token
    // (XDG_ACTIVATION_TOKEN, on Wayland).
    static constexpr std::string_view kStartupId = "startup-id";
    static constexpr std::string_view kActivationToken = "activation-token";

    explicit InstanceRequest(std::string verb = {}) : m_verb(std::move(verb)) {}

    const std::string& verb() const { return m_verb; }
    // Adds an argument; false (and nothing added) when the name or the value
    // is not one that parse() would accept, or the name is there already.
    bool add(std::string_view name, std::string_view value);
    // The argument's value, or nullopt when the request does not have it.
    std::optional<std::string> argument(std::string_view name) const;

    // The request on the wire; it always ends with the empty line.
    std::string encode() const;
    // Whether bytes hold a whole request yet: its empty line has arrived.
    static bool complete(std::string_view bytes);
    // A whole request, or nullopt when the bytes are not one (see above).
    static std::optional<InstanceRequest> parse(std::string_view bytes);

    static bool validName(std::string_view name);
    static bool validValue(std::string_view value);

private:
    std::string m_verb;
    std::vector<std::pair<std::string, std::string>> m_arguments;
};

}  // namespace lullabrook
