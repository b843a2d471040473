#pragma once

#include "platform/forms/Color.h"
#include "platform/forms/Control.h"
#include "platform/forms/Picture.h"

class QLabel;
class QFrame;

namespace lullabrook {

// A frame without caption: a plain border that holds other controls, whose
// positions are measured from the frame's top left corner.
class Frame : public Control {
public:
    Frame(Runtime& runtime, QWidget* parent);
    QWidget* container() const;
};

// An image box; with stretch on, the picture is scaled to fill the box.
class Image : public Control {
public:
    Image(Runtime& runtime, QWidget* parent);
    void setPicture(const Picture& picture);
    void setStretch(bool stretch);

private:
    void repaintPicture();
    QLabel* m_label;
    Picture m_picture;
    bool m_stretch = false;
};

// A picture box with the sunken 2-pixel border; it can take the focus. Its
// contents() widget is the inside of the border, where the program puts what
// the box shows.
class PictureBox : public Control {
public:
    PictureBox(Runtime& runtime, QWidget* parent);
    QWidget* contents() const;
    void setBackColor(Color color);
    bool canTakeFocus() const override { return true; }

private:
    QFrame* m_frame;
    QWidget* m_contents;
};

}  // namespace lullabrook
