/*
 * Turns a Qt button's clicks into calls of the program's handler and keeps its caption.
 */
#include "platform/forms/CommandButton.h"

#include "platform/forms/CommandButtonWidget.h"

namespace lullabrook {

CommandButton::CommandButton(Runtime& runtime, QWidget* parent)
    : Control(runtime, new CommandButtonWidget(parent)), m_button(static_cast<QPushButton*>(widget())) {
    // onClick is looked up at each click, so it can be set after construction.
    connect(m_button, &QPushButton::clicked, this, [this] { raise([this] { click(); }); });
}

void CommandButton::setCaption(const std::string& caption) {
    m_caption = caption;
    m_button->setText(QString::fromStdString(caption));
}

void CommandButton::click() {
    call(onClick);
}

}  // namespace lullabrook
