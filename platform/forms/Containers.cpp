#include "platform/forms/Containers.h"

#include "platform/forms/PaletteColor.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace lullabrook {

Frame::Frame(Runtime& runtime, QWidget* parent) : Control(runtime, new QFrame(parent)) {
    auto* frame = static_cast<QFrame*>(widget());
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
}

QWidget* Frame::container() const {
    return widget();
}

Image::Image(Runtime& runtime, QWidget* parent)
    : Control(runtime, new QLabel(parent)), m_label(static_cast<QLabel*>(widget())) {
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Image::setPicture(const Picture& picture) {
    m_picture = picture;
    repaintPicture();
}

void Image::setStretch(bool stretch) {
    m_stretch = stretch;
    repaintPicture();
}

void Image::repaintPicture() {
    // Stretched, the largest image is scaled to fill the box; otherwise it
    // is drawn at its own size from the top left corner.
    m_label->setScaledContents(m_stretch);
    m_label->setPixmap(m_picture.pixmap());
}

PictureBox::PictureBox(Runtime& runtime, QWidget* parent)
    : Control(runtime, new QFrame(parent)),
      m_frame(static_cast<QFrame*>(widget())),
      m_contents(new QWidget(m_frame)) {
    // The sunken border is two pixels wide; the contents fill the inside.
    m_frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_frame->setLineWidth(2);
    m_frame->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(m_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_contents);
    m_contents->setObjectName(QStringLiteral("contents"));
    setBackColor(SystemColor::ButtonFace);
}

QWidget* PictureBox::contents() const {
    return m_contents;
}

void PictureBox::setBackColor(Color color) {
    applyBackground(m_frame, color);
    applyBackground(m_contents, color);
}

}  // namespace lullabrook
