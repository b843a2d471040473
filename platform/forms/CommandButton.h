#pragma once

#include "Control.h"

#include <functional>
#include <string>

class QPushButton;

namespace lullabrook {

// A push button; access keys with "&" in the caption.
class CommandButton : public Control {
public:
    CommandButton(Form& form, QWidget* parent);

    std::string caption() const { return m_caption; }
    void setCaption(const std::string& caption);
    bool canTakeFocus() const override { return true; }

    std::function<void()> onClick;

    // Raises the click event as a user click would (keyboard or mouse).
    void click();

private:
    QPushButton* m_button;
    std::string m_caption;
};

}  // namespace lullabrook
