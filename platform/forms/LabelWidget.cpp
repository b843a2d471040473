#include "LabelWidget.h"

#include "Form.h"

#include <QFontMetrics>
#include <QMouseEvent>

namespace lullabrook {

LabelWidget::LabelWidget(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void LabelWidget::setAutoSizeMode(bool autoSize, bool keepRightEdge) {
    m_autoSize = autoSize;
    m_keepRightEdge = keepRightEdge;
    setWordWrap(!autoSize);
    fitToText();
}

void LabelWidget::fitToText() {
    if (!m_autoSize)
        return;
    const QFontMetrics metrics(font());
    const QRect textRect = metrics.boundingRect(QRect(), Qt::TextExpandTabs, text());
    const int frame = 2 * frameWidth();
    const QSize size(textRect.width() + frame, std::max(textRect.height(), metrics.height()) + frame);
    const QRect old = geometry();
    const int left = m_keepRightEdge ? old.x() + old.width() - size.width() : old.x();
    setGeometry(left, old.y(), size.width(), size.height());
}

void LabelWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    event->accept();
}

void LabelWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click: the click was reported already.
    m_pressed = false;
    event->accept();
}

void LabelWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        this->click();
}

void LabelWidget::click() {
    if (!m_owner)
        return;
    Label* owner = m_owner;
    owner->form().runtime().boundary([owner] {
        if (owner->onClick)
            owner->onClick();
    });
}

void LabelWidget::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (event->buttons() != Qt::NoButton || !m_owner)
        return;
    Label* owner = m_owner;
    owner->form().runtime().boundary([owner] {
        if (owner->onMouseMove)
            owner->onMouseMove();
    });
}

void LabelWidget::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToText();
}

}  // namespace lullabrook
