#pragma once

#include <QWidget>

class QIcon;
class QToolButton;

namespace lullabrook {

// The title bar the forms draw for a fixed-size window where the desktop
// leaves it to the program (see WindowDecorations): the window's icon, its
// caption, and only the buttons the window has, minimise and close. A drag
// on it moves the window through the desktop; the close button is the
// window's close request, as the desktop's would be.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    TitleBar(QWidget* window, bool minimiseButton);

    static constexpr int kHeight = 22;  // pixels

    // Where the caption is drawn, in the title bar's coordinates.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* addButton(const QString& name, const QIcon& icon);

    QToolButton* m_minimise = nullptr;
    QToolButton* m_close = nullptr;
};

}  // namespace lullabrook
