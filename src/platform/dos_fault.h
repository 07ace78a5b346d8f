#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zarpel {

// What a failed file service means, in the terms DOS gives its programs. The
// platform turns its host's failures into these at the failing call; the text
// files above it turn them into failure codes, which depend on the operation.
//
// The one list of faults, each with its kind: a Refusal is reported with an
// error number, a Device failure is the host's counterpart of a
// critical-error report. A new fault goes at the end, with its kind: the
// run fuzzer's kept inputs name a fault by its place here (fuzz/README.md).
// The compiler then names each switch that must handle it (codeOf in
// failure/file_fault.cpp), and the table test in
// tests/failure/file_fault_test.cpp wants its row.
#define ZARPEL_DOS_FAULTS(X)                                                               \
  X(FileNotFound, Refusal)     /* DOS error 2 */                                           \
  X(PathNotFound, Refusal)     /* DOS error 3 */                                           \
  X(NoHandles, Refusal)        /* DOS error 4 */                                           \
  X(AccessDenied, Refusal)     /* DOS error 5, not a sharing conflict */                   \
  X(SharingViolation, Refusal) /* DOS error 5 with extended error 32 */                    \
  X(LockViolation, Refusal)    /* DOS error 5 with extended error 33 */                    \
  X(InvalidDrive, Refusal)     /* DOS error 15 */                                          \
  X(DirectoryFull, Refusal)    /* a create finds no room for another directory entry */    \
  X(Refused, Refusal)          /* any other refusal of a read, write or close */           \
  X(WriteProtected, Device)                                                                \
  X(UnknownUnit, Device)                                                                   \
  X(DriveNotReady, Device)                                                                 \
  X(UnknownMedium, Device)                                                                 \
  X(DeviceNotReady, Device) /* a character device */                                       \
  X(WriteFault, Device)                                                                    \
  X(OutOfPaper, Device)                                                                    \
  X(GeneralFailure, Device) /* data error, seek error, sector not found, read fault ... */ \
  X(BadName, Refusal)       /* a name the host cannot take at all */                       \
  X(Interrupted, Refusal)   /* a wait for the file ended by the break key or a signal */   \
  X(DiskFull, Refusal)      /* no room for what a call other than a write takes */

enum class DosFault : std::uint8_t {
  None,
#define ZARPEL_FAULT_ENUMERATOR(name, kind) name,
  ZARPEL_DOS_FAULTS(ZARPEL_FAULT_ENUMERATOR)
#undef ZARPEL_FAULT_ENUMERATOR
};

// Every fault, None left out, in the order of the list.
inline constexpr std::array kAllFaults = {
#define ZARPEL_FAULT_VALUE(name, kind) DosFault::name,
    ZARPEL_DOS_FAULTS(ZARPEL_FAULT_VALUE)
#undef ZARPEL_FAULT_VALUE
};

constexpr bool isDeviceFailure(DosFault fault) {
  enum Kind { Refusal, Device };
  switch (fault) {
    case DosFault::None: return false;
#define ZARPEL_FAULT_KIND(name, kind) \
  case DosFault::name: return kind == Device;
      ZARPEL_DOS_FAULTS(ZARPEL_FAULT_KIND)
#undef ZARPEL_FAULT_KIND
  }
  return false;
}

constexpr bool isSharingConflict(DosFault fault) {
  return fault == DosFault::SharingViolation || fault == DosFault::LockViolation;
}

// The fault's name as the list spells it, for traces and test output.
constexpr std::string_view faultName(DosFault fault) {
  switch (fault) {
    case DosFault::None: return "None";
#define ZARPEL_FAULT_NAME(name, kind) \
  case DosFault::name: return #name;
      ZARPEL_DOS_FAULTS(ZARPEL_FAULT_NAME)
#undef ZARPEL_FAULT_NAME
  }
  return "?";
}

}  // namespace zarpel
