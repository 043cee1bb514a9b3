#pragma once

#include <exception>
#include <functional>

// Errors raised by the window's event handlers go to one sink, which the application sets
// to its message box: the handler's remaining steps are skipped and the event loop goes
// on. Catching at our own call sites keeps the error from unwinding through the toolkit's
// event delivery, which is not built to be unwound. The application's notify() still
// catches what escapes code outside the guard, as a last resort.
using HandlerErrorSink = std::function<void(const std::exception&)>;

void setHandlerErrorSink(HandlerErrorSink sink);
void reportHandlerError(const std::exception& error);

// Runs one event handler, handing an error it raises to the sink.
template <typename Handler> void runHandler(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        reportHandlerError(error);
    }
}
