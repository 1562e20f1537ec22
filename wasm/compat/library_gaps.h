// What the C++ library of Debian's Emscripten lacks of C++20 and the engine
// uses: std::atomic_ref, std::stop_token and std::jthread. Included before
// every source of the WebAssembly build; each part stands aside once the
// library has its own.
#pragma once

#include <thread>
#include <type_traits>
#include <utility>
#include <version>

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

}  // namespace std
