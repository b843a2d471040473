#pragma once

#include "platform/forms/Color.h"
#include "platform/forms/Control.h"
#include "platform/forms/Picture.h"

#include <functional>
#include <string>

namespace lullabrook {

class LabelWidget;

enum class Alignment { Left, Right, Center };

// A label: text on its back colour, optionally bordered. Reports clicks (a
// double click is one click, and assistive technology's press is one too)
// and every pointer movement over it.
class Label : public Control {
public:
    Label(Runtime& runtime, QWidget* parent);

    std::string caption() const { return m_caption; }
    void setCaption(const std::string& caption);

    // Read back exactly as set; the default is SystemColor::ButtonFace.
    Color backColor() const { return m_backColor; }
    void setBackColor(Color color);

    bool fontBold() const;
    void setFontBold(bool bold);

    void setAlignment(Alignment alignment);
    void setBorder(bool fixedSingle);
    // The label sizes itself to its text; a right-aligned label keeps its
    // right edge, any other its left edge.
    void setAutoSize(bool autoSize);

    // Shows picture as the mouse pointer over the label.
    void setMouseIcon(const Picture& picture);

    std::function<void()> onClick;
    std::function<void()> onMouseMove;

private:
    void applyAutoSize();
    LabelWidget* m_label;
    std::string m_caption;
    Color m_backColor = SystemColor::ButtonFace;
    Alignment m_alignment = Alignment::Left;
    bool m_autoSize = false;
};

}  // namespace lullabrook
