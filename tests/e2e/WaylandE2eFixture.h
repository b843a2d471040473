#pragma once

// The fixture of the end-to-end tests in a Wayland session, a private
// headless Weston (WestonCompositor): skipped where Weston, Qt's Wayland
// platform or the sound server are missing, then the compositor and the
// recorded sound server of E2eFixture.

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/WestonCompositor.h"

#include <memory>
#include <string>
#include <vector>

namespace lullabrook::test {

class WaylandE2eFixture : public E2eFixture {
protected:
    void SetUp() override {
        if (const std::string why = firstMissing({WestonCompositor::missingReason(), soundServerMissing()});
            !why.empty())
            GTEST_SKIP() << why;
        m_compositor = std::make_unique<WestonCompositor>();
        setUpHearing();
    }

    // base with what the program needs on this compositor
    // (WestonCompositor::programEnvironment), with the folder's private
    // runtime folder.
    std::vector<std::string> programEnvironment(std::vector<std::string> base) const {
        return m_compositor->programEnvironment(std::move(base), m_folder->runtimeFolder());
    }

    std::unique_ptr<WestonCompositor> m_compositor;
};

}  // namespace lullabrook::test
