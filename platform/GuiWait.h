// Waiting on the GUI thread without freezing it.
#pragma once

#include <chrono>
#include <functional>

class CWorkerThread;

// Waits until `done` is true or the time-out runs out, meanwhile serving
// queued GUI calls and the toolkit's own events (page loads), but no user
// input. Returns the last value of `done`.
bool WaitServingGui(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// The same for the end of a worker thread.
bool WaitForThreadServingGui(CWorkerThread& thread, std::chrono::milliseconds timeout);
