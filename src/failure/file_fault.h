#pragma once

#include <cstdint>

#include "failure/run_error.h"
#include "platform/dos_fault.h"
#include "platform/file_system.h"

namespace zarpel {

// The step of the text files that met a fault: one fault means different
// things at each.
enum class FileStep : std::uint8_t {
  OpenToRead,      // the field reader's open
  OpenToAppend,    // the line writer's open for reading and writing
  OpenWriteOnly,   // its second try, for writing only
  Create,          // a missing file to append to
  Transfer,        // a read, write or close of a disk file
  DeviceTransfer,  // the same on a character device
};

// The transfer step of a file: a character device's, or a disk file's.
constexpr FileStep transferOf(bool device) { return device ? FileStep::DeviceTransfer : FileStep::Transfer; }

// The one table from a DOS fault to the failure code it raises:
// - a device failure: 70 write-protected, 68 unknown unit, 27 out of paper,
//   25 write fault, 71 drive not ready, 72 unknown medium, 24 device not
//   ready, 57 any other;
// - a sharing or lock conflict: 70 (Permission denied); a name the host
//   cannot take: 64 (Bad file name); no room for what a call takes: 61
//   (Disk full);
// - opening to read: 76 path not found, 75 access denied, 53 anything else;
// - opening to append: 76 path not found, 53 a file just created not found
//   again, 75 anything else; writing only, 75;
// - creating: 67 no room for another directory entry, 75 anything else;
// - a transfer: 57 on a character device, 75 on a file.
Code codeOf(DosFault fault, FileStep step);

// Raises the code of `fault` for the file `name`, shown as the host shows
// it. Nothing is retried and nobody is asked; a write-protected medium first
// has the host reset its disk buffers.
[[noreturn]] void raiseFileFault(DosFault fault, FileStep step, FileSystem& files, const FileName& name);

}  // namespace zarpel
