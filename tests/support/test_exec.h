// A worker whose body is given by the test, for exercising the channels and the thread.
#pragma once

#include <atomic>
#include <functional>

#include "run/exec.h"

class TTestExec : public TExec {
public:
  TTestExec(TUpdaterWindow& window, std::function<void(TTestExec&)> body, std::atomic<bool>& ended)
      : TExec(window), body_(std::move(body)), ended_(ended) {}
  ~TTestExec() override { ended_ = true; }

  using TExec::WriteLogFile;

protected:
  void Execute() override { body_(*this); }

private:
  std::function<void(TTestExec&)> body_;
  std::atomic<bool>& ended_;
};
