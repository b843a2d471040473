#include "FormWindow.h"

#include "Conversions.h"
#include "PaletteColor.h"

#include <qdrawutil.h>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

namespace lullabrook {

namespace {

// The raised two-pixel edge of a dialog frame.
constexpr int kDialogBorder = 2;

Qt::WindowFlags flagsFor(const FormDesign& design) {
    Qt::WindowFlags flags = design.showInTaskbar ? Qt::Window : Qt::Tool;
    if (design.border == BorderStyle::FixedDialog && !design.controlBox)
        return flags | Qt::FramelessWindowHint;
    switch (design.border) {
        case BorderStyle::Sizable:
            return flags;
        case BorderStyle::FixedSingle:
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (design.controlBox)
                flags |= Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
            return flags;
        case BorderStyle::FixedDialog:
            return flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint;
    }
    return flags;
}

}  // namespace

FormWindow::FormWindow(Form& form, const FormDesign& design)
    : QWidget(nullptr, flagsFor(design)), m_form(&form), m_client(new QWidget(this)) {
    if (design.border == BorderStyle::FixedDialog)
        m_accessibleRole = QAccessible::Dialog;
    setWindowTitle(QString::fromStdString(design.caption));
    if (!design.accessibleName.empty())
        setAccessibleName(QString::fromStdString(design.accessibleName));
    setObjectName(QString::fromStdString(form.name()));
    m_clientSize = QSize(twipsToPixels(design.clientWidthTwips), twipsToPixels(design.clientHeightTwips));
    m_fixedSize = design.border != BorderStyle::Sizable;
    m_centre = design.startUpPosition == StartUpPosition::CenterScreen;
    if (design.border == BorderStyle::FixedDialog && !design.controlBox)
        m_border = kDialogBorder;
    if (design.icon)
        setWindowIcon(design.icon->icon());
    applyBackground(this, design.backColor);
    applyBackground(m_client, design.backColor);
    m_client->setObjectName(QStringLiteral("clientArea"));
    finishLayout();
}

QMenuBar* FormWindow::menuBar() {
    if (!m_menuBar) {
        m_menuBar = new QMenuBar(this);
        m_menuBar->setNativeMenuBar(false);
        m_menuBar->show();
    }
    return m_menuBar;
}

void FormWindow::finishLayout() {
    const int menuHeight = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    const QSize total(m_clientSize.width() + 2 * m_border, m_clientSize.height() + menuHeight + 2 * m_border);
    if (m_fixedSize)
        setFixedSize(total);
    else
        resize(total);
    layoutChildren();
}

void FormWindow::placeForFirstShow() {
    if (m_placed)
        return;
    m_placed = true;
    if (!m_centre)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void FormWindow::showEvent(QShowEvent* event) {
    // The owner's native window becomes this window's transient parent
    // before the window reaches the screen (the desktop reads it when the
    // window is mapped), each time it shows: the owner may have been
    // loaded anew since. It is not a parent widget, so the window keeps its
    // own frame, look and focus.
    if (QWindow* native = windowHandle(); native && m_form) {
        Form* owner = m_form->owner();
        QWidget* ownerWindow = owner ? owner->window() : nullptr;
        native->setTransientParent(ownerWindow ? ownerWindow->windowHandle() : nullptr);
    }
    QWidget::showEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // Every close request, whatever its cause, reaches the form; the form
    // unloads itself, so Qt only hides what is left of the window.
    if (m_form) {
        bool accept = true;
        m_form->closeRequested(accept);
        event->setAccepted(accept);
        return;
    }
    event->accept();
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void FormWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_border > 0) {
        QPainter painter(this);
        qDrawWinPanel(&painter, rect(), palette(), false);
    }
}

void FormWindow::layoutChildren() {
    int top = m_border;
    const int innerWidth = width() - 2 * m_border;
    if (m_menuBar) {
        const int menuHeight = m_menuBar->sizeHint().height();
        m_menuBar->setGeometry(m_border, top, innerWidth, menuHeight);
        top += menuHeight;
    }
    m_client->setGeometry(m_border, top, innerWidth, height() - top - m_border);
}

}  // namespace lullabrook
