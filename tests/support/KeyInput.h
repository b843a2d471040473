#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace lullabrook::test {

// Presses and releases a key the way the window system delivers it: to the
// top-level window that holds `focused`, which hands it on to its focus
// widget, so that every filter on the way sees it as it sees a real key.
// `focused` names the widget the test means the key for; a test whose
// widget does not have its window's focus would press the key elsewhere.
inline void typeKey(QWidget* focused, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    ASSERT_NE(focused, nullptr);
    QWidget* window = focused->window();
    ASSERT_NE(window->windowHandle(), nullptr) << "the window was never shown";
    ASSERT_EQ(window->focusWidget(), focused) << "the key would reach another widget";
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

}  // namespace lullabrook::test
