#pragma once

// The main thread's run loop: timers and readable file descriptors, served one after another on
// the thread that runs it. It stands in for the host's main run loop: the X11 view hangs its
// redraw timer and its display connection on it, and the host adds its own timers.

#include <functional>
#include <vector>

namespace iplug::igraphics {

class IRunLoop {
 public:
  using Callback = std::function<void()>;

  // [main] The process's main run loop.
  static IRunLoop& Main();

  // [main] A timer firing every intervalSeconds; returns its id (never 0). A late timer fires
  // once and then keeps its period from that moment.
  int AddTimer(double intervalSeconds, Callback callback);
  // [main] A callback run whenever fd is readable; returns its id (never 0).
  int AddFileDescriptor(int fd, Callback callback);
  // [main] Removes a timer or descriptor (unknown ids are ignored); safe inside a callback.
  void Remove(int id);

  // [main] Waits at most maxWaitSeconds for the next timer or readable descriptor, then serves
  // everything that is due.
  void RunOnce(double maxWaitSeconds);
  // [main] Serves until keepRunning answers false (asked after every round).
  void Run(const std::function<bool()>& keepRunning);

  // Monotonic seconds.
  static double Now();

 private:
  struct Timer {
    int id;
    double interval;
    double next;
    Callback callback;
  };
  struct Watch {
    int id;
    int fd;
    Callback callback;
  };

  int mNextID = 1;
  std::vector<Timer> mTimers;
  std::vector<Watch> mWatches;
};

}  // namespace iplug::igraphics
