#pragma once

// The note window's run-time state. The flags hold 0 or 1, as the handlers test them.
struct NoteWindowState {
    int ScrollSpeed = 0;  // pixels the sheet moves up per effective tick, 0 to 11
    int AutoScroll = 0;   // auto-scroll is running
    int MarqueeOn = 0;    // the marquee strip is shown and its credit line moves
    int ResetClicks = 0;  // releases of the reset button since any other button's release
    int LastTickMsec = 0; // millisecond part of the clock at the last effective tick
};
