/*
 * Turns exceptions, messages and the executable's path into the wording users see.
 */
#include "app/error_report.h"

#include <QFileInfo>

#include <new>

std::string errorMessage(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return "Out of memory";
    return error.what();
}

QString reportText(const QString& message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

QString applicationTitle(const QString& executablePath)
{
    const QString fileName = QFileInfo(executablePath).fileName();
    // Without a dot, as in "mernot", indexOf gives -1 and left(-1) keeps the whole name.
    const QString name = fileName.left(fileName.indexOf(u'.'));
    return name.left(1) + name.mid(1).toLower();
}
