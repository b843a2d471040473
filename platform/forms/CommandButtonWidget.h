#pragma once

#include <QPushButton>

namespace lullabrook {

// The Qt side of a command button. Besides Space, which Qt's button takes on
// its own (a click on release), Return and Enter click the button that has
// the focus, as they do on the desktop the windows were drawn for; Qt's
// button clicks on them only as a dialog's default button.
class CommandButtonWidget : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButtonWidget(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace lullabrook
