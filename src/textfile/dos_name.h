#pragma once

#include <string_view>

#include "platform/file_system.h"

namespace zarpel {

// A name handed to an open, made ready for the file services.
struct DosName {
  // A device ("COM1:", "KYBD:" ...): left unchanged, and refused by the opens.
  bool device = false;
  FileName file;
};

// Makes `name` a full DOS path: drive, current directory of that drive for a
// relative name, letters upper-cased, "." and ".." taken out, a point put
// into a base name of nine characters or more. Raises 64 for a name against
// these rules and 68 when the drive's current directory cannot be had.
DosName makeDosName(std::string_view name, FileSystem& files);

// The longest full path the name rules build.
inline constexpr std::size_t kMaxPathLength = 129;

}  // namespace zarpel
