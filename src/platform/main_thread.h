// Calls handed to the UI thread and waited for. Workers call; the UI thread's loop runs
// the calls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TMainThreadQueue {
public:
  // Makes the calling thread the UI thread; `wake_up` (any thread) tells its loop that
  // calls are waiting: a posted window message, an FLTK awake, or nothing for a host
  // that waits on the queue itself.
  void Bind(std::function<void()> wake_up);
  bool IsMainThread() const { return main_thread_.load() == std::this_thread::get_id(); }

  // Runs `call` on the UI thread (at once when called there) and returns when it has
  // finished; a failure it raises is raised again here.
  void Call(const std::function<void()>& call);

  // The UI thread: runs every call waiting, and those that come while it waits awake a
  // little for more (a worker reports step by step, microseconds apart), for at most a
  // few milliseconds in all so that the window keeps painting. Returns how many ran.
  int RunPosted();
  // The UI thread of a headless host: waits up to `timeout_ms` for a call, then runs
  // what is waiting. Returns how many ran.
  int WaitAndRunPosted(int timeout_ms);

private:
  struct TPending;
  int RunWaiting();
  void WakeUp();

  // Calls waiting, newest first: each caller pushes its own and waits, so the UI thread
  // takes them all at once and no lock is taken on the way.
  std::atomic<TPending*> waiting_{nullptr};
  std::atomic<bool> lingering_{false};  // the UI thread waits awake: a call needs no wake-up

  std::mutex mutex_;  // guards wake_up_, and orders a wake-up against a headless wait
  std::condition_variable posted_;
  std::function<void()> wake_up_;
  std::atomic<std::thread::id> main_thread_;

  // Where a caller sleeps when its call takes longer than it waits awake.
  std::mutex finished_mutex_;
  std::condition_variable finished_;
  std::atomic<int> sleepers_{0};
};

// The program's one UI thread queue.
TMainThreadQueue& MainThreadQueue();
