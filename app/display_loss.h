#pragma once

#include <QtGlobal>

#include <functional>

class QMessageLogContext;
class QString;

// The X server going away (killed, or the connection to it cut) ends the program: the toolkit
// reports "The X11 connection broke" and calls exit(). The report comes first, on the main
// thread, with the window and its sheet whole; this catches it and tells WaysOut, so that
// what was typed can be saved before the toolkit ends the process. The report still goes
// where reports go.
class DisplayLoss {
public:
    // onLoss runs at most once, on the main thread, when the connection breaks while armed. It
    // may end the process itself; when it returns, the toolkit goes on to end it.
    explicit DisplayLoss(std::function<void()> onLoss);
    // Stops watching, giving the toolkit's reports back to whoever had them before.
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

    // Starts watching the toolkit's reports. One at a time.
    void arm();

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext& context,
                              const QString& message);

    std::function<void()> onLoss_;
    QtMessageHandler previous_ = nullptr;
    bool armed_ = false;
};
