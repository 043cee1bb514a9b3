#pragma once

#include <QCoreApplication>

// Installs the toolkit's own translation for the user's language (the default locale) into
// application: the words Qt itself shows, such as the message box's button and the note
// sheet's context menu. They come from Qt's translations folder ("qtbase_<language>.qm",
// Debian's qt6-translations-l10n). Returns whether one was found; without one those words
// stay English.
bool loadToolkitTranslation(QCoreApplication& application);
