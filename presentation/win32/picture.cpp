/*
 * Turns PNG bytes into 32-bit pixels through WIC, and such pixels into a 24-bit GDI bitmap.
 * LoadPngResource finds the bytes of a resource and passes them to DecodePng; a caller hands the
 * resulting picture to MakeBitmap. Failed loading or decoding comes out as an empty picture, which
 * MakeBitmap answers with null, so a caller can check once at the end.
 */
#include "presentation/win32/picture.h"

#include <wincodec.h>

namespace fennow::win {
namespace {

// An interface pointer released on scope exit.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T* operator->() const { return p_; }
  // Hands out the raw slot for a call to fill. It releases nothing first, so it may be used only
  // while the pointer is still null.
  T** operator&() { return &p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// COM for the calling thread while it lives, unless the thread has it already.
class ComScope {
 public:
  ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    // S_FALSE, for a thread already in this apartment, counts as success and needs its own
    // CoUninitialize; a failure such as RPC_E_CHANGED_MODE must not be balanced.
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result_;
};

}  // namespace

Picture DecodePng(const void* data, std::size_t size) {
  // Declared first and so destroyed last: the interfaces below are released while COM is still up.
  const ComScope com;
  Com<IWICImagingFactory> factory;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  Com<IWICFormatConverter> converter;
  UINT width = 0;
  UINT height = 0;
  // The first failure ends the chain, so no step uses a pointer that was not filled. The stream
  // reads data in place, which must therefore stay valid until the pixels are copied.
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory))) ||
      FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)),
                                          static_cast<DWORD>(size))) ||
      FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR,
                                   WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&width, &height))) {
    return {};
  }
  Picture picture{static_cast<int>(width), static_cast<int>(height), {}};
  picture.pixels.resize(static_cast<std::size_t>(width) * height);
  if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(picture.pixels.size() * 4),
                                   reinterpret_cast<BYTE*>(picture.pixels.data())))) {
    return {};
  }
  for (std::uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFF;  // BGRX in memory: 0x00RRGGBB
  return picture;
}

Picture LoadPngResource(HINSTANCE module, int id) {
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
  if (found == nullptr) return {};
  const void* data = ::LockResource(::LoadResource(module, found));
  if (data == nullptr) return {};
  return DecodePng(data, ::SizeofResource(module, found));
}

HBITMAP MakeBitmap(const Picture& picture) {
  if (picture.pixels.empty()) return nullptr;
  BITMAPINFO info{};
  // The negative height makes the rows run top-down, so that row 0 of the bits is row 0 of the
  // picture.
  info.bmiHeader = {
      sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  // DIB rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes, rounded up to 16.
  const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t{3};
  auto* rows = static_cast<BYTE*>(bits);
  for (int y = 0; y < picture.height; ++y) {
    BYTE* out = rows + stride * static_cast<std::size_t>(y);
    for (int x = 0; x < picture.width; ++x) {
      // Written lowest byte first, as blue, green, red: 0x112233 becomes 33 22 11.
      const std::uint32_t pixel = picture.At(x, y);
      *out++ = static_cast<BYTE>(pixel);
      *out++ = static_cast<BYTE>(pixel >> 8);
      *out++ = static_cast<BYTE>(pixel >> 16);
    }
  }
  return bitmap;
}

}  // namespace fennow::win
