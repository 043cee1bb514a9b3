#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string_view>

// What the session manager is told, so that it brings the program back at the next login,
// in the folder of its notes. The folder goes into the restart command as well as into the
// manager's CurrentDirectory, since not every session manager starts a program in the
// folder it was given.
//
// The toolkit hands each word of a restart command over with the length of its text in
// UTF-16 units rather than its bytes, which cuts off any word that is not ASCII; so the
// folder goes into the command as a file URL, and a program whose path is not ASCII cannot
// be restarted at all.
struct SessionRestart {
    // Whether the program can be restarted: the program's absolute path and the folder can
    // both be given whole. When not, the session manager is asked never to restart it.
    bool restartable = false;
    QString program;        // the executable's absolute path
    QString folder;         // the folder of the notes, as CurrentDirectory; empty when it
                            // cannot be given whole
    QString folderArgument; // the folder as the value of --directory: a file URL

    // For the executable at program and the notes in folder, named by the file system's
    // bytes, with the locale's file name encoding (UTF-8 on every current desktop).
    static SessionRestart of(const QString& program, const QByteArray& folder);

    // The restart command for the session's client: the program, the toolkit's -session with
    // the client's id and key, and the folder.
    QStringList command(const QString& sessionIdAndKey) const;
};

// The folder a --directory value names, in the file system's bytes: a file URL, as a restart
// command gives it, or a path as it is.
QByteArray folderOfArgument(std::string_view value);
