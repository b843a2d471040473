/*
 * Draws a window's title bar and turns clicks and drags on it into requests to that window. The
 * constructor makes the buttons, resizeEvent places them from the right edge inwards, and
 * captionRect measures the room left over from their geometry, so it is right only after a resize
 * has laid them out. Painting reads the title, icon and active state from the window each time and
 * keeps no copy.
 */
#include "platform/forms/TitleBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWindow>

namespace lullabrook {

namespace {

constexpr int kMargin = 2;  // pixels around the icon and the buttons
constexpr int kIcon = 16;
constexpr int kButton = 16;
constexpr int kGlyph = 10;  // the drawing on a button

enum class Glyph { Minimise, Close };

// A button's drawing in the window's text colour: a bar low down for
// minimise, a cross for close, as on the desktop's own title bars.
QIcon glyphIcon(Glyph glyph, const QColor& colour) {
    QPixmap pixmap(kGlyph, kGlyph);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    // With a 10-pixel drawing the lines run from 1.5 to 8.5. The pen's round ends reach 0.8
    // further, to 0.7 and 9.3, so nothing is cut off at the edge.
    const qreal low = kGlyph - 1.5, high = 1.5;
    if (glyph == Glyph::Minimise) {
        painter.drawLine(QPointF(high, low), QPointF(low, low));
    } else {
        painter.drawLine(QPointF(high, high), QPointF(low, low));
        painter.drawLine(QPointF(high, low), QPointF(low, high));
    }
    return QIcon(pixmap);
}

}  // namespace

TitleBar::TitleBar(QWidget* window, bool minimiseButton) : QWidget(window) {
    setObjectName(QStringLiteral("titleBar"));
    // Neither the bar nor its buttons take focus, so a click here leaves the keyboard with the
    // control that had it.
    setFocusPolicy(Qt::NoFocus);
    if (minimiseButton) {
        m_minimise =
            addButton(tr("Minimise"), glyphIcon(Glyph::Minimise, palette().color(QPalette::WindowText)));
        connect(m_minimise, &QToolButton::clicked, window, &QWidget::showMinimized);
    }
    m_close = addButton(tr("Close"), glyphIcon(Glyph::Close, palette().color(QPalette::WindowText)));
    // The same close request as the desktop's close button: the window's
    // close event reaches the form.
    connect(m_close, &QToolButton::clicked, window, &QWidget::close);
}

QToolButton* TitleBar::addButton(const QString& name, const QIcon& icon) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(icon);
    button->setIconSize(QSize(kGlyph, kGlyph));
    return button;
}

void TitleBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int top = (height() - kButton) / 2;
    int right = width() - kMargin;
    // Close comes first and so lies outermost. In a bar 200 wide and 22 high, top is 3, close
    // starts at 182 and minimise at 164; without a minimise button its null entry is skipped and
    // takes no room.
    for (QToolButton* button : {m_close, m_minimise}) {
        if (!button)
            continue;
        right -= kButton;
        button->setGeometry(right, top, kButton, kButton);
        right -= kMargin;
    }
}

QRect TitleBar::captionRect() const {
    // The icon's room is kept even when the window has no icon, so the caption always starts at
    // 22. With minimise at 164 its width is 164 - 2 - 22 = 140; with close alone at 182 it is 158.
    const int left = kMargin + kIcon + 2 * kMargin;
    const QToolButton* leftmost = m_minimise ? m_minimise : m_close;
    return QRect(left, 0, leftmost->geometry().left() - kMargin - left, height());
}

void TitleBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const bool active = window()->isActiveWindow();
    const QPalette& colours = palette();
    const QColor background = colours.color(QPalette::Window).darker(112);
    painter.fillRect(rect(), background);
    const QIcon icon = window()->windowIcon();
    if (!icon.isNull())
        icon.paint(&painter, QRect(kMargin, (height() - kIcon) / 2, kIcon, kIcon));
    const QRect caption = captionRect();
    // An inactive window's caption halfway to the background: dimmed, and
    // still readable.
    const QColor ink = colours.color(QPalette::WindowText);
    painter.setPen(active ? ink
                          : QColor((ink.red() + background.red()) / 2, (ink.green() + background.green()) / 2,
                                   (ink.blue() + background.blue()) / 2));
    // A title too long for the caption's width ends in an ellipsis instead of running under the
    // buttons.
    const QString text = fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, caption.width());
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, text);
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    // windowHandle is null until the window has a native window, and without one there is nothing
    // to move. Other buttons go on to QWidget's own handling.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace lullabrook
