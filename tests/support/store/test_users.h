#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// Two users and a group shared by both, created for as long as the object lives, so that a
// test can save as the users who meet permissions (CI runs as root, whom no permission
// bit stops). Each user also has a primary group of the same name. Names are unique to
// this process, and everything is removed again when the object goes away.
class TestUsers {
public:
    TestUsers();
    ~TestUsers();
    TestUsers(const TestUsers&) = delete;
    TestUsers& operator=(const TestUsers&) = delete;

    // Whether useradd and groupadd worked; why not, if they did not.
    bool isValid() const { return valid_; }
    QString error() const { return error_; }

    QString first() const { return first_; }
    QString second() const { return second_; }
    QString sharedGroup() const { return group_; }
    // The user or group a test's data names by role: "first", "second" or "shared" (the
    // group); any other name, such as "root", as it is.
    QString named(const QString& role) const;

    static uid_t uidOf(const QString& user);
    static gid_t gidOf(const QString& group);

private:
    bool run(const QString& program, const QStringList& arguments);

    QString first_;
    QString second_;
    QString group_;
    bool valid_ = false;
    QString error_;
};
