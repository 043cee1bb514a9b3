/*
 * Creates two accounts and their shared group with the system's own tools, and deletes them in the
 * destructor. Creation goes through run(), which keeps the message of a command that failed for
 * error() to return.
 */
#include "tests/support/store/test_users.h"

#include <QCoreApplication>
#include <QProcess>

#include <grp.h>
#include <pwd.h>

TestUsers::TestUsers()
{
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    first_ = "mernot_a" + suffix;
    second_ = "mernot_b" + suffix;
    group_ = "mernot_g" + suffix;
    // The group comes first because useradd refuses an unknown name in --groups. The chain stops
    // at the first failure, so error_ describes that command.
    valid_ = run("groupadd", {group_}) &&
             run("useradd", {"--no-create-home", "--shell", "/usr/sbin/nologin", "--groups", group_,
                             first_}) &&
             run("useradd",
                 {"--no-create-home", "--shell", "/usr/sbin/nologin", "--groups", group_, second_});
}

TestUsers::~TestUsers()
{
    // Deletion is tried whatever valid_ says, since creation may have stopped halfway; the results
    // are ignored.
    QProcess::execute("userdel", {first_});
    QProcess::execute("userdel", {second_});
    QProcess::execute("groupdel", {group_});
}

bool TestUsers::run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started. The exit code means
    // something only after a normal exit, hence the order of the tests.
    if (process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return true;
    error_ = program + " " + arguments.join(' ') + ": " +
             QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString();
    return false;
}

QString TestUsers::named(const QString& role) const
{
    if (role == "first")
        return first_;
    if (role == "second")
        return second_;
    if (role == "shared")
        return group_;
    return role;
}

uid_t TestUsers::uidOf(const QString& user)
{
    const passwd* entry = ::getpwnam(user.toLocal8Bit().constData());
    // uid_t(-1) stands for an unknown user. chown reads that value as "leave the owner alone", so
    // check it before passing it on.
    return entry ? entry->pw_uid : uid_t(-1);
}

gid_t TestUsers::gidOf(const QString& group)
{
    // The struct keyword is needed because the parameter named group hides the type.
    const struct group* entry = ::getgrnam(group.toLocal8Bit().constData());
    return entry ? entry->gr_gid : gid_t(-1);
}
