#pragma once
// GDI objects and device contexts that their holder gives back: a brush, pen, font or bitmap
// deleted, a memory DC deleted, an object selected into a DC until the holder goes. So that no
// path leaks one, and none is deleted while still selected.

#include <windows.h>

#include <utility>

namespace fennow::win {

// A brush, pen, font or bitmap the holder deletes; none (nullptr) deletes nothing.
template <typename Object>
class ScopedGdi {
 public:
  ScopedGdi() = default;
  explicit ScopedGdi(Object object) : object_(object) {}
  ScopedGdi(ScopedGdi&& other) noexcept : object_(other.release()) {}
  ScopedGdi& operator=(ScopedGdi&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ScopedGdi(const ScopedGdi&) = delete;
  ScopedGdi& operator=(const ScopedGdi&) = delete;
  ~ScopedGdi() { reset(); }

  Object get() const { return object_; }
  // Deletes the one held and holds object instead.
  void reset(Object object = nullptr) {
    if (object_ != nullptr) ::DeleteObject(object_);
    object_ = object;
  }
  Object release() { return std::exchange(object_, nullptr); }

 private:
  Object object_ = nullptr;
};

using ScopedBrush = ScopedGdi<HBRUSH>;
using ScopedPen = ScopedGdi<HPEN>;
using ScopedFont = ScopedGdi<HFONT>;
using ScopedBitmap = ScopedGdi<HBITMAP>;

// A memory DC compatible with another (or with the screen, for nullptr), deleted with the holder.
class ScopedMemoryDc {
 public:
  explicit ScopedMemoryDc(HDC compatibleWith) : dc_(::CreateCompatibleDC(compatibleWith)) {}
  ScopedMemoryDc(const ScopedMemoryDc&) = delete;
  ScopedMemoryDc& operator=(const ScopedMemoryDc&) = delete;
  ~ScopedMemoryDc() {
    if (dc_ != nullptr) ::DeleteDC(dc_);
  }
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// An object selected into a DC while the holder lives; the one it replaced is selected back.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), former_(::SelectObject(dc, object)) {}
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;
  ~ScopedSelect() { ::SelectObject(dc_, former_); }

 private:
  HDC dc_;
  HGDIOBJ former_;
};

}  // namespace fennow::win
