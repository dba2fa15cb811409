/*
 * Serves timers and file descriptors from one thread. AddTimer and AddFileDescriptor draw ids from
 * one shared counter, so Remove can search both lists with the same id. RunOnce sleeps in poll
 * until the nearest timer is due, a descriptor is ready or the caller's limit has passed, then
 * runs descriptor callbacks before timer callbacks.
 */
#include "IRunLoop.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace iplug::igraphics {

IRunLoop& IRunLoop::Main() {
  static IRunLoop loop;
  return loop;
}

double IRunLoop::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int IRunLoop::AddTimer(double intervalSeconds, Callback callback) {
  const double interval = std::max(intervalSeconds, 0.001);
  const int id = mNextID++;
  mTimers.push_back({id, interval, Now() + interval, std::move(callback)});
  return id;
}

int IRunLoop::AddFileDescriptor(int fd, Callback callback) {
  const int id = mNextID++;
  mWatches.push_back({id, fd, std::move(callback)});
  return id;
}

void IRunLoop::Remove(int id) {
  std::erase_if(mTimers, [id](const Timer& t) { return t.id == id; });
  std::erase_if(mWatches, [id](const Watch& w) { return w.id == id; });
}

void IRunLoop::RunOnce(double maxWaitSeconds) {
  double wait = std::max(0.0, maxWaitSeconds);
  const double now = Now();
  for (const Timer& t : mTimers) wait = std::min(wait, std::max(0.0, t.next - now));

  std::vector<pollfd> fds;
  std::vector<int> ids;
  for (const Watch& w : mWatches) {
    fds.push_back({w.fd, POLLIN, 0});
    ids.push_back(w.id);
  }
  // Rounds up to whole milliseconds: 0.4 ms becomes 1, since a timeout of 0 would make the loop
  // spin until the timer is due.
  const int timeoutMs = static_cast<int>(std::ceil(std::min(wait, 3600.0) * 1000.0));
  const int ready = ::poll(fds.data(), fds.size(), timeoutMs);

  // Callbacks may add or remove entries: each is looked up by id before it runs.
  if (ready > 0) {
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const auto it = std::find_if(mWatches.begin(), mWatches.end(), [&](const Watch& w) { return w.id == ids[i]; });
      if (it == mWatches.end()) continue;
      // Runs a copy, because the callback may remove its own entry or grow the list, which would
      // destroy or move the function while it runs.
      Callback cb = it->callback;
      cb();
    }
  }

  std::vector<int> due;
  const double after = Now();
  for (const Timer& t : mTimers) {
    if (t.next <= after) due.push_back(t.id);
  }
  for (const int id : due) {
    const auto it = std::find_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.id == id; });
    if (it == mTimers.end()) continue;
    it->next += it->interval;
    // A timer due at 1.00 with a 0.03 interval, served at 1.01, is next due at 1.03; served at
    // 1.20, it skips the missed ticks and is due at 1.23.
    if (it->next <= after) it->next = after + it->interval;
    Callback cb = it->callback;
    cb();
  }
}

void IRunLoop::Run(const std::function<bool()>& keepRunning) {
  while (keepRunning()) RunOnce(0.1);
}

}  // namespace iplug::igraphics
