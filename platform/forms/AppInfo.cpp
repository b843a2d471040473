/*
 * Settles the program's folder; the other fields keep their product defaults.
 */
#include "platform/forms/AppInfo.h"

#include <QCoreApplication>
#include <QDir>

#include <utility>

namespace lullabrook {

AppInfo AppInfo::inFolder(std::string folder) {
    // Qt knows the program's folder only once its application object exists; without one, an empty
    // folder stays empty.
    if (folder.empty() && QCoreApplication::instance())
        folder = QDir::cleanPath(QCoreApplication::applicationDirPath()).toStdString();
    // Stopping at one character keeps the root "/"; "/opt/app//" becomes "/opt/app".
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    AppInfo app;
    app.path = std::move(folder);
    return app;
}

}  // namespace lullabrook
