/*
 * Adds fallbacks to Qt's application-wide font substitution table, used when a requested family is
 * missing.
 */
#include "platform/forms/FontSubstitutions.h"

#include <QFont>
#include <QString>

namespace lullabrook {

void installFontSubstitutions() {
    // Inserting a substitute already listed adds no duplicate.
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

}  // namespace lullabrook
