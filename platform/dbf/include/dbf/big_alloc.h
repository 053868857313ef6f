// An allocator for the large scratch buffers of index builds (keys, sort
// references, pages): megabytes written once, soon freed. Each 4 KB page of
// fresh memory costs a page fault on first touch, which for such buffers
// costs more than the work done in them; blocks of 2 MB and more ask the
// system for huge pages instead (where it grants them on request), so they
// fault 2 MB at a time, and once freed are kept for the next build (up to a
// limit), whose pages then cost nothing. Smaller blocks come from the
// ordinary heap. Growing such a vector leaves the new elements unset.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace dbf {

namespace detail {
inline constexpr size_t kHugePage = size_t(2) << 20;
void* allocateBig(size_t bytes);  // bytes >= kHugePage
void releaseBig(void* p, size_t bytes);  // as allocated
}  // namespace detail

template <class T>
struct BigAllocator {
  using value_type = T;
  BigAllocator() = default;
  template <class U>
  BigAllocator(const BigAllocator<U>&) {}
  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < detail::kHugePage) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(detail::allocateBig(bytes));
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) < detail::kHugePage)
      ::operator delete(p);
    else
      detail::releaseBig(p, n * sizeof(T));
  }
  // An element made without a value (a vector's resize) is left as it is:
  // these buffers are written right after they grow. Only for trivial types.
  template <class U>
  void construct(U* p) noexcept {
    static_assert(std::is_trivially_default_constructible_v<U>);
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
  }
  template <class U>
  bool operator==(const BigAllocator<U>&) const {
    return true;
  }
};

}  // namespace dbf
