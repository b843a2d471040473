#pragma once

#include "platform/RuntimeError.h"

#include <QPointer>

#include <array>
#include <cstddef>
#include <string>

namespace lullabrook {

// A control array: members by index. Like a ControlRef, each member is
// empty once its form is unloaded. An index outside the array, or a member
// not created (or gone), raises error 9, subscript out of range.
template <class T, std::size_t N>
class ControlArray {
public:
    T& operator()(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= N || !m_members[static_cast<std::size_t>(index)])
            throw RuntimeError(ErrorNumber::SubscriptOutOfRange,
                               "Subscript out of range: index " + std::to_string(index));
        return *m_members[static_cast<std::size_t>(index)];
    }
    void set(std::size_t index, T& member) { m_members.at(index) = &member; }
    static constexpr std::size_t size() { return N; }

private:
    std::array<QPointer<T>, N> m_members{};
};

}  // namespace lullabrook
