#include "platform/thread.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/main_thread.h"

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
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::exception_ptr failure;
  queue.Post([&] {
    try {
      method();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(mutex);
    done = true;
    finished.notify_all();
  });
  std::unique_lock lock(mutex);
  finished.wait(lock, [&] { return done; });
  lock.unlock();
  if (failure)
    std::rethrow_exception(failure);
}
