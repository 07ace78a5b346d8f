#include "platform/windows/windows_code_page.h"

#include <windows.h>

namespace zarpel {

namespace {

bool convertible(std::wstring_view wide, std::string* bytes) {
  if (wide.empty()) {
    if (bytes != nullptr) bytes->clear();
    return true;
  }
  const UINT codePage = ::GetACP();
  // UTF-8 takes no best-fit flag and reports no default character: an
  // unpaired surrogate is what fails there.
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* defaulted = utf8 ? nullptr : &usedDefault;
  const int size = static_cast<int>(wide.size());
  const int needed = ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, defaulted);
  if (needed <= 0 || usedDefault) return false;
  if (bytes != nullptr) {
    bytes->assign(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(codePage, flags, wide.data(), size, bytes->data(), needed, nullptr, nullptr);
  }
  return true;
}

}  // namespace

std::optional<std::wstring> wideOf(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int needed = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), needed);
  return wide;
}

std::optional<std::string> bytesOf(std::wstring_view wide) {
  std::string bytes;
  if (!convertible(wide, &bytes)) return std::nullopt;
  return bytes;
}

std::string bytesOf(std::wstring_view wide, char standIn) {
  std::string bytes;
  if (convertible(wide, &bytes)) return bytes;
  // Character by character, a surrogate pair kept together.
  bytes.clear();
  for (std::size_t i = 0; i < wide.size();) {
    const bool pair =
        i + 1 < wide.size() && wide[i] >= 0xD800 && wide[i] < 0xDC00 && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000;
    const std::size_t count = pair ? 2 : 1;
    std::string one;
    bytes += convertible(wide.substr(i, count), &one) ? one : std::string(1, standIn);
    i += count;
  }
  return bytes;
}

}  // namespace zarpel
