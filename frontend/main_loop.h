#pragma once
// The window loop on the main thread. Returns when the loop ends.

void run_window_loop();
