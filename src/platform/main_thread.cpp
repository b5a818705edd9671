#include "platform/main_thread.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "platform/awake_wait.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a caller waits awake for its call to finish before it sleeps.
constexpr std::chrono::microseconds kCallerAwake{50};
// How long the UI thread waits awake for the next call, and for how long in all before
// it goes back to its loop.
constexpr std::chrono::microseconds kLinger{100};
constexpr std::chrono::milliseconds kLingerBudget{5};

}  // namespace

// Lives on the caller's stack: once `Done` is set, the UI thread touches it no more.
struct TMainThreadQueue::TPending {
  const std::function<void()>& Call;
  TPending* Next = nullptr;
  std::exception_ptr Failure{};
  std::atomic<bool> Done{false};
};

void TMainThreadQueue::Bind(std::function<void()> wake_up) {
  std::lock_guard lock(mutex_);
  wake_up_ = std::move(wake_up);
  main_thread_ = std::this_thread::get_id();
}

void TMainThreadQueue::WakeUp() {
  std::function<void()> wake_up;
  {
    std::lock_guard lock(mutex_);
    wake_up = wake_up_;
  }
  posted_.notify_all();
  if (wake_up)
    wake_up();
}

void TMainThreadQueue::Call(const std::function<void()>& call) {
  if (IsMainThread()) {
    call();
    return;
  }
  TPending pending{call};
  pending.Next = waiting_.load();
  while (!waiting_.compare_exchange_weak(pending.Next, &pending)) {
  }
  // Pushed before this look: a UI thread that stops lingering after it still sees the call.
  if (!lingering_)
    WakeUp();
  // Most calls are done within microseconds: waiting that long awake spares being woken.
  if (!WaitAwake([&] { return pending.Done.load(); }, Clock::now() + kCallerAwake)) {
    std::unique_lock lock(finished_mutex_);
    ++sleepers_;
    finished_.wait(lock, [&] { return pending.Done.load(); });
    --sleepers_;
  }
  if (pending.Failure)
    std::rethrow_exception(pending.Failure);
}

int TMainThreadQueue::RunWaiting() {
  // Oldest first.
  TPending* newest_first = waiting_.exchange(nullptr);
  TPending* oldest_first = nullptr;
  while (newest_first) {
    TPending* next = newest_first->Next;
    newest_first->Next = oldest_first;
    oldest_first = newest_first;
    newest_first = next;
  }
  int ran = 0;
  while (TPending* pending = oldest_first) {
    oldest_first = pending->Next;
    try {
      pending->Call();
    } catch (...) {
      pending->Failure = std::current_exception();
    }
    pending->Done = true;
    // A caller counts itself before it looks at Done and sleeps, so one that did not see
    // Done is counted here; the lock makes sure it is asleep before it is notified.
    if (sleepers_ > 0) {
      { std::lock_guard lock(finished_mutex_); }
      finished_.notify_all();
    }
    ++ran;
  }
  return ran;
}

int TMainThreadQueue::RunPosted() {
  const auto budget_end = Clock::now() + kLingerBudget;
  int ran = 0;
  for (;;) {
    ran += RunWaiting();
    lingering_ = true;
    WaitAwake([this] { return waiting_.load() != nullptr; }, std::min(Clock::now() + kLinger, budget_end));
    lingering_ = false;
    // A call pushed while it lingered sent no wake-up; one pushed after this look sends
    // its own.
    if (!waiting_.load())
      return ran;
    if (Clock::now() >= budget_end) {
      WakeUp();
      return ran;
    }
  }
}

int TMainThreadQueue::WaitAndRunPosted(int timeout_ms) {
  {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return waiting_.load() != nullptr; });
  }
  return RunPosted();
}

TMainThreadQueue& MainThreadQueue() {
  // Never destroyed: a self-freeing worker may still be leaving its last call (unlocking,
  // counting itself awake) while the program's exit runs the static destructors.
  static TMainThreadQueue* const queue = new TMainThreadQueue;
  return *queue;
}
