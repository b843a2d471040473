/*
 * Joins the form-side label to the Qt widget that draws it. Widget signals come in through raise
 * and end in the program's handlers; property setters go out to the widget. Caption, alignment and
 * border changes finish in applyAutoSize, which hands over the current settings so that the widget
 * can refit itself.
 */
#include "platform/forms/Label.h"

#include "platform/forms/LabelWidget.h"
#include "platform/forms/PaletteColor.h"

#include <QCursor>

namespace lullabrook {

Label::Label(Runtime& runtime, QWidget* parent)
    : Control(runtime, new LabelWidget(parent)), m_label(static_cast<LabelWidget*>(widget())) {
    m_label->setControl(this);
    // The handlers are looked up when the signal arrives, so they may be assigned after
    // construction. Passing this as context ends the connections with the label, whose widget may
    // live longer.
    connect(m_label, &LabelWidget::clicked, this, [this] { raise([this] { call(onClick); }); });
    connect(m_label, &LabelWidget::pointerMoved, this, [this] { raise([this] { call(onMouseMove); }); });
    // The default colour must be applied here, since setBackColor returns early when given that
    // same colour.
    applyTextBackground(m_label, m_backColor);
}

void Label::setCaption(const std::string& caption) {
    m_caption = caption;
    m_label->setText(QString::fromStdString(caption));
    applyAutoSize();
}

void Label::setBackColor(Color color) {
    // The same colour again leaves the label as it is: setting the palette
    // repaints it, and the mixer sets its title's colour at every step.
    if (color == m_backColor)
        return;
    m_backColor = color;
    applyTextBackground(m_label, color);
}

bool Label::fontBold() const {
    return m_label->font().bold();
}

void Label::setFontBold(bool bold) {
    QFont font = m_label->font();
    if (font.bold() == bold)
        return;
    // No refit is needed here: the font change reaches the widget's changeEvent, which does it.
    font.setBold(bold);
    m_label->setFont(font);
}

void Label::setAlignment(Alignment alignment) {
    m_alignment = alignment;
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment == Alignment::Right)
        horizontal = Qt::AlignRight;
    else if (alignment == Alignment::Center)
        horizontal = Qt::AlignHCenter;
    m_label->setAlignment(horizontal | Qt::AlignTop);
    applyAutoSize();
}

void Label::setBorder(bool fixedSingle) {
    if (fixedSingle) {
        m_label->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_label->setLineWidth(1);
    } else {
        m_label->setFrameStyle(QFrame::NoFrame);
    }
    // The frame's width counts towards the fitted size, so adding or removing it needs a refit.
    applyAutoSize();
}

void Label::setAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    applyAutoSize();
}

void Label::setMouseIcon(const Picture& picture) {
    m_label->setMouseIcon(picture);
}

void Label::applyAutoSize() {
    m_label->setAutoSizeMode(m_autoSize, m_alignment == Alignment::Right);
}

}  // namespace lullabrook
