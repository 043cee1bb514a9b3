/*
 * Once armed, checks a condition before each application event and runs a callback the first time
 * it holds.
 */
#include "app/fill_watch.h"

#include <QCoreApplication>

#include <utility>

FillWatch::FillWatch(QCoreApplication& application, std::function<bool()> filled,
                     std::function<void()> onFilled)
    : filled_(std::move(filled))
    , onFilled_(std::move(onFilled))
{
    application.installEventFilter(this);
}

void FillWatch::arm()
{
    armed_ = true;
    finishIfFilled();
}

bool FillWatch::eventFilter(QObject*, QEvent*)
{
    if (armed_)
        finishIfFilled();
    return false;
}

void FillWatch::finishIfFilled()
{
    if (!filled_())
        return;
    // Disarmed and emptied before the call, so events handled inside onFilled cannot run it again.
    armed_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
    if (std::function<void()> onFilled = std::exchange(onFilled_, nullptr))
        onFilled();
}
