// A drag with the keys on a focused volume scroll bar, on Qt's offscreen
// platform: what each step leaves unchanged (the windows' front order and
// activation, the focus, the highlight, the pixels on the screen) and what it
// costs the display (whether the title repaints, whether a window is raised).

#include "tests/app/AppHarness.h"
#include "tests/support/KeyInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QEvent>
#include <QImage>
#include <QKeySequence>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>
#include <map>
#include <string>

namespace lullabrook::test {
namespace {

// Counts the paint events of widgets, and the raises of windows (Qt sends a
// window its z-order change at once on every raise(), before the request
// goes to the window system).
class EventCounter : public QObject {
public:
    void watch(QObject* object, std::string name) {
        m_names[object] = std::move(name);
        object->installEventFilter(this);
    }
    int paints(const std::string& name) const { return count(m_paints, name); }
    int raises(const std::string& name) const { return count(m_raises, name); }
    void clear() {
        m_paints.clear();
        m_raises.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++m_paints[m_names[watched]];
        else if (event->type() == QEvent::ZOrderChange)
            ++m_raises[m_names[watched]];
        return false;
    }

private:
    static int count(const std::map<std::string, int>& counts, const std::string& name) {
        const auto found = counts.find(name);
        return found == counts.end() ? 0 : found->second;
    }
    std::map<QObject*, std::string> m_names;
    std::map<std::string, int> m_paints;
    std::map<std::string, int> m_raises;
};

// Lets the event loop handle what has come so far (the window system's
// answers, the posted repaints), then run on until the condition holds, for
// at most 5 s.
bool waitFor(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(5000);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
    } while (!condition() && !deadline.hasExpired());
    return condition();
}

bool isActive(QWidget* window) {
    return QGuiApplication::focusWindow() == window->windowHandle();
}

// The program after its start-up, once the window system has carried out
// what the start-up asked of it.
class ChannelStripDrag : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.startUp());
        ASSERT_TRUE(waitFor([&] { return isActive(h.about().window()); }));
    }

    // The splash goes as its timer ends it; the mixer comes to the front.
    void endSplash() {
        h.runtime->boundary([&] { h.main().timerSplash().onTimer(); });
        ASSERT_FALSE(h.about().isVisible());
        ASSERT_TRUE(waitFor([&] { return isActive(h.main().window()); }));
    }

    AppHarness h;
};

TEST_F(ChannelStripDrag, StartUpLeavesTheSplashInFrontWithTheFocusAndAStepBringsTheMixerForward) {
    // The start-up moved the focus through the twelve scroll bars, each move
    // asking for the mixer; then it put the splash in front again.
    EXPECT_FALSE(isActive(h.main().window()));
    EXPECT_EQ(h.runtime->focusedControl(), &h.about().closeButton());
    EXPECT_EQ(h.main().window()->focusWidget(), h.volume(2).widget());
    EXPECT_EQ(h.boldTitles(), "2");

    // A change of a scroll bar of the mixer behind the splash (as the
    // desktop's media controls make one) moves the focus there and brings
    // the mixer to the front.
    EventCounter counter;
    counter.watch(h.main().window(), "mixer");
    h.runtime->boundary([&] { h.volume(5).setValue(-10); });
    EXPECT_EQ(counter.raises("mixer"), 1);
    EXPECT_TRUE(waitFor([&] { return isActive(h.main().window()); }));
    EXPECT_EQ(h.focusedVolume(), 5);
    EXPECT_EQ(h.boldTitles(), "2,5");
    EXPECT_TRUE(h.about().isVisible());
}

TEST_F(ChannelStripDrag, StepsOnTheActiveMixerRaiseNoWindowAndKeepFocusAndHighlight) {
    endSplash();
    h.runtime->boundary([&] { h.volume(7).setValue(-13); });
    ASSERT_EQ(h.focusedVolume(), 7);
    EventCounter counter;
    counter.watch(h.main().window(), "mixer");
    QWidget* bar = h.volume(7).widget();
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left})
        typeKey(bar, key);
    EXPECT_EQ(h.volume(7).value(), -14);
    EXPECT_EQ(counter.raises("mixer"), 0);
    EXPECT_TRUE(isActive(h.main().window()));
    EXPECT_EQ(h.focusedVolume(), 7);
    EXPECT_EQ(h.boldTitles(), "2,7");
    EXPECT_EQ(h.greenTitles(), "2,7");
}

TEST_F(ChannelStripDrag, AStepRepaintsTheTitleOnlyForANewColourAndTheScreenShowsWhatAFullPaintShows) {
    endSplash();
    h.runtime->boundary([&] { h.volume(5).setValue(-13); });
    // Channels 4 and 6 play too, so that the bars above and below show
    // thumbs of their own (the rows overlap by a pixel).
    h.runtime->boundary([&] { h.volume(4).setValue(-3); });
    h.runtime->boundary([&] { h.volume(6).setValue(-17); });
    h.runtime->boundary([&] { h.volume(5).setFocus(); });
    QWidget* window = h.main().window();
    EventCounter counter;
    counter.watch(h.volume(5).widget(), "bar 5");
    counter.watch(h.title(5).widget(), "title 5");
    // Whatever the start-up and the focus left to repaint is painted first.
    ASSERT_TRUE(waitFor([&] { return counter.paints("bar 5") > 0; }));
    counter.clear();

    // Steps within the range, and to either end and back, where a style may
    // draw its arrows differently.
    QWidget* bar = h.volume(5).widget();
    const Qt::Key keys[] = {Qt::Key_Right, Qt::Key_Right, Qt::Key_End,  Qt::Key_Left,
                            Qt::Key_Left,  Qt::Key_Home,  Qt::Key_Right, Qt::Key_PageDown};
    for (const Qt::Key key : keys) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        typeKey(bar, key);
        ASSERT_TRUE(waitFor([&] { return counter.paints("bar 5") > 0; }));
        // The title repaints only when its colour changes: at the off
        // position and on the way back from it.
        const bool colourChanged = key == Qt::Key_Home || (key == Qt::Key_Right && h.volume(5).value() == -19);
        EXPECT_EQ(counter.paints("title 5") > 0, colourChanged);
        counter.clear();
    }
    EXPECT_EQ(h.volume(5).value(), -17);

    // What the screen shows after the steps' partial repaints is what the
    // window looks like painted whole.
    const QImage onScreen =
        window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage painted = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const QByteArray folder = qgetenv("LULLABROOK_SCREENSHOT_DIR"); !folder.isEmpty()) {
        onScreen.save(QString::fromLocal8Bit(folder) + "/drag-on-screen.png");
        painted.save(QString::fromLocal8Bit(folder) + "/drag-painted.png");
    }
    ASSERT_EQ(onScreen.size(), painted.size());
    EXPECT_TRUE(onScreen == painted);
}

}  // namespace
}  // namespace lullabrook::test
