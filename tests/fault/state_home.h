#pragma once

#include <QByteArray>
#include <QString>

// Points XDG_STATE_HOME at a folder for as long as the object lives, so that the saves
// started meanwhile keep what they keep outside the notes' folder there, never in the
// home folder of whoever runs the tests.
class StateHome {
public:
    explicit StateHome(const QString& folder);
    ~StateHome();
    StateHome(const StateHome&) = delete;
    StateHome& operator=(const StateHome&) = delete;

    // The program's own folder inside it.
    QString mernotFolder() const { return folder_ + "/mernot"; }

private:
    QString folder_;
    QByteArray saved_;
    bool wasSet_;
};
