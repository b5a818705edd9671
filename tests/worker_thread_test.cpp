/*
 * Tests the worker-thread contract against a headless host that the test thread pumps as its UI
 * loop. A TTestExec is created suspended and runs the given body once Start is called. Its
 * channels and Synchronize hand each call to the UI thread and block until that call finishes, and
 * exceptions travel back to the worker. After the body, OnTerminate runs on the UI thread. The
 * last test drives the main-thread queue directly, with a wake-up callback that stands in for a
 * window's loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/main_thread.h"
#include "support/headless_host.h"
#include "support/test_exec.h"

namespace {

void RunWorker(THeadlessHost& host, std::function<void(TTestExec&)> body,
               std::function<void(TThread*)> on_terminate = nullptr) {
  std::atomic<bool> ended{false};
  auto* exec = new TTestExec(host, std::move(body), ended);
  // The handler is set before Start, so it is in place whenever the run ends.
  exec->OnTerminate = std::move(on_terminate);
  exec->Start();
  ASSERT_TRUE(host.PumpUntil([&] { return ended.load(); }));
}

}  // namespace

TEST(WorkerThread, IsCreatedSuspendedAndStartedByItsCreator) {
  THeadlessHost host;
  std::atomic<bool> ran{false}, ended{false};
  auto* exec = new TTestExec(host, [&](TTestExec&) { ran = true; }, ended);
  // Leaves time for a thread that had started on its own to run the body, so a false flag shows
  // that it waited.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ran) << "a worker must not run before Start";
  exec->Start();
  ASSERT_TRUE(host.PumpUntil([&] { return ended.load(); }));
  EXPECT_TRUE(ran);
}

TEST(WorkerThread, ChannelsReachTheUiThreadAndTheWorkerWaitsForEachHalf) {
  THeadlessHost host;
  std::thread::id ui = std::this_thread::get_id();
  std::vector<std::thread::id> seen_on;
  host.OnMessageBox = [&](const std::u16string&) { seen_on.push_back(std::this_thread::get_id()); };
  std::vector<size_t> boxes_after_return;
  RunWorker(host, [&](TTestExec& exec) {
    exec.ChBottom(u"La mise à jour est en cours ...");
    exec.ChBottom(u"");
    exec.Shwmess(u"Attention");
    // Shwmess returned: the UI thread has already shown and closed the box.
    boxes_after_return.push_back(host.MessageBoxes.size());
    exec.Shwmess(u"encore");
    boxes_after_return.push_back(host.MessageBoxes.size());
  });
  EXPECT_EQ(host.StatusTexts, (std::vector<std::u16string>{u"La mise à jour est en cours ...", u""}));
  EXPECT_EQ(host.Status(), u"") << "an empty text clears the status line";
  EXPECT_EQ(host.MessageBoxes, (std::vector<std::u16string>{u"Attention", u"encore"}));
  // The counts 1 and 2 show that each Shwmess returned only after its box had been recorded.
  EXPECT_EQ(boxes_after_return, (std::vector<size_t>{1, 2}));
  // The handler ran on the thread that pumps the host, which is the test thread.
  EXPECT_EQ(seen_on, (std::vector<std::thread::id>{ui, ui}));
}

TEST(WorkerThread, SynchronizeReturnsOnlyAfterTheUiThreadFinishedTheCall) {
  THeadlessHost host;
  std::atomic<bool> in_call{false};
  std::vector<bool> seen_after;
  RunWorker(host, [&](TTestExec& exec) {
    for (int i = 0; i < 20; ++i) {
      exec.Synchronize([&] {
        in_call = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        in_call = false;
      });
      // in_call is true only inside the call. Had Synchronize returned early, one of the 20 reads
      // could see true.
      seen_after.push_back(in_call.load());
    }
  });
  EXPECT_EQ(seen_after, std::vector<bool>(20, false));
}

TEST(WorkerThread, AFailureOnTheUiThreadIsRaisedInTheWorker) {
  THeadlessHost host;
  bool caught = false;
  RunWorker(host, [&](TTestExec& exec) {
    try {
      // The exception is thrown on the UI thread and raised again by Synchronize in the worker.
      exec.Synchronize([] { throw std::runtime_error("refused"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
  });
  EXPECT_TRUE(caught);
}

TEST(WorkerThread, TerminateOnlySetsTheFlagThatTheBodyReads) {
  THeadlessHost host;
  std::atomic<TTestExec*> running{nullptr};
  std::atomic<bool> ended{false};
  bool saw_stop = false;
  auto* exec = new TTestExec(
      host,
      [&](TTestExec& self) {
        running = &self;
        // Terminate does not stop the thread; the body ends only by polling this flag.
        while (!self.Terminated())
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        saw_stop = true;
      },
      ended);
  exec->Start();
  ASSERT_TRUE(host.PumpUntil([&] { return running.load() != nullptr; }));
  running.load()->Terminate();
  ASSERT_TRUE(host.PumpUntil([&] { return ended.load(); }));
  EXPECT_TRUE(saw_stop);
}

TEST(WorkerThread, OnTerminateRunsOnTheUiThreadAfterTheBodyThenTheWorkerFreesItself) {
  THeadlessHost host;
  std::vector<std::string> order;
  std::thread::id handler_thread;
  RunWorker(
      host, [&](TTestExec&) { order.push_back("body"); },
      [&](TThread*) {
        order.push_back("handler");
        handler_thread = std::this_thread::get_id();
      });
  EXPECT_EQ(order, (std::vector<std::string>{"body", "handler"}));
  EXPECT_EQ(handler_thread, std::this_thread::get_id());
}

TEST(WorkerThread, AFailureLeavingTheBodyStillEndsTheThreadCleanly) {
  THeadlessHost host;
  bool handler_ran = false;
  RunWorker(
      host, [](TTestExec&) { throw std::runtime_error("unexpected"); },
      [&](TThread*) { handler_ran = true; });
  EXPECT_TRUE(handler_ran);
}

// A window's loop runs the queue only when it is woken. Calls that come while the UI
// thread waits awake for more send no wake-up, and a stream of calls longer than the UI
// thread may stay away from its loop must leave a wake-up behind: a lost one would leave
// the worker waiting for ever. The calls must also run in the order they were made.
TEST(WorkerThread, AStreamOfCallsReachesALoopThatRunsOnlyWhenWoken) {
  std::mutex mutex;
  std::condition_variable woken;
  bool wake_pending = false;
  TMainThreadQueue& queue = MainThreadQueue();
  // The bound callback plays the part of the window's wake-up. It sets a flag under the mutex and
  // notifies the waiting test thread.
  queue.Bind([&] {
    std::lock_guard lock(mutex);
    wake_pending = true;
    woken.notify_one();
  });
  constexpr int kCalls = 50000;
  std::vector<int> seen;
  std::atomic<bool> worker_done{false};
  std::atomic<bool> off_ui_thread{false};
  const std::thread::id ui = std::this_thread::get_id();
  std::thread worker([&] {
    for (int i = 0; i < kCalls; ++i) {
      queue.Call([&, i] {
        // Once any call runs off the test thread, this stays true.
        off_ui_thread = off_ui_thread || std::this_thread::get_id() != ui;
        seen.push_back(i);
      });
      if (i % 5000 == 4999)  // now and then let the UI thread fall asleep in between
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // worker_done is set under the mutex so the notification cannot slip in between the predicate
    // check and the wait.
    std::lock_guard lock(mutex);
    worker_done = true;
    woken.notify_one();
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool timed_out = false;
  for (;;) {
    std::unique_lock lock(mutex);
    // wait_until with a predicate returns false only if the deadline passed while neither flag was
    // set.
    timed_out = !woken.wait_until(lock, deadline, [&] { return wake_pending || worker_done; });
    if (timed_out || worker_done)
      break;
    // The flag is cleared before the queue runs, so a wake-up that arrives during RunPosted is
    // kept for the next round.
    wake_pending = false;
    lock.unlock();
    queue.RunPosted();
  }
  // Free the worker before failing, or its thread would outlive the test.
  while (timed_out && !worker_done)
    queue.RunPosted();
  worker.join();
  // Unbinds the callback, which refers to this test's locals, before they go away.
  queue.Bind(nullptr);
  ASSERT_FALSE(timed_out) << "a call was left waiting without a wake-up";
  std::vector<int> in_order(kCalls);
  // The expected sequence is 0, 1, …, 49999, in the order of the calls.
  std::iota(in_order.begin(), in_order.end(), 0);
  EXPECT_EQ(seen, in_order);
  EXPECT_FALSE(off_ui_thread);
}
