/*
 * Starts the program's objects on the fakes for a test, unloads the forms afterwards, and turns
 * focus and title colours into values that a test can compare. The channel lists share one helper,
 * which asks a predicate about each channel in rising order.
 */
#include "tests/app/AppHarness.h"

#include <QScrollBar>
#include <QStyleOptionSlider>

namespace lullabrook::test {

QRect scrollBarPart(QScrollBar* bar, QStyle::SubControl part) {
    // The bar's own initStyleOption() is protected in Qt, so the option is filled by hand. The
    // thumb's place depends on the value, so a rectangle is good only until the value changes.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

AppHarness::AppHarness(std::string appFolder) {
    runtime = std::make_unique<Runtime>(messageBox, programEnd, shell, std::move(appFolder));
    // The fake outlives the application; the program only borrows it.
    app = std::make_unique<Application>(
        *runtime, [this] { return std::shared_ptr<SoundSystem>(&sound, [](SoundSystem*) {}); });
}

// Loaded forms are unloaded here, while the application, the runtime and the fakes still exist;
// the members are destroyed only after this body.
AppHarness::~AppHarness() {
    for (Form* form : {static_cast<Form*>(&app->mainForm()), static_cast<Form*>(&app->frmAbout()),
                       static_cast<Form*>(&app->frmInstructions())})
        if (form->isLoaded())
            form->unload();
}

int AppHarness::focusedVolume() {
    Control* focused = runtime->focusedControl();
    // Tested before volume() is called, so that no scroll bar is asked for on an unloaded form.
    if (!main().isLoaded())
        return -1;
    for (int i = 0; i < kChannelCount; ++i)
        if (focused == &volume(i))
            return i;
    return -1;
}

namespace {

template <class Predicate>
std::string channelList(Predicate predicate) {
    std::string list;
    for (int i = 0; i < kChannelCount; ++i)
        if (predicate(i))
            list += (list.empty() ? "" : ",") + std::to_string(i);
    return list;
}

}  // namespace

std::string AppHarness::boldTitles() {
    return channelList([this](int i) { return title(i).fontBold(); });
}

std::string AppHarness::greenTitles() {
    return channelList([this](int i) { return title(i).backColor() == rgb(144, 192, 144); });
}

}  // namespace lullabrook::test
