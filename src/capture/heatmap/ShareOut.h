#pragma once
// Work items shared out between the calling thread and a few helper threads, for the parts of a
// picture that wait on memory or on the rasteriser side by side.
#include <functional>

// Helper threads besides the caller's.
inline constexpr int kShareOutHelpers = 3;

// work(0 .. count-1), each once, on the calling thread and the helpers that are free. Items go to
// whichever thread asks next, so a helper that is slow to wake only leaves more to the caller.
// While one call has the helpers, another (from any thread, also from within work) does all of
// its items itself. Returns when all are done.
void ShareOut(int count, const std::function<void(int item)>& work);
