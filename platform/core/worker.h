#pragma once
// One job at a time on a thread of its own. The window and the frame
// benchmark step the game here while the main thread, which owns the GL
// context, draws the frame before: on a phone's few cores, and with a
// software rasteriser, the two then share the cores instead of taking
// turns.

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>

namespace plat {

// How a worker's thread is started and joined, for an app whose libraries
// keep per-thread state they free only for threads they started themselves
// (SDL's error text, which reading a file on the worker sets). Without one a
// worker starts a plain thread.
struct ThreadStarter {
  // Starts run(arg) on a thread with `stackBytes` of stack: its handle, or
  // null when no thread could be made.
  void* (*start)(void (*run)(void*), void* arg, size_t stackBytes);
  // Waits for the thread to end; the handle is gone after.
  void (*join)(void* handle);
};

class Worker {
 public:
  explicit Worker(const ThreadStarter* starter = nullptr);
  ~Worker();  // waits for the job in hand, then ends the thread
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Runs `job` on the worker's thread. A job already in hand is waited for
  // first; a job that throws has its exception rethrown by that Wait. Without
  // a thread (the system gave none), the job runs here and now.
  void Start(std::function<void()> job);
  // Until the job in hand (if any) is done; rethrows what it threw.
  void Wait();
  bool busy() const;

 private:
  static void* Main(void* self);
  static void Run(void* self);
  void Loop();

  mutable std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::function<void()> job_;
  std::exception_ptr error_;
  bool busy_ = false, quit_ = false, started_ = false;
  pthread_t thread_{};
  const ThreadStarter* starter_ = nullptr;
  void* handle_ = nullptr;  // the starter's thread
};

}  // namespace plat
