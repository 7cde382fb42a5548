// Work items shared out among threads, for passes whose items are independent.
#pragma once

#include <functional>

// The processors this process may run on (at least 1), as its affinity mask allows.
int usable_processors();

// Calls work(item, thread) once for every item 0 <= item < items, on up to `threads` threads
// (the calling one among them), numbered 0 <= thread < threads, so that each thread can keep
// scratch space of its own; items are handed out in ascending order as threads become free.
// Once an item throws, no further item is started, and the first exception thrown is rethrown
// after every thread has finished. Threads that cannot be started leave their items to the rest.
void for_each_item(int items, int threads, const std::function<void(int item, int thread)> &work);
