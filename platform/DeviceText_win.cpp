// Windows: device texts in the active code page, as the devices' own tools there read them.
#include <windows.h>

#include "platform/DeviceText.h"
#include "platform/Latin1.h"

namespace dorix {
namespace {

// The active code page when it has one byte per character; 0 (Latin-1) otherwise, as for a
// Chinese or Japanese Windows, whose multi-byte pages could not keep one character per byte.
UINT SingleByteCodePage() {
  static const UINT page = [] {
    CPINFO info{};
    return ::GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1 ? ::GetACP() : 0u;
  }();
  return page;
}

}  // namespace

QString DeviceText(std::string_view bytes) {
  const UINT page = SingleByteCodePage();
  if (page == 0 || bytes.empty()) return Latin1Text(bytes);
  std::wstring wide(bytes.size(), L'\0');
  const int n = ::MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                      static_cast<int>(wide.size()));
  if (n <= 0) return Latin1Text(bytes);
  return QString::fromWCharArray(wide.data(), n);
}

std::optional<std::string> DeviceBytes(const QString& text) {
  const UINT page = SingleByteCodePage();
  if (page == 0) return Latin1Bytes(text);
  if (text.isEmpty()) return std::string();
  const std::wstring wide = text.toStdWString();
  std::string bytes(wide.size(), '\0');
  BOOL usedDefault = FALSE;
  // No best fit: a character the page lacks is refused, never sent as a look-alike.
  const int n = ::WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                      bytes.data(), static_cast<int>(bytes.size()), nullptr, &usedDefault);
  if (n != static_cast<int>(wide.size()) || usedDefault) return std::nullopt;
  return bytes;
}

}  // namespace dorix
