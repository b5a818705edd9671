// Calls handed to the UI thread. Workers post; the UI thread's loop runs them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TMainThreadQueue {
public:
  // Makes the calling thread the UI thread; `wake_up` (any thread) tells its loop that
  // calls are waiting: a posted window message, an FLTK awake, or nothing for a host
  // that waits on the queue itself.
  void Bind(std::function<void()> wake_up);
  bool IsMainThread() const;

  void Post(std::function<void()> call);

  // The UI thread: runs every call posted so far. Returns how many ran.
  int RunPosted();
  // The UI thread of a headless host: waits up to `timeout_ms` for a call, then runs
  // what is posted. Returns how many ran.
  int WaitAndRunPosted(int timeout_ms);

private:
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> calls_;
  std::function<void()> wake_up_;
  std::thread::id main_thread_;
};

// The program's one UI thread queue.
TMainThreadQueue& MainThreadQueue();
