#pragma once

#include "ControlWidget.h"
#include "HScrollBar.h"

#include <QScrollBar>
#include <QStyle>

namespace lullabrook {

// The Qt side of a horizontal scroll bar. Its own range is 0..|Max - Min|
// with position 0 at Min, so that Min stays at the left end whatever the
// order of Min and Max. Tracking is off: a thumb drag reports its value once,
// on release. The keys are handled here because Qt's own key directions
// differ from the scroll bar's (Up, Page Up towards Min); trough clicks page
// by LargeChange in every style.
class ScrollBarWidget : public QScrollBar, public ControlWidget {
    Q_OBJECT
public:
    explicit ScrollBarWidget(QWidget* parent);

    void attach(HScrollBar* bar);
    void detachControl() override { m_owner = nullptr; }
    // The scroll bar, or nullptr once it is gone.
    HScrollBar* control() const { return m_owner; }

    // Tells assistive technology that the value's text changed.
    void announceValue();

    // Where a part of the scroll bar lies, in its own coordinates (arrows,
    // trough on either side of the thumb, thumb).
    QRect subControlRect(QStyle::SubControl part) const;

protected:
    void initStyleOption(QStyleOptionSlider* option) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kFocusCueWidth = 2;  // pixels
    void positionChanged(int position);

    HScrollBar* m_owner = nullptr;
};

}  // namespace lullabrook
