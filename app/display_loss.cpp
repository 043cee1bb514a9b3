#include "app/display_loss.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <utility>

namespace {

// Reports may come from any thread.
std::atomic<DisplayLoss*> armed = nullptr;

// Qt 6's X11 platform: "The X11 connection broke (error 1). Did the X11 server die?" when it
// finds the connection broken, and "The X11 connection broke: ..." from Xlib's handler.
bool reportsBrokenConnection(QtMsgType type, const QString& message)
{
    return type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"));
}

bool onMainThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

DisplayLoss::DisplayLoss(std::function<void()> onLoss)
    : onLoss_(std::move(onLoss))
{
}

DisplayLoss::~DisplayLoss()
{
    if (!armed_)
        return;
    qInstallMessageHandler(previous_);
    armed = nullptr;
}

void DisplayLoss::arm()
{
    if (armed_)
        return;
    armed_ = true;
    armed = this;
    previous_ = qInstallMessageHandler(handleMessage);
}

void DisplayLoss::handleMessage(QtMsgType type, const QMessageLogContext& context,
                                const QString& message)
{
    DisplayLoss* self = armed;
    if (self && self->previous_)
        self->previous_(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
    // On another thread the window cannot be read safely; there the toolkit ends the program.
    if (self && reportsBrokenConnection(type, message) && onMainThread()) {
        if (std::function<void()> onLoss = std::exchange(self->onLoss_, nullptr))
            onLoss();
    }
}
