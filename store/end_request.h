#pragma once

namespace store {

// Whether the process has been asked to end (a termination signal). Once asked, it stays
// asked: every wait of the program gives up at once from then on, so that the way out is
// never held up by another user's lock, a FIFO's other end or a long edit.
//
// requestEnd() is async-signal-safe: the termination signals' handler calls it. What the
// program then does, once the event loop takes the signal, is app/ways_out.cpp's to say.
void requestEnd() noexcept;
bool endRequested() noexcept;

// A descriptor that becomes readable, and stays readable, once the end is requested: for
// poll(2) beside whatever a wait waits for. Made on the first call; call it once early (the
// program does before the event loop runs) so that a signal never meets it half made.
int endRequestDescriptor();

} // namespace store
