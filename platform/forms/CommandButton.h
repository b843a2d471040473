#pragma once

#include "platform/forms/Control.h"

#include <functional>
#include <string>

class QPushButton;

namespace lullabrook {

// A push button; access keys with "&" in the caption.
class CommandButton : public Control {
public:
    CommandButton(Runtime& runtime, QWidget* parent);

    std::string caption() const { return m_caption; }
    void setCaption(const std::string& caption);
    bool canTakeFocus() const override { return true; }

    std::function<void()> onClick;

    // Runs the click handler, as the program asks for a click; a click of
    // the user's (keyboard or mouse) raises it through the error boundary.
    void click();

private:
    QPushButton* m_button;
    std::string m_caption;
};

}  // namespace lullabrook
