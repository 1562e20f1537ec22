// What the C++ library of Debian's Emscripten lacks of C++20 and the engine
// uses: std::atomic_ref, std::stop_token and std::jthread. Included before
// every source of the WebAssembly build; each part stands aside once the
// library has its own.
#pragma once

#include <thread>
#include <type_traits>
#include <utility>
#include <version>

#if defined(__EMSCRIPTEN_PTHREADS__)
#include <atomic>
#include <memory>
#endif

namespace std {

#ifndef __cpp_lib_atomic_ref
// Atomic access to an object that is not itself atomic, through the
// compiler's atomic built-ins, which take the same memory orders.
template <class T>
class atomic_ref {
  static_assert(is_trivially_copyable_v<T>);

 public:
  explicit atomic_ref(T& object) : object_(&object) {}
  T load(memory_order order = memory_order_seq_cst) const { return __atomic_load_n(object_, int(order)); }
  void store(T value, memory_order order = memory_order_seq_cst) const {
    __atomic_store_n(object_, value, int(order));
  }
  T exchange(T value, memory_order order = memory_order_seq_cst) const {
    return __atomic_exchange_n(object_, value, int(order));
  }

 private:
  T* object_;
};
#endif

#ifndef __cpp_lib_jthread
#if defined(__EMSCRIPTEN_PTHREADS__)
// With threads (Web Workers over shared memory): a thread that is asked to
// stop through a flag it shares with its owner, and joined when its owner
// goes, as the standard's jthread. Only what the engine uses of it.
class stop_token {
 public:
  stop_token() noexcept = default;
  explicit stop_token(shared_ptr<atomic<bool>> asked) noexcept : asked_(std::move(asked)) {}
  bool stop_requested() const noexcept { return asked_ && asked_->load(memory_order_acquire); }

 private:
  shared_ptr<atomic<bool>> asked_;
};

class jthread {
 public:
  jthread() noexcept = default;
  template <class F>
  explicit jthread(F&& f) : asked_(make_shared<atomic<bool>>(false)) {
    if constexpr (is_invocable_v<F, stop_token>) thread_ = thread(std::forward<F>(f), stop_token(asked_));
    else thread_ = thread(std::forward<F>(f));
  }
  jthread(jthread&&) noexcept = default;
  jthread& operator=(jthread&& other) noexcept {
    if (this != &other) {
      stop_and_join();
      thread_ = std::move(other.thread_);
      asked_ = std::move(other.asked_);
    }
    return *this;
  }
  ~jthread() { stop_and_join(); }

  bool joinable() const noexcept { return thread_.joinable(); }
  void join() { thread_.join(); }
  bool request_stop() noexcept {
    if (!asked_) return false;
    return !asked_->exchange(true, memory_order_acq_rel);
  }

 private:
  void stop_and_join() {
    if (!thread_.joinable()) return;
    request_stop();
    thread_.join();
  }

  thread thread_;
  shared_ptr<atomic<bool>> asked_;
};
#else
// A module without threads runs a "thread" to its end where it is started,
// so no stop can ever be asked of it while it runs.
class stop_token {
 public:
  bool stop_requested() const noexcept { return false; }
};

class jthread {
 public:
  jthread() noexcept = default;
  template <class F>
  explicit jthread(F&& f) {
    if constexpr (is_invocable_v<F, stop_token>) std::forward<F>(f)(stop_token{});
    else std::forward<F>(f)();
  }
  bool joinable() const noexcept { return false; }
  void join() {}
  bool request_stop() noexcept { return false; }
};
#endif
#endif

}  // namespace std
