/*
 * Builds a request, writes it as text and reads such text back. Arguments enter only through
 * add(), whether a caller supplies them or parse() found them in received bytes, so the same
 * limits hold on both sides. A receiver can collect bytes until complete() is true and then hand
 * them to parse().
 */
#include "app/InstanceRequest.h"

#include <algorithm>

namespace lullabrook {

namespace {

constexpr std::string_view kEnd = "\n\n";

}  // namespace

// With neither '=' nor a line break in a name, parse() can split a line at its first '='.
bool InstanceRequest::validName(std::string_view name) {
    return !name.empty() && name.size() <= kLongestName && name.front() != '-' &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// An empty value passes, and so does one containing '='; a line break does not, as it would end
// the line early.
bool InstanceRequest::validValue(std::string_view value) {
    return value.size() <= kLongestValue &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

bool InstanceRequest::add(std::string_view name, std::string_view value) {
    if (!validName(name) || !validValue(value) || m_arguments.size() == kMostArguments || argument(name))
        return false;
    m_arguments.emplace_back(name, value);
    return true;
}

std::optional<std::string> InstanceRequest::argument(std::string_view name) const {
    for (const auto& [key, value] : m_arguments)
        if (key == name)
            return value;
    return std::nullopt;
}

std::string InstanceRequest::encode() const {
    std::string bytes = m_verb + "\n";
    for (const auto& [name, value] : m_arguments) {
        bytes += name;
        bytes += '=';
        bytes += value;
        bytes += '\n';
    }
    bytes += '\n';
    return bytes;
}

bool InstanceRequest::complete(std::string_view bytes) {
    return bytes.find(kEnd) != std::string_view::npos;
}

std::optional<InstanceRequest> InstanceRequest::parse(std::string_view bytes) {
    // Exactly one request, ended by its empty line, and nothing after it.
    if (bytes.size() > kLongest || bytes.find(kEnd) != bytes.size() - kEnd.size())
        return std::nullopt;
    // Without the second line break of the ending, each remaining line closes with exactly one, so
    // the searches in the loop find an end every time.
    bytes.remove_suffix(1);
    const auto firstEnd = bytes.find('\n');
    InstanceRequest request{std::string(bytes.substr(0, firstEnd))};
    if (!validName(request.m_verb))
        return std::nullopt;
    bytes.remove_prefix(firstEnd + 1);
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || !request.add(line.substr(0, equals), line.substr(equals + 1)))
            return std::nullopt;
        bytes.remove_prefix(end + 1);
    }
    return request;
}

}  // namespace lullabrook
