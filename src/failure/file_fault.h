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

// The failure code a DOS fault raises at a step. A device failure, a
// sharing conflict, a name the host cannot take and no room give their own
// code at every step; any other refusal the step's (53 or 76 opening to
// read, 67 creating, 57 on a device, 75 mostly). The one table is this
// function's switch; tests/failure/file_fault_test.cpp holds its rows.
Code codeOf(DosFault fault, FileStep step);

// Raises the code of `fault` for the file `name`, shown as the host shows
// it, and, for a missing file, what the step asked (`ifMissing`). Nothing is
// retried and nobody is asked; a write-protected medium first has the host
// reset its disk buffers.
[[noreturn]] void raiseFileFault(DosFault fault, FileStep step, FileSystem& files, const FileName& name,
                                 IfMissing ifMissing = IfMissing::Fail);

}  // namespace zarpel
