/*
 * Hands one job at a time to a long-lived thread through a single slot guarded by one mutex. Start
 * fills the slot and sets busy_, Loop empties it and runs the job unlocked, and Wait blocks until
 * busy_ clears, then takes whatever exception the job left.
 */
#include "platform/core/worker.h"

#include <utility>

namespace plat {

namespace {
// The game step's own deep walks (a long chain of objects, a ragdoll's
// hierarchy) want the stack a main thread has; a phone's default for other
// threads is much smaller.
constexpr size_t kStackBytes = 8u << 20;
}  // namespace

Worker::Worker(const ThreadStarter* starter) : starter_(starter) {
  if (starter_) {
    handle_ = starter_->start(&Worker::Run, this, kStackBytes);
    started_ = handle_ != nullptr;
    return;
  }
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;
  pthread_attr_setstacksize(&attr, kStackBytes);
  started_ = pthread_create(&thread_, &attr, &Worker::Main, this) == 0;
  pthread_attr_destroy(&attr);
}

Worker::~Worker() {
  if (!started_) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
    // Set under the lock, so Loop cannot miss it between testing its condition and going to sleep.
    quit_ = true;
  }
  wake_.notify_one();
  if (starter_) {
    starter_->join(handle_);
  } else {
    pthread_join(thread_, nullptr);
  }
}

void* Worker::Main(void* self) {
  static_cast<Worker*>(self)->Loop();
  return nullptr;
}

void Worker::Run(void* self) { static_cast<Worker*>(self)->Loop(); }

void Worker::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || busy_; });
    if (!busy_) return;  // quit with nothing in hand
    std::function<void()> job = std::move(job_);
    lock.unlock();
    std::exception_ptr error;
    try {
      job();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    // Stored before busy_ clears, so a waiter that sees the job finished also sees its exception.
    error_ = error;
    busy_ = false;
    done_.notify_all();
  }
}

void Worker::Start(std::function<void()> job) {
  // May rethrow the previous job's exception, and then the new job is not run.
  Wait();
  if (!started_) {
    job();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = std::move(job);
    busy_ = true;
  }
  wake_.notify_one();
}

void Worker::Wait() {
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
    // The swap empties error_, so each failure is rethrown once.
    std::swap(error, error_);
  }
  if (error) std::rethrow_exception(error);
}

bool Worker::busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busy_;
}

}  // namespace plat
