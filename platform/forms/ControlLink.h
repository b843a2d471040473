#pragma once

#include <QObject>

namespace lullabrook {

class Control;

// Watches a control's widget for the ways the user gives it the focus (a
// mouse press, Tab, an access key) and reports them to the control. It is
// also the context of the control's signal connections: it is destroyed with
// the control, which cuts them.
class ControlLink : public QObject {
    Q_OBJECT
public:
    explicit ControlLink(Control& control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Control& m_control;
};

}  // namespace lullabrook
