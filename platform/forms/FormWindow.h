#pragma once

#include "platform/forms/FormDesign.h"
#include "platform/forms/KeyRouter.h"

#include <QAccessible>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QMenuBar;

namespace lullabrook {

class Form;
class LoadedForm;
class TitleBar;

// The top-level Qt window of a loaded form: an optional menu bar above the
// client area, in which the controls lie. Its size is the design's client
// size plus the menu bar (and the border we draw for a dialog without a
// title bar). Its keys reach the form through the runtime's key router.
class FormWindow : public QWidget, public KeyRouter::Target {
    Q_OBJECT
public:
    FormWindow(LoadedForm& loaded, const FormDesign& design);

    // The form whose window this is; nullptr from its unload on, while the
    // window waits for Qt to delete it.
    Form* form() const;

    QWidget* clientArea() const { return m_client; }
    QMenuBar* menuBar();
    // Sizes the window from the design once the controls and menus exist.
    void finishLayout();
    // Moves the window to its start-up position; once per load.
    void placeForFirstShow();

    // The window's role for assistive technology: a dialog for the dialog
    // border, else a window (a frame on AT-SPI).
    QAccessible::Role accessibleRole() const { return m_accessibleRole; }

    // The title bar the forms draw, or nullptr where the desktop draws it.
    TitleBar* titleBar() const { return m_titleBar; }

    bool tabPressed(QWidget* receiver, bool backwards) override;
    bool keyPreview() const override;
    bool keyPressed(int keyAscii) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutChildren();
    // The border around the window's contents, in pixels.
    int frameWidth() const;

    QPointer<LoadedForm> m_loaded;
    QWidget* m_client = nullptr;
    QMenuBar* m_menuBar = nullptr;
    TitleBar* m_titleBar = nullptr;  // only where the forms draw the title bar
    bool m_titleBarShown = false;    // in the layout, from the first show on
    QSize m_clientSize;
    Color m_backColor = SystemColor::ButtonFace;
    int m_border = 0;
    QAccessible::Role m_accessibleRole = QAccessible::Window;
    bool m_fixedSize = false;
    bool m_centre = false;
    bool m_placed = false;
};

}  // namespace lullabrook
