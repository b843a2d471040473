/*
 * Draws a one-line text label, fits it to its text and turns mouse events into click and movement
 * signals. Size depends on text, font and frame: a font change refits by itself, while after other
 * changes the caller must ask for it. Painting elides the text to the area left inside border and
 * insets. The pointer image is chosen again when the label is shown at another pixel ratio.
 */
#include "platform/forms/LabelWidget.h"

#include "platform/forms/LabelAccessible.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace lullabrook {

LabelWidget::LabelWidget(QWidget* parent) : QLabel(parent) {
    LabelAccessible::install();
    // Captions are measured and drawn as raw characters, so markup in one must not be interpreted.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
    // Without tracking, Qt sends moves only while a button is held, and mouseMoveEvent reports
    // none of those.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void LabelWidget::setAutoSizeMode(bool autoSize, bool keepRightEdge) {
    m_autoSize = autoSize;
    m_keepRightEdge = keepRightEdge;
    fitToText();
}

void LabelWidget::fitToText() {
    if (!m_autoSize)
        return;
    const QFontMetrics metrics(font());
    const QRect textRect = metrics.boundingRect(QRect(), Qt::TextExpandTabs, text());
    const int frame = 2 * frameWidth();
    // An empty caption still gets the height of one line.
    const QSize size(textRect.width() + frame, std::max(textRect.height(), metrics.height()) + frame);
    const QRect old = geometry();
    // With x 100, width 80 and a new width of 50, keeping the right edge gives 100 + 80 - 50 =
    // 130, so the edge stays at 180.
    const int left = m_keepRightEdge ? old.x() + old.width() - size.width() : old.x();
    setGeometry(left, old.y(), size.width(), size.height());
}

void LabelWidget::setMouseIcon(const Picture& picture) {
    m_mouseIcon = picture;
    // No real ratio is 0, so this forces the new picture's cursor to be set even on an unchanged
    // screen.
    m_mouseIconRatio = 0;
    applyMouseIcon();
}

void LabelWidget::applyMouseIcon() {
    const qreal ratio = devicePixelRatioF();
    if (!m_mouseIcon || ratio == m_mouseIconRatio)
        return;
    m_mouseIconRatio = ratio;
    setCursor(m_mouseIcon->cursor(ratio));
}

void LabelWidget::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    applyMouseIcon();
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
    // Qt sends the release here even when the pointer has left the label, so dragging out before
    // letting go cancels the click.
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    // Cleared before the click is reported, so that a handler running its own event loop starts
    // without a stale press.
    m_pressed = false;
    event->accept();
    if (click)
        this->click();
}

void LabelWidget::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (event->buttons() == Qt::NoButton)
        emit pointerMoved();
}

QRect LabelWidget::textArea() const {
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int inset = indent();
    // A negative indent means none was set. With an "x" 7 pixels wide and no margin, the inset is
    // 7 / 2 = 3; a margin is subtracted because the area already excludes it.
    if (inset < 0 && frameWidth() > 0)
        inset = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (inset > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + inset);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - inset);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + inset);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - inset);
    }
    return area;
}

void LabelWidget::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);  // NOLINT(bugprone-parent-virtual-call): the border, without QLabel's text
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const QRect area = textArea();
    // Elided afresh at each paint; text() keeps the full caption, which fitToText measures.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area,
                          static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()).toInt()),
                          option.palette, isEnabled(), shown, foregroundRole());
}

void LabelWidget::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToText();
}

}  // namespace lullabrook
