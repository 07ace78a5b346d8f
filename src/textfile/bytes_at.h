#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace zarpel {

struct BytesAt {
  DosFault fault = DosFault::None;
  std::string bytes;  // fewer than asked where the file ends first
};

// The bytes of a file from `offset` on, as many as `size` where the file
// holds them; the handle's position is left behind them.
BytesAt readBytesAt(FileSystem& files, FileHandle handle, std::int64_t offset, std::size_t size);

}  // namespace zarpel
