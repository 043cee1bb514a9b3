#include "app/toolkit_translation.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool loadToolkitTranslation(QCoreApplication& application)
{
    // Owned by application, which must keep it for as long as it translates.
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}
