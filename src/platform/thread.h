// A worker thread class with the semantics the run relies on: always created suspended
// (a thread started in the constructor would run before the derived object exists) and
// started by its creator, Terminate/Terminated, Synchronize, an OnTerminate handler run
// on the UI thread, and freeing itself on termination.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

class TThread {
public:
  TThread() = default;
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Runs Execute on a new thread; once only.
  void Start();
  // Only sets the terminated flag; the body decides when to look at it.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Waits for the body and the completion handler (not for a self-freeing thread).
  void WaitFor();

  // The object deletes itself once the body has ended and OnTerminate has returned.
  bool FreeOnTerminate = false;
  // Runs on the UI thread, through Synchronize, after the body has ended.
  std::function<void(TThread*)> OnTerminate;

  // Runs `method` on the UI thread and returns when it has finished there; a failure
  // raised by the method is raised again here.
  void Synchronize(const std::function<void()>& method);

protected:
  virtual void Execute() = 0;

private:
  void Run();

  std::atomic<bool> terminated_{false};
  std::atomic<bool> launched_{false};
  std::thread thread_;
  bool started_ = false;
};
