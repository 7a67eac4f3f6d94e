#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// An immutable-size text held in pooled storage: the names of Library objects and the addresses
// of links, of which a large Library holds hundreds of thousands. Texts up to 256 bytes take a
// slot of the next multiple of 16 bytes from a pool of that slot size (see object_pool.h), so
// building a Library neither calls the heap for each of them nor touches fresh memory a small
// page at a time; longer texts come from the heap. The text is not NUL-terminated.
class CQV_PooledText {
 public:
  CQV_PooledText() = default;
  explicit CQV_PooledText(std::string_view text) { Assign(text); }
  CQV_PooledText(const CQV_PooledText& other) { Assign(other.View()); }
  CQV_PooledText(CQV_PooledText&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  CQV_PooledText& operator=(const CQV_PooledText& other) {
    if (this != &other) Assign(other.View());
    return *this;
  }
  CQV_PooledText& operator=(CQV_PooledText&& other) noexcept;
  CQV_PooledText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  ~CQV_PooledText() { Release(); }

  std::string_view View() const { return {data_, size_}; }
  operator std::string_view() const { return View(); }
  std::string Str() const { return std::string(View()); }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The number of bytes a text of `size` bytes takes: its slot, or its own size beyond the
  // largest slot.
  static std::size_t StorageSize(std::size_t size);
  // The bytes of all pooled texts now alive, for tests.
  static std::size_t PooledBytes();

 private:
  // Replaces the text; the new text may be a part of the old one. Throws std::bad_alloc.
  void Assign(std::string_view text);
  void Release() noexcept;

  char* data_ = nullptr;
  std::size_t size_ = 0;
};
