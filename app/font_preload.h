#pragma once

// Starts reading the system's font configuration on a thread of its own, so that it
// overlaps the toolkit's start-up instead of delaying the window: the sheet needs its font
// before the window is shown, and reading the configuration is the largest single cost of
// starting. Call first thing; the toolkit later finds the configuration loaded.
void startLoadingFontConfiguration();
