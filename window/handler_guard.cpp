/*
 * Holds the one sink for handler errors, which writes to standard error until setHandlerErrorSink
 * puts another in its place.
 */
#include "window/handler_guard.h"

#include <cstdio>

namespace {

HandlerErrorSink& sink()
{
    static HandlerErrorSink errorSink = [](const std::exception& error) {
        std::fprintf(stderr, "mernot: %s\n", error.what());
    };
    return errorSink;
}

} // namespace

void setHandlerErrorSink(HandlerErrorSink errorSink)
{
    sink() = std::move(errorSink);
}

void reportHandlerError(const std::exception& error)
{
    sink()(error);
}
