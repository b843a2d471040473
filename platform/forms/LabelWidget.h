#pragma once

#include "platform/forms/Label.h"
#include "platform/forms/Picture.h"

#include <QLabel>
#include <QPointer>

#include <optional>

namespace lullabrook {

// The Qt side of a label: plain text on the label's back colour, on one line
// (every label of the designs is one line): a caption too long for the label
// ends in an ellipsis rather than wrapping out of sight or being cut. It
// reports a click on release after a press inside (the second press of a
// double click is not a press), and every pointer movement with no button
// held.
class LabelWidget : public QLabel {
    Q_OBJECT
public:
    explicit LabelWidget(QWidget* parent);

    // The label this widget shows, for its accessible interface; nullptr
    // once the label is gone (Qt deletes its window later).
    void setControl(Label* label) { m_control = label; }
    Label* control() const { return m_control; }

    // Reports a click: for a mouse click, and for assistive technology's
    // press action.
    void click() { emit clicked(); }

    // Shows picture as the pointer over the label, in the image that fits
    // the device-pixel ratio of the label's screen (chosen again when the
    // label is shown, by then on the screen it opens on).
    void setMouseIcon(const Picture& picture);

    // Auto size: the label fits its text, keeping its right edge when it is
    // right-aligned and its left edge otherwise.
    void setAutoSizeMode(bool autoSize, bool keepRightEdge);
    void fitToText();

signals:
    void clicked();
    // The pointer moved over the label with no button held.
    void pointerMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyMouseIcon();

    // Where the text goes: inside the border and the margin, and, as in
    // Qt's own label, half an "x" from a border on the sides the text is
    // aligned to when the label has no indent of its own.
    QRect textArea() const;

    QPointer<Label> m_control;
    bool m_pressed = false;
    bool m_autoSize = false;
    bool m_keepRightEdge = false;
    std::optional<Picture> m_mouseIcon;
    qreal m_mouseIconRatio = 0;  // the ratio the pointer was chosen for; 0: none yet
};

}  // namespace lullabrook
