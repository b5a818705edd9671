#include "platform/main_thread.h"

#include <chrono>

void TMainThreadQueue::Bind(std::function<void()> wake_up) {
  std::lock_guard lock(mutex_);
  wake_up_ = std::move(wake_up);
  main_thread_ = std::this_thread::get_id();
}

bool TMainThreadQueue::IsMainThread() const {
  std::lock_guard lock(mutex_);
  return main_thread_ == std::this_thread::get_id();
}

void TMainThreadQueue::Post(std::function<void()> call) {
  std::function<void()> wake_up;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    wake_up = wake_up_;
  }
  posted_.notify_all();
  if (wake_up)
    wake_up();
}

int TMainThreadQueue::RunPosted() {
  std::deque<std::function<void()>> ready;
  {
    std::lock_guard lock(mutex_);
    ready.swap(calls_);
  }
  for (auto& call : ready)
    call();
  return static_cast<int>(ready.size());
}

int TMainThreadQueue::WaitAndRunPosted(int timeout_ms) {
  {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return !calls_.empty(); });
  }
  return RunPosted();
}

TMainThreadQueue& MainThreadQueue() {
  static TMainThreadQueue queue;
  return queue;
}
