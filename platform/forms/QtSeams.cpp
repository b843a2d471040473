/*
 * Shows message boxes and ends the program through Qt. show() blocks in the box's own event loop
 * until it is dismissed, while end() acts once, hiding the windows before it leaves the loops.
 */
#include "platform/forms/QtSeams.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

namespace lullabrook {

int QtMessageBox::show(const std::string& prompt, int style, const std::string& title) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(title));
    box.setText(QString::fromStdString(prompt));
    // Markup in a prompt is shown as typed.
    box.setTextFormat(Qt::PlainText);
    // Only these three bits choose the icon: style 49 masks to 48, the warning, and its lowest bit
    // is ignored.
    switch (style & 0x70) {
        case MsgBoxStyle::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case 32:
            box.setIcon(QMessageBox::Question);
            break;
        case 48:
            box.setIcon(QMessageBox::Warning);
            break;
        case 64:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return kMsgBoxResultOk;
}

void QtProgramEnd::end(int status) {
    if (m_ended)
        return;
    // Set before the windows are hidden, so a call made again from a hide handler returns at once
    // and the first status stands.
    m_ended = true;
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    // Leaves the main loop and any nested one (a modal dialog); before
    // exec() there is none, and main() returns the runtime's exit status.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(status);
}

}  // namespace lullabrook
