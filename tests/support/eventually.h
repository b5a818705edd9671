// Waiting in tests for what another process does.
#pragma once

#include <functional>

// Polls `condition` until it holds or `timeout_ms` has passed; returns whether it held.
bool Eventually(const std::function<bool()>& condition, int timeout_ms = 60000);
