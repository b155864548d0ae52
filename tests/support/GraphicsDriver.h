#pragma once

// Keeps the OpenGL driver that the current window loaded in memory until the process ends.
// Closing the last window unloads the driver, and with it the driver's own globals; what they
// still pointed at then looks lost to the leak checker at exit, although nothing leaked. Call it
// once a window (and so its context) is open.
void KeepGraphicsDriverLoaded();
