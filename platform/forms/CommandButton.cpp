#include "CommandButton.h"

#include "Form.h"

#include <QPushButton>

namespace lullabrook {

CommandButton::CommandButton(Form& form, QWidget* parent)
    : Control(form, new QPushButton(parent)), m_button(static_cast<QPushButton*>(widget())) {
    m_button->setFocusPolicy(Qt::StrongFocus);
    m_button->setAutoDefault(false);
    QObject::connect(m_button, &QPushButton::clicked, context(),
                     [this] { this->form().runtime().boundary([this] { click(); }); });
}

void CommandButton::setCaption(const std::string& caption) {
    m_caption = caption;
    m_button->setText(QString::fromStdString(caption));
}

void CommandButton::click() {
    if (onClick)
        onClick();
}

}  // namespace lullabrook
