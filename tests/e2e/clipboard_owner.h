#pragma once

#include "tests/e2e/x_server.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

// Another program holding the X clipboard with a text, as after a copy there, for as long as
// this object lives: xclip, kept in the foreground, answers every paste.
class ClipboardOwner {
public:
    explicit ClipboardOwner(const XServer& server);
    ~ClipboardOwner();
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // Offers utf8 and returns once a paste gets it back; false with errorString() when the
    // clipboard does not hold it within a few seconds.
    bool offer(const QByteArray& utf8);
    QString errorString() const { return error_; }

private:
    const XServer& server_;
    QProcess xclip_;
    QString error_;
};
