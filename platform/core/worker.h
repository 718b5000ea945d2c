#pragma once
// One job at a time on a thread of its own. The window and the frame
// benchmark step the game here while the main thread, which owns the GL
// context, draws the frame before: on a phone's few cores, and with a
// software rasteriser, the two then share the cores instead of taking
// turns.

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace plat {

class Worker {
 public:
  Worker();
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
  void Loop();

  mutable std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::function<void()> job_;
  std::exception_ptr error_;
  bool busy_ = false, quit_ = false, started_ = false;
  pthread_t thread_{};
};

}  // namespace plat
