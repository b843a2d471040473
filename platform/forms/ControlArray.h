#pragma once

#include "RuntimeError.h"

#include <array>
#include <cstddef>
#include <string>

namespace lullabrook {

// A control array: members by index. An index outside the array, or a
// member not created, raises error 9, subscript out of range.
template <class T, std::size_t N>
class ControlArray {
public:
    T& operator()(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= N || !m_members[static_cast<std::size_t>(index)])
            throw RuntimeError(ErrorNumber::SubscriptOutOfRange,
                               "Subscript out of range: index " + std::to_string(index));
        return *m_members[static_cast<std::size_t>(index)];
    }
    void set(std::size_t index, T* member) { m_members.at(index) = member; }
    void clear() { m_members.fill(nullptr); }
    static constexpr std::size_t size() { return N; }

private:
    std::array<T*, N> m_members{};
};

}  // namespace lullabrook
