#pragma once

#include "platform/forms/HScrollBar.h"

#include <QPointer>
#include <QScrollBar>
#include <QStyle>

namespace lullabrook {

// The Qt side of a horizontal scroll bar. Its own range is 0..|Max - Min|
// with position 0 at Min, so that Min stays at the left end whatever the
// order of Min and Max. Tracking is off: a thumb drag reports its value once,
// on release. The keys are handled here because Qt's own key directions
// differ from the scroll bar's (Up, Page Up towards Min); trough clicks page
// by LargeChange in every style.
class ScrollBarWidget : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBarWidget(QWidget* parent);

    // The scroll bar this widget shows, for its accessible interface;
    // nullptr once the scroll bar is gone (Qt deletes its window later).
    void setControl(HScrollBar* bar) { m_control = bar; }
    HScrollBar* control() const { return m_control; }

    // Tells assistive technology that the value's text changed.
    void announceValue();

    // Where a part of the scroll bar lies, in its own coordinates (arrows,
    // trough on either side of the thumb, thumb).
    QRect subControlRect(QStyle::SubControl part) const;

protected:
    void initStyleOption(QStyleOptionSlider* option) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kFocusCueWidth = 2;  // pixels

    QPointer<HScrollBar> m_control;
    // The arrow the left button holds down, or SC_None.
    QStyle::SubControl m_pressedArrow = QStyle::SC_None;
};

}  // namespace lullabrook
