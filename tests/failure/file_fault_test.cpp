#include "failure/file_fault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/memory_file_system.h"
#include "support/run_error_matchers.h"

namespace zarpel {
namespace {

using testing::codeRaisedBy;

// The whole mapping, one row per fault: the code it raises at each step.
TEST(FileFault, EachFaultGivesItsCodeAtEachCall) {
  constexpr FileStep kSteps[] = {FileStep::OpenToRead, FileStep::OpenToAppend, FileStep::OpenWriteOnly,
                                 FileStep::Create,     FileStep::Transfer,     FileStep::DeviceTransfer};
  struct Row {
    DosFault fault;
    std::vector<Code> codes;  // in the order of kSteps
  };
  const Code k53 = Code::FileNotFound, k57 = Code::DeviceIoError, k67 = Code::TooManyFiles,
             k70 = Code::PermissionDenied, k75 = Code::PathFileAccessError, k76 = Code::PathNotFound;
  const std::vector<Row> rows = {
      {DosFault::FileNotFound, {k53, k53, k75, k75, k75, k57}},
      {DosFault::PathNotFound, {k76, k76, k75, k75, k75, k57}},
      {DosFault::NoHandles, {k53, k75, k75, k75, k75, k57}},
      {DosFault::AccessDenied, {k75, k75, k75, k75, k75, k57}},
      {DosFault::SharingViolation, {k70, k70, k70, k70, k70, k70}},
      {DosFault::LockViolation, {k70, k70, k70, k70, k70, k70}},
      {DosFault::InvalidDrive, {k53, k75, k75, k75, k75, k57}},
      {DosFault::DirectoryFull, {k53, k75, k75, k67, k75, k57}},
      {DosFault::BadName, std::vector<Code>(6, Code::BadFileName)},
      {DosFault::Refused, {k53, k75, k75, k75, k75, k57}},
      {DosFault::Interrupted, {k53, k75, k75, k75, k75, k57}},
      {DosFault::DiskFull, std::vector<Code>(6, Code::DiskFull)},
      {DosFault::WriteProtected, {k70, k70, k70, k70, k70, k70}},
      {DosFault::UnknownUnit, std::vector<Code>(6, Code::DeviceUnavailable)},
      {DosFault::DriveNotReady, std::vector<Code>(6, Code::DiskNotReady)},
      {DosFault::UnknownMedium, std::vector<Code>(6, Code::DiskMediaError)},
      {DosFault::DeviceNotReady, std::vector<Code>(6, Code::DeviceTimeout)},
      {DosFault::WriteFault, std::vector<Code>(6, Code::DeviceFault)},
      {DosFault::OutOfPaper, std::vector<Code>(6, Code::OutOfPaper)},
      {DosFault::GeneralFailure, std::vector<Code>(6, k57)},
  };
  // Every fault of the list has its row, so a new fault fails here until its
  // codes are written down.
  for (const DosFault fault : kAllFaults) {
    SCOPED_TRACE(faultName(fault));
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.fault == fault; });
    ASSERT_NE(row, rows.end()) << "no row";
    for (std::size_t i = 0; i < std::size(kSteps); ++i) {
      SCOPED_TRACE(::testing::Message() << "at step " << static_cast<int>(kSteps[i]));
      EXPECT_EQ(codeOf(fault, kSteps[i]), row->codes[i]);
      // A device failure means one thing wherever it strikes.
      if (isDeviceFailure(fault)) {
        EXPECT_EQ(codeOf(fault, kSteps[i]), row->codes[0]);
      }
    }
  }
  EXPECT_EQ(rows.size(), kAllFaults.size());
}

// Raising names the file as the host shows it, and a write-protected medium
// has the host reset its disks first.
TEST(FileFault, RaisingNamesTheFileAndResetsAWriteProtectedDisk) {
  testing::MemoryFileSystem files;
  const FileName name{"C:\\BBS\\MAIL.IN", "C:\\BBS\\mail.in"};
  for (const DosFault fault : {DosFault::Refused, DosFault::WriteProtected}) {
    try {
      raiseFileFault(fault, FileStep::Transfer, files, name);
      ADD_FAILURE() << "nothing raised";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), codeOf(fault, FileStep::Transfer));
      EXPECT_EQ(error.file(), files.displayName(name));
    }
  }
  EXPECT_EQ(files.diskResets(), 1);
}

}  // namespace
}  // namespace zarpel
