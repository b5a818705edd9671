#include "platform/thread.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/main_thread.h"

namespace {

// How long Synchronize waits awake for the UI thread before it sleeps.
constexpr std::chrono::microseconds kAwakeWait{50};

}  // namespace

TThread::TThread(bool CreateSuspended) {
  if (!CreateSuspended)
    Start();
}

TThread::~TThread() {
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
}

void TThread::Start() {
  if (started_)
    return;
  started_ = true;
  thread_ = std::thread([this] { Run(); });
  // The body may free the object: it must not run before `thread_` is assigned.
  launched_ = true;
}

void TThread::WaitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
}

void TThread::Run() {
  // A short spin, not atomic wait: GCC 12's libstdc++ loses wake-ups of atomic wait
  // where it has no futex (mingw-w64), which left workers hanging under Wine.
  while (!launched_.load())
    std::this_thread::yield();
  // No failure may leave the thread's entry: the body's own handler reports run
  // failures, and anything else is dropped here rather than ending the program.
  try {
    Execute();
  } catch (...) {
  }
  try {
    if (OnTerminate)
      Synchronize([this] { OnTerminate(this); });
  } catch (...) {
  }
  if (FreeOnTerminate) {
    thread_.detach();
    delete this;
  }
}

void TThread::Synchronize(const std::function<void()>& method) {
  TMainThreadQueue& queue = MainThreadQueue();
  if (queue.IsMainThread()) {
    method();
    return;
  }
  // Shared with the posted call, which signals after letting go of the lock so that the
  // woken worker does not block on it again; the worker may then return, and this frame
  // end, before the call is done with the state.
  struct TCompletion {
    std::mutex Mutex;
    std::condition_variable Finished;
    std::atomic<bool> Done{false};
    std::exception_ptr Failure;
  };
  auto completion = std::make_shared<TCompletion>();
  queue.Post([completion, &method] {
    try {
      method();
    } catch (...) {
      completion->Failure = std::current_exception();
    }
    {
      std::lock_guard lock(completion->Mutex);
      completion->Done = true;
    }
    completion->Finished.notify_one();
  });
  // Most hand-overs are done within microseconds. Waiting that long awake spares waking
  // the worker up again, which costs more than the call itself where a processor must
  // be roused for it (virtual machines); past the bound, the worker sleeps.
  const auto awake_until = std::chrono::steady_clock::now() + kAwakeWait;
  while (!completion->Done && std::chrono::steady_clock::now() < awake_until)
    std::this_thread::yield();
  if (!completion->Done) {
    std::unique_lock lock(completion->Mutex);
    completion->Finished.wait(lock, [&] { return completion->Done.load(); });
  }
  if (completion->Failure)
    std::rethrow_exception(completion->Failure);
}
