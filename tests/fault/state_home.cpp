/*
 * Swaps the environment variable on construction and restores it on destruction, telling a
 * variable that was unset from an empty one.
 */
#include "tests/fault/state_home.h"

#include <QFile>

StateHome::StateHome(const QString& folder)
    : folder_(folder)
    , saved_(qgetenv("XDG_STATE_HOME"))
    , wasSet_(qEnvironmentVariableIsSet("XDG_STATE_HOME"))
{
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder));
}

StateHome::~StateHome()
{
    if (wasSet_)
        qputenv("XDG_STATE_HOME", saved_);
    else
        qunsetenv("XDG_STATE_HOME");
}
