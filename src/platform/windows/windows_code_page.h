#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarpel {

// Bytes and the host's wide names convert through one code page, the ANSI
// code page, which the BBS itself writes its names in.

// The wide form of `bytes`, or nothing when a byte sequence has none.
std::optional<std::wstring> wideOf(std::string_view bytes);

// The bytes of `wide`, or nothing when a character has none in the code page
// (no best-fit look-alikes: 'ā' is not 'a').
std::optional<std::string> bytesOf(std::wstring_view wide);

// The bytes of `wide`, each character without bytes written as `standIn`.
std::string bytesOf(std::wstring_view wide, char standIn);

}  // namespace zarpel
