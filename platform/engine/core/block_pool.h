#pragma once
// Block pools for the engine's many small, long-lived things (scene objects,
// transforms, components): fixed-size blocks cut from slabs and reused newest
// first, so things made one after the other sit next to each other in memory
// (a scene's transforms, or its components of one size, are walked as
// consecutive memory instead of blocks scattered among a loader's
// temporaries). Slabs are kept for the run. Sanitizer builds use the global
// heap for every block, so the sanitizer checks each one.

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace engine::pool {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif

inline constexpr size_t kAlign = alignof(std::max_align_t);

class BlockPool {
 public:
  explicit BlockPool(size_t size) : size_((size + kAlign - 1) / kAlign * kAlign) {}

  void* Take() {
    if (free_) {
      void* p = free_;
      free_ = *static_cast<void**>(p);
      return p;
    }
    if (next_ == end_) {
      const size_t bytes = size_ * kBlocksPerSlab;
      slabs_.push_back(std::unique_ptr<std::byte[]>(new std::byte[bytes]));
      next_ = slabs_.back().get();
      end_ = next_ + bytes;
    }
    void* p = next_;
    next_ += size_;
    return p;
  }
  void Give(void* p) {
    *static_cast<void**>(p) = free_;
    free_ = p;
  }

 private:
  static constexpr size_t kBlocksPerSlab = 256;
  size_t size_;
  std::vector<std::unique_ptr<std::byte[]>> slabs_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  void* free_ = nullptr;
};

// One pool per type, for blocks of exactly sizeof(T); other sizes (derived
// types) go to the global heap. Never destroyed: things may outlive every
// static (an engine kept in one).
template <class T>
BlockPool& PoolFor() {
  static_assert(alignof(T) <= kAlign);
  static BlockPool* pool = new BlockPool(sizeof(T));
  return *pool;
}

template <class T>
void* TakeBlock(size_t size) {
  return kPooled && size == sizeof(T) ? PoolFor<T>().Take() : ::operator new(size);
}

template <class T>
void GiveBlock(void* p, size_t size) {
  if (kPooled && size == sizeof(T))
    PoolFor<T>().Give(p);
  else
    ::operator delete(p, size);
}

// Pools by size, in steps of kAlign up to kMaxSized bytes (larger blocks go
// to the global heap): things of one type share the pool of their size.
inline constexpr size_t kMaxSized = 1024;

inline BlockPool& PoolOfSize(size_t size) {
  static BlockPool* pools[kMaxSized / kAlign] = {};
  const size_t index = (size + kAlign - 1) / kAlign - 1;
  if (!pools[index]) pools[index] = new BlockPool((index + 1) * kAlign);
  return *pools[index];
}

inline void* TakeSized(size_t size) {
  return kPooled && size != 0 && size <= kMaxSized ? PoolOfSize(size).Take() : ::operator new(size);
}

inline void GiveSized(void* p, size_t size) {
  if (kPooled && size != 0 && size <= kMaxSized)
    PoolOfSize(size).Give(p);
  else
    ::operator delete(p, size);
}

}  // namespace engine::pool
