#include "platform/forms/FormWindow.h"

#include "platform/forms/AccessibleFactory.h"
#include "platform/forms/Conversions.h"
#include "platform/forms/Form.h"
#include "platform/forms/LoadedForm.h"
#include "platform/forms/PaletteColor.h"
#include "platform/forms/TitleBar.h"
#include "platform/forms/WindowDecorations.h"

#include <qdrawutil.h>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFrame>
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
// The line around a window whose title bar the forms draw.
constexpr int kTitledBorder = 1;

// Whether the forms draw this window's title bar: a fixed-size window with
// a title bar, where the desktop leaves its decoration to the program.
bool drawsOwnTitleBar(const FormDesign& design) {
    return design.controlBox && design.border != BorderStyle::Sizable &&
           WindowDecorations::formsDrawTitleBars();
}

Qt::WindowFlags flagsFor(const FormDesign& design, bool ownTitleBar) {
    Qt::WindowFlags flags = design.showInTaskbar ? Qt::Window : Qt::Tool;
    // Without any button hint: Qt takes a button hint as a request for the
    // desktop's title bar and drops the frameless hint.
    if (ownTitleBar || (design.border == BorderStyle::FixedDialog && !design.controlBox))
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

// A form's window as assistive technology sees it. Its role is read when
// asked: Qt makes the interface as soon as the window's first accessible
// property is set, which may be before the window knows its design.
class FormWindowAccessible : public QAccessibleWidget {
public:
    explicit FormWindowAccessible(FormWindow* window) : QAccessibleWidget(window) {}
    QAccessible::Role role() const override { return static_cast<FormWindow*>(widget())->accessibleRole(); }
};

// A frame control is a plain QFrame in a form's window, whose role Qt
// gives as a border, a "frame" on AT-SPI: the word a screen reader uses for
// a window. It is a group of controls.
QAccessibleInterface* createFrameAccessible(const QString& /*className*/, QObject* object) {
    if (object->metaObject() != &QFrame::staticMetaObject)
        return nullptr;
    auto* frame = static_cast<QFrame*>(object);
    return qobject_cast<FormWindow*>(frame->window()) ? new QAccessibleWidget(frame, QAccessible::Grouping)
                                                      : nullptr;
}

}  // namespace

FormWindow::FormWindow(LoadedForm& loaded, const FormDesign& design)
    : QWidget(nullptr, flagsFor(design, drawsOwnTitleBar(design))), m_loaded(&loaded) {
    installAccessibleFactoryFor<FormWindow, FormWindowAccessible>();
    installAccessibleFactory(createFrameAccessible);
    m_client = new QWidget(this);
    if (design.border == BorderStyle::FixedDialog)
        m_accessibleRole = QAccessible::Dialog;
    setWindowTitle(QString::fromStdString(design.caption));
    if (!design.accessibleName.empty())
        setAccessibleName(QString::fromStdString(design.accessibleName));
    setObjectName(QString::fromStdString(loaded.form().name()));
    m_clientSize = QSize(twipsToPixels(design.clientWidthTwips), twipsToPixels(design.clientHeightTwips));
    m_fixedSize = design.border != BorderStyle::Sizable;
    m_centre = design.startUpPosition == StartUpPosition::CenterScreen;
    if (design.border == BorderStyle::FixedDialog && !design.controlBox)
        m_border = kDialogBorder;
    if (drawsOwnTitleBar(design)) {
        // The buttons the window has: minimise for a fixed single border,
        // as the desktop's title bar offers it, and close. It joins the
        // layout when the window first shows, so that a window only drawn
        // into a picture (the help page's mixer) has none.
        m_titleBar = new TitleBar(this, design.border == BorderStyle::FixedSingle);
        m_titleBar->hide();
    }
    if (design.icon)
        setWindowIcon(design.icon->icon());
    m_backColor = design.backColor;
    applyBackground(this, design.backColor);
    applyBackground(m_client, design.backColor);
    m_client->setObjectName(QStringLiteral("clientArea"));
    finishLayout();
}

Form* FormWindow::form() const {
    // During the unload the load is still being taken apart, but the form
    // has no window any more.
    Form* form = m_loaded ? &m_loaded->form() : nullptr;
    return form && form->window() == this ? form : nullptr;
}

QMenuBar* FormWindow::menuBar() {
    if (!m_menuBar) {
        m_menuBar = new QMenuBar(this);
        m_menuBar->setNativeMenuBar(false);
        // The bar lies on the window's back colour and draws its items in
        // the button text colour; a back colour of the design's own fixes
        // that text with it. On a system colour the bar is the palette's.
        if (!isSystemColor(m_backColor))
            applyTextBackground(m_menuBar, m_backColor, {QPalette::WindowText, QPalette::ButtonText});
        m_menuBar->show();
    }
    return m_menuBar;
}

void FormWindow::finishLayout() {
    const int menuHeight = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    const int border = frameWidth();
    const int titleHeight = m_titleBarShown ? TitleBar::kHeight : 0;
    const QSize total(m_clientSize.width() + 2 * border,
                      m_clientSize.height() + titleHeight + menuHeight + 2 * border);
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

int FormWindow::frameWidth() const {
    return m_titleBarShown ? kTitledBorder : m_border;
}

void FormWindow::showEvent(QShowEvent* event) {
    if (m_titleBar && !m_titleBarShown) {
        m_titleBarShown = true;
        m_titleBar->show();
        finishLayout();
    }
    // The owner's native window becomes this window's transient parent
    // before the window reaches the screen (the desktop reads it when the
    // window is mapped), each time it shows: the owner may have been
    // loaded anew since. It is not a parent widget, so the window keeps its
    // own frame, look and focus.
    if (QWindow* native = windowHandle(); native && form()) {
        Form* owner = form()->owner();
        QWidget* ownerWindow = owner ? owner->window() : nullptr;
        native->setTransientParent(ownerWindow ? ownerWindow->windowHandle() : nullptr);
    }
    QWidget::showEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // Every close request, whatever its cause, reaches the form; the form
    // unloads itself, so Qt only hides what is left of the window.
    if (Form* form = this->form())
        form->closeRequested();
    event->accept();
}

bool FormWindow::tabPressed(QWidget* receiver, bool backwards) {
    Form* form = this->form();
    if (!form)
        return false;
    form->tabPressed(receiver, backwards);
    return true;
}

bool FormWindow::keyPreview() const {
    Form* form = this->form();
    return form && form->keyPreview();
}

bool FormWindow::keyPressed(int keyAscii) {
    Form* form = this->form();
    return form && form->keyPressed(keyAscii);
}

void FormWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (m_titleBar &&
        (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowTitleChange ||
         event->type() == QEvent::WindowIconChange))
        m_titleBar->update();
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void FormWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_titleBarShown) {
        QPainter painter(this);
        qDrawPlainRect(&painter, rect(), palette().color(QPalette::Shadow), kTitledBorder);
    } else if (m_border > 0) {
        QPainter painter(this);
        qDrawWinPanel(&painter, rect(), palette(), false);
    }
}

void FormWindow::layoutChildren() {
    const int border = frameWidth();
    int top = border;
    const int innerWidth = width() - 2 * border;
    if (m_titleBarShown) {
        m_titleBar->setGeometry(border, top, innerWidth, TitleBar::kHeight);
        top += TitleBar::kHeight;
    }
    if (m_menuBar) {
        const int menuHeight = m_menuBar->sizeHint().height();
        m_menuBar->setGeometry(border, top, innerWidth, menuHeight);
        top += menuHeight;
    }
    m_client->setGeometry(border, top, innerWidth, height() - top - border);
}

}  // namespace lullabrook
