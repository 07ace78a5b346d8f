#include "failure/run_error.h"

namespace zarpel {

std::string_view messageOf(Code code) {
  // There is no default, so the compiler can warn about an enumerator without a text.
  switch (code) {
    case Code::IllegalFunctionCall: return "Illegal function call";
    case Code::Overflow: return "Overflow";
    case Code::OutOfMemory: return "Out of memory";
    case Code::SubscriptOutOfRange: return "Subscript out of range";
    case Code::TypeMismatch: return "Type mismatch";
    case Code::OutOfStringSpace: return "Out of string space";
    case Code::DeviceTimeout: return "Device timeout";
    case Code::DeviceFault: return "Device fault";
    case Code::OutOfPaper: return "Out of paper";
    case Code::BadFileNameOrNumber: return "Bad file name or number";
    case Code::FileNotFound: return "File not found";
    case Code::BadFileMode: return "Bad file mode";
    case Code::FileAlreadyOpen: return "File already open";
    case Code::DeviceIoError: return "Device I/O error";
    case Code::DiskFull: return "Disk full";
    case Code::InputPastEndOfFile: return "Input past end of file";
    case Code::BadFileName: return "Bad file name";
    case Code::TooManyFiles: return "Too many files";
    case Code::DeviceUnavailable: return "Device unavailable";
    case Code::PermissionDenied: return "Permission denied";
    case Code::DiskNotReady: return "Disk not ready";
    case Code::DiskMediaError: return "Disk-media error";
    case Code::PathFileAccessError: return "Path/File access error";
    case Code::PathNotFound: return "Path not found";
  }
  // Reached only by a value that is no enumerator, such as 1 cast to Code.
  return "Unprintable error";
}

// The exception's file name stays empty.
void raise(Code code) { throw RunError(code); }

void raise(Code code, std::string file, IfMissing ifMissing) { throw RunError(code, std::move(file), ifMissing); }

}  // namespace zarpel
