#include "platform/thread.h"

#include <thread>

#include "platform/main_thread.h"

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

void TThread::Synchronize(const std::function<void()>& method) { MainThreadQueue().Call(method); }
