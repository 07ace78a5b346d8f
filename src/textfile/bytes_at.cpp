#include "textfile/bytes_at.h"

namespace zarpel {

BytesAt readBytesAt(FileSystem& files, FileHandle handle, std::int64_t offset, std::size_t size) {
  BytesAt at;
  if (at.fault = files.seek(handle, offset); at.fault != DosFault::None) return at;
  at.bytes.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const CountResult read = files.read(handle, at.bytes.data() + got, size - got);
    if (read.fault != DosFault::None) {
      at.fault = read.fault;
      break;
    }
    if (read.count == 0) break;
    got += read.count;
  }
  at.bytes.resize(got);
  return at;
}

}  // namespace zarpel
