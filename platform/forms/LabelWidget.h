#pragma once

#include "ControlWidget.h"
#include "Label.h"

#include <QLabel>

namespace lullabrook {

// The Qt side of a label: plain text on the label's back colour. It reports
// a click on release after a press inside (the second press of a double
// click is not a press), and every pointer movement with no button held.
class LabelWidget : public QLabel, public ControlWidget {
    Q_OBJECT
public:
    explicit LabelWidget(QWidget* parent);

    void attach(Label* label) { m_owner = label; }
    void detachControl() override { m_owner = nullptr; }
    // The label, or nullptr once it is gone.
    Label* control() const { return m_owner; }

    // Reports a click, through the program's error boundary: for a mouse
    // click, and for assistive technology's press action.
    void click();

    // Auto size: the label fits its text, keeping its right edge when it is
    // right-aligned and its left edge otherwise.
    void setAutoSizeMode(bool autoSize, bool keepRightEdge);
    void fitToText();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Label* m_owner = nullptr;
    bool m_pressed = false;
    bool m_autoSize = false;
    bool m_keepRightEdge = false;
};

}  // namespace lullabrook
