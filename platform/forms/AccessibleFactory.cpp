#include "platform/forms/AccessibleFactory.h"

#include <algorithm>
#include <vector>

namespace lullabrook {

void installAccessibleFactory(QAccessible::InterfaceFactory factory) {
    // On the user-interface thread only, as Qt's own list of factories.
    static std::vector<QAccessible::InterfaceFactory> installed;
    if (std::find(installed.begin(), installed.end(), factory) != installed.end())
        return;
    installed.push_back(factory);
    QAccessible::installFactory(factory);
}

}  // namespace lullabrook
