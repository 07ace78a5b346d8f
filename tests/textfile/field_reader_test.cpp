#include "textfile/field_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "failure/break_poll.h"
#include "support/fake_platform.h"
#include "support/run_error_matchers.h"
#include "support/text_file_stack.h"
#include "textfile/line_writer.h"
#include "textfile/open_files.h"
#include "textfile/text_store.h"

namespace zarpel {
namespace {

using testing::codeRaisedBy;
using testing::errorRaisedBy;
using testing::FakePlatform;
using testing::FileSystemCall;
using namespace std::string_literals;

constexpr const char* kInput = "C:\\BBS\\IN.TXT";

using Layer = testing::TextFileStack;

// Bytes as a row can show them: control bytes named, long runs counted.
std::string shown(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    // Runs of eight or more equal bytes are folded, so 300 times 'A' shows as {A*300}, while seven
    // stay written out. The outer loop has no step of its own; it moves on by the length of the
    // run.
    std::size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == bytes[i]) ++run;
    // Where char is signed, a byte such as 0x80 would be negative, and its hex form would come out
    // too long for the buffer below.
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::string one;
    if (c == '\r') one = "<CR>";
    else if (c == '\n') one = "<LF>";
    else if (c == '\t') one = "<TAB>";
    else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      one = hex;
    } else one = std::string(1, bytes[i]);
    if (run >= 8) {
      out += "{" + one + "*" + std::to_string(run) + "}";
    } else {
      for (std::size_t k = 0; k < run; ++k) out += one;
    }
    i += run;
  }
  return out;
}

class FieldReaderTest : public ::testing::Test {
 protected:
  FieldReaderTest() { fake.memory.setCurrentDirectory("\\BBS"); }

  // Runs `ops` on a file holding `bytes` and says what each gave:
  // t a text read ('value'), i an integer read (#n), e an end test (end or
  // more); the first failure shows as !code and ends the trace.
  std::string trace(const std::string& bytes, std::string_view ops) {
    fake.memory.addFile(kInput, bytes);
    // Stands outside the try on purpose: a failing open is not part of the trace and fails the
    // test as an exception.
    layer.reader.openInput(kInput, 1);
    std::string out;
    for (char op : ops) {
      if (!out.empty()) out += ' ';
      // For example, the bytes "A" with the operations "tet" give 'A' end !62, the last being the
      // read beyond the end of the data.
      try {
        if (op == 't') out += "'" + shown(layer.reader.readText(1).view()) + "'";
        if (op == 'i') out += "#" + std::to_string(layer.reader.readInteger(1));
        if (op == 'e') out += layer.reader.atEnd(1) ? "end" : "more";
      } catch (const RunError& error) {
        out += "!" + std::to_string(numberOf(error.code()));
        break;
      }
    }
    // Reached after a failure too, as the loop is left by break. Each row opens number 1 again,
    // which would raise FileAlreadyOpen if the row before had not given it back.
    layer.reader.close(1);
    return out;
  }

  // The layer works on this platform, so it has to be declared first: members are built in this
  // order and destroyed in the reverse one.
  FakePlatform fake;
  Layer layer{fake};
};

struct TraceRow {
  const char* what;
  std::string bytes;
  const char* ops;
  const char* gives;
};

TEST_F(FieldReaderTest, FieldsLineEndsAndEndOfData) {
  // Some rows are easy to misread. With a tab before the quote, the bytes "A,B" in quotes still
  // split at the comma, giving A and then B with its quote, because only blanks may come before an
  // opening quote. With nothing but blanks left and no line end, the end test says "more" although
  // the next read raises 62: the test does not look ahead for a field. A Ctrl-Z ends the data
  // wherever it stands, even inside quotes.
  const std::vector<TraceRow> rows = {
      {"usual configuration", "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n10\r\n", "ttie", "'QQ2BBS' 'C:\\BBS\\SYSTEM' #10 end"},
      {"commas split a line, blanks around trimmed", "A, B ,C\r\nD\r\n", "tttte", "'A' 'B' 'C' 'D' end"},
      {"comma before the line end", "A,\r\nB", "ttte", "'A' '' 'B' end"},
      {"quoted keeps commas and blanks", "\"A, B \" ,C\r\n", "tte", "'A, B ' 'C' end"},
      {"text behind a closing quote", "\"AB\"CD\r\n", "tte", "'AB' 'CD' end"},
      {"blanks before the opening quote", "  \"AB\"\r\n", "te", "'AB' end"},
      {"unclosed quote runs to the end", "\"AB\r\nCD,E\r\n", "tet", "'AB<CR><LF>CD,E<CR><LF>' end !62"},
      {"quote inside a plain field", "A\"B\r\n", "te", "'A\"B' end"},
      {"tab before a quote makes it plain", "\t\"A,B\"\r\n", "tte", "'A' 'B\"' end"},
      {"leading blanks and tabs go, trailing tab stays", " \t AB  \r\nCD\t \r\n", "tte", "'AB' 'CD<TAB>' end"},
      {"last line without line end", "A\r\nB", "tte", "'A' 'B' end"},
      {"empty line at the end", "A\r\n\r\n", "tte", "'A' '' end"},
      {"a line of blanks", "   \r\n", "te", "'' end"},
      {"LF alone ends a line", "AB\nCD\n", "tte", "'AB' 'CD' end"},
      {"mixed line ends", "A\r\nB\nC\rD", "tttte", "'A' 'B' 'C' 'D' end"},
      {"LF CR is a line end and a lone CR", "AB\n\rCD\r\n", "ttte", "'AB' '' 'CD' end"},
      {"lone CR starts the next field", "A\rB\r\n", "tte", "'A' 'B' end"},
      {"line ends inside quotes are collected", "\"A\nB\rC\"\n", "te", "'A<LF>B<CR>C' end"},
      {"NULs disappear", "\0A\0B\0\r\n\"C\0D\"\r\n"s, "tte", "'AB' 'CD' end"},
      {"Ctrl-Z behind the last line",
       "A\r\n\x1a"
       "B\r\n",
       "etet", "more 'A' end !62"},
      {"Ctrl-Z in mid line",
       "AB\x1a"
       "CD\r\n",
       "tet", "'AB' end !62"},
      {"Ctrl-Z ends a quoted field",
       "\"AB\x1a"
       "CD\"\r\n",
       "te", "'AB' end"},
      {"Ctrl-Z right behind a CR", "A\r\x1a\n", "tet", "'A' end !62"},
      {"empty file", "", "et", "end !62"},
      {"empty file, integer", "", "i", "!62"},
      {"rest only blanks, no line end", "A\r\n   ", "tet", "'A' more !62"},
      {"rest only blanks, integer", "   ", "ei", "more !62"},
      {"read after the end stays refused", "A", "ttte", "'A' !62"},
  };
  for (const TraceRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(trace(row.bytes, row.ops), row.gives);
  }
}

TEST_F(FieldReaderTest, IntegerFields) {
  // A blank ends a number but not a text, so "20 parts" is read as 20 and then as the text
  // 'parts'. Blanks and one comma behind a number go together as a single separator: "10  , 20"
  // gives 10 and 20 with no 0 between them. A tab does not separate, so "1<TAB>2" is 12, and a
  // field with no usable digits in front, such as one that starts with a quote, is 0.
  const std::vector<TraceRow> rows = {
      {"blanks around", " 12 \r\n", "ie", "#12 end"},
      {"a blank ends the field", "10 20\r\n", "iie", "#10 #20 end"},
      {"blanks and a comma behind", "10  , 20\r\n", "iie", "#10 #20 end"},
      {"a comma ends the field", "1,5\r\n", "iie", "#1 #5 end"},
      {"tab between digits joins them", "1\t2\r\n", "ie", "#12 end"},
      {"LF alone ends the field", "5\n6\n", "iie", "#5 #6 end"},
      {"empty line", "\r\n12\r\n", "iie", "#0 #12 end"},
      {"quote is an ordinary byte", "\"12\"\r\n", "ie", "#0 end"},
      {"comment behind the number is the next field", "20 parts\r\n", "ite", "#20 'parts' end"},
      {"text left for the next read", "7 A\r\nB\r\n", "itte", "#7 'A' 'B' end"},
      {"out of range", "40000\r\n", "i", "!6"},
      {"type mark not met", "40000%\r\n", "i", "!13"},
  };
  for (const TraceRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(trace(row.bytes, row.ops), row.gives);
  }
}

// What one read asks of the host for a disk file.
std::size_t blockSize() {
  FakePlatform local;
  Layer l(local);
  local.memory.addFile(kInput, "A");
  l.reader.openInput(kInput, 1);
  // The end test needs data and so causes a read, whose size is then the last entry in the log.
  // Using a platform of its own keeps this probe out of the log of the test that calls it.
  l.reader.atEnd(1);
  return local.files.log().back().size;
}

// Blanks in front of `tail` so that it begins `before` bytes ahead of the end
// of the first block; a read skips them before its field.
std::string endingBlock(std::size_t before, const std::string& tail) {
  // `before` must not exceed the block size, or the unsigned subtraction wraps around; the rows
  // below go up to 512. With 512 and a tail of 511 letters and a CR, the CR is the very last byte
  // of the first block and whatever follows it opens the second.
  return std::string(blockSize() - before, ' ') + tail;
}

// Fields that cross the end of a block must come out as those inside one.
TEST_F(FieldReaderTest, FieldsAcrossReadBlocks) {
  // One byte short of 512, so that the byte put behind it decides the case: with endingBlock(512,
  // ...) that byte ends the block, with endingBlock(511, ...) it begins the next one.
  const std::string x511(511, 'X');
  const std::vector<TraceRow> rows = {
      {"300-byte field", std::string(300, 'A') + "\r\nB", "tte", "'{A*300}' 'B' end"},
      {"field across a block's end", endingBlock(500, std::string(1000, 'A') + "\r\n"), "te", "'{A*1000}' end"},
      {"long field across a block's end", endingBlock(300, std::string(20000, 'A') + "\r\nB"), "tte",
       "'{A*20000}' 'B' end"},
      {"data ends with the block", endingBlock(512, std::string(512, 'A')), "te", "'{A*512}' end"},
      {"CR last in a block, LF first in the next", endingBlock(512, x511 + "\r\nB"), "tte", "'{X*511}' 'B' end"},
      {"CR last in a block, field first in the next", endingBlock(512, x511 + "\rB"), "tte", "'{X*511}' 'B' end"},
      {"LF last in a block", endingBlock(512, x511 + "\nB"), "tte", "'{X*511}' 'B' end"},
      {"comma last in a block", endingBlock(512, x511 + ",B"), "tte", "'{X*511}' 'B' end"},
      {"NULs at a block's end", endingBlock(512, std::string(510, 'X') + "\0\0YY\r\n"s), "te", "'{X*510}YY' end"},
      {"quoted across a block's end", endingBlock(300, "\"" + std::string(600, 'Q') + "\" ,B"), "tte",
       "'{Q*600}' 'B' end"},
      {"closing quote last in a block", endingBlock(512, "\"" + std::string(510, 'Q') + "\"B"), "tte",
       "'{Q*510}' 'B' end"},
      {"Ctrl-Z last in a block", endingBlock(512, x511 + "\x1a" + "B"), "tet", "'{X*511}' end !62"},
      {"Ctrl-Z first in the next block", endingBlock(511, x511 + "\x1a" + "B"), "tet", "'{X*511}' end !62"},
      {"trailing blanks across a block's end", endingBlock(300, "A" + std::string(700, ' ') + "\r\nB"), "tte",
       "'A' 'B' end"},
      {"integer across a block's end", endingBlock(2, "1234\r\n"), "ie", "#1234 end"},
      {"integer ended by a blank first in the next block", endingBlock(4, "1234 5\r\n"), "iie", "#1234 #5 end"},
  };
  for (const TraceRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(trace(row.bytes, row.ops), row.gives);
  }
}

TEST_F(FieldReaderTest, ReadsWholeBlocksAndTheEndTestConsumesNothing) {
  fake.memory.addFile(kInput, std::string(600, 'A') + "\r\nB\r\n");
  fake.memory.setReadOnly(kInput);
  layer.reader.openInput(kInput, 1);
  EXPECT_EQ(fake.files.log().front().access, Access::Read);
  EXPECT_FALSE(layer.reader.atEnd(1));
  EXPECT_FALSE(layer.reader.atEnd(1));
  EXPECT_EQ(layer.reader.readText(1).length(), 600u);
  EXPECT_FALSE(layer.reader.atEnd(1));
  EXPECT_EQ(layer.reader.readText(1), "B");
  EXPECT_TRUE(layer.reader.atEnd(1));
  EXPECT_TRUE(layer.reader.atEnd(1));
  const std::size_t block = blockSize();
  for (const auto& call : fake.files.log()) {
    if (call.op == FileSystemCall::Read) {
      EXPECT_EQ(call.size, block);
    }
  }
}

// A device gives one byte per read and has no end-of-file mark.
TEST_F(FieldReaderTest, CharacterDeviceIsReadByteByByteWithoutEndMark) {
  fake.memory.addCharacterDevice("C:\\DEV\\TTY",
                                 "A\x1a"
                                 "B\r\nC");
  layer.reader.openInput("C:\\DEV\\TTY", 1);
  EXPECT_TRUE(fake.memory.inRawMode("C:\\DEV\\TTY"));
  EXPECT_EQ(layer.reader.readText(1),
            "A\x1a"
            "B");
  EXPECT_EQ(layer.reader.readText(1), "C");
  EXPECT_TRUE(layer.reader.atEnd(1));
  for (const auto& call : fake.files.log()) {
    if (call.op == FileSystemCall::Read) {
      EXPECT_EQ(call.size, 1u);
    }
  }
  layer.reader.close(1);
  EXPECT_FALSE(fake.memory.inRawMode("C:\\DEV\\TTY"));
}

TEST_F(FieldReaderTest, FieldLongerThanTextsMayBe) {
  // With the store as a run has it, a field runs into the text limit first.
  struct Row {
    const char* what;
    std::size_t capacity;
    std::size_t length;
    std::optional<Code> raises;
  };
  const std::vector<Row> rows = {
      {"longest text", TextStore::kCapacity, Text::kMaxLength, std::nullopt},
      {"one past the longest text", TextStore::kCapacity, Text::kMaxLength + 1, Code::IllegalFunctionCall},
      {"far past the longest text", TextStore::kCapacity, 1'000'000, Code::IllegalFunctionCall},
      {"fits a small store", 20'000, 18'000, std::nullopt},
      {"longer than a small store holds", 20'000, 25'000, Code::OutOfStringSpace},
      {"far longer than a small store holds", 20'000, 1'000'000, Code::OutOfStringSpace},
  };
  const std::size_t block = blockSize();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakePlatform local;
    Layer small(local, row.capacity);
    local.memory.addFile(kInput, std::string(row.length, 'A') + "\r\nB\r\n");
    small.reader.openInput(kInput, 1);
    const std::size_t opened = small.store.used();
    const auto raised = codeRaisedBy([&] {
      EXPECT_EQ(small.reader.readText(1).length(), row.length);
      EXPECT_EQ(small.store.used(), opened);
    });
    EXPECT_EQ(raised, row.raises);
    // The field is never gathered past what a text can hold.
    EXPECT_LE(local.files.count(FileSystemCall::Read), static_cast<int>(Text::kMaxLength / block + 3));
    EXPECT_EQ(small.store.used(), opened);
    if (!raised) {
      EXPECT_EQ(small.reader.readText(1), "B");
    }
  }
}

TEST_F(FieldReaderTest, StoreWithoutRoomForTheBufferRefusesTheOpen) {
  FakePlatform local;
  Layer small(local, 500);
  local.memory.addFile(kInput, "A\r\n");
  // Room missing at the open is OutOfMemory, unlike a field too long for the store, which is
  // OutOfStringSpace. The checks below show that nothing is left half open: the store is empty, no
  // handle remains, and number 1 counts as not open.
  EXPECT_EQ(codeRaisedBy([&] { small.reader.openInput(kInput, 1); }), Code::OutOfMemory);
  EXPECT_EQ(small.store.used(), 0u);
  EXPECT_EQ(local.memory.openHandles(), 0);
  EXPECT_EQ(codeRaisedBy([&] { small.reader.readText(1); }), Code::BadFileNameOrNumber);
}

// Every open that fails leaves the number free, the store as it was and no
// handle open.
TEST_F(FieldReaderTest, OpenFailures) {
  struct Row {
    const char* what;
    std::string name;
    int number;
    std::function<void(FakePlatform&, Layer&)> before;
    Code raises;
  };
  auto none = [](FakePlatform&, Layer&) {};
  auto openFault = [](DosFault fault) {
    return [fault](FakePlatform& f, Layer&) { f.files.failCall(FileSystemCall::Open, 1, fault); };
  };
  auto holdNumber = [](FakePlatform& f, Layer& l) {
    f.memory.addFile("C:\\BBS\\OTHER.TXT", "");
    l.reader.openInput("OTHER.TXT", 1);
  };
  const std::vector<Row> rows = {
      {"empty name", "", 1, none, Code::BadFileNameOrNumber},
      {"empty name, bad number", "", 0, none, Code::BadFileNameOrNumber},
      {"number 0", "IN.TXT", 0, none, Code::BadFileNameOrNumber},
      {"number 256", "IN.TXT", 256, none, Code::BadFileNameOrNumber},
      {"number -1", "IN.TXT", -1, none, Code::BadFileNameOrNumber},
      {"bad name before a bad number", "A|B", 0, none, Code::BadFileName},
      {"number open for reading", "IN.TXT", 1, holdNumber, Code::FileAlreadyOpen},
      {"number open for appending", "IN.TXT", 1, [](FakePlatform&, Layer& l) { l.writer.openAppend("MAIL.IN", 1); },
       Code::FileAlreadyOpen},
      {"device", "COM1:", 1, none, Code::DeviceUnavailable},
      {"device in lower case", "lpt3:x", 2, none, Code::DeviceUnavailable},
      {"device, bad number first", "COM1:", 0, none, Code::BadFileNameOrNumber},
      {"device, open number first", "COM1:", 1, holdNumber, Code::FileAlreadyOpen},
      {"other drive, relative", "D:IN.TXT", 1, none, Code::DeviceUnavailable},
      {"other drive, from its root", "D:\\IN.TXT", 1, none, Code::FileNotFound},
      {"missing file", "NONE.TXT", 1, none, Code::FileNotFound},
      {"missing directory", "NODIR\\IN.TXT", 1, none, Code::PathNotFound},
      {"a file used as a directory", "IN.TXT\\X", 1, none, Code::PathNotFound},
      {"a directory", "SYSTEM", 1, none, Code::PathFileAccessError},
      {"write-only file", "WONLY.TXT", 1, none, Code::PathFileAccessError},
      {"sharing violation", "IN.TXT", 1, openFault(DosFault::SharingViolation), Code::PermissionDenied},
      {"lock violation", "IN.TXT", 1, openFault(DosFault::LockViolation), Code::PermissionDenied},
      {"access denied", "IN.TXT", 1, openFault(DosFault::AccessDenied), Code::PathFileAccessError},
      {"no free handle", "IN.TXT", 1, openFault(DosFault::NoHandles), Code::FileNotFound},
      {"drive not ready", "IN.TXT", 1, openFault(DosFault::DriveNotReady), Code::DiskNotReady},
      {"unknown medium", "IN.TXT", 1, openFault(DosFault::UnknownMedium), Code::DiskMediaError},
      {"unknown unit", "IN.TXT", 1, openFault(DosFault::UnknownUnit), Code::DeviceUnavailable},
      {"general failure", "IN.TXT", 1, openFault(DosFault::GeneralFailure), Code::DeviceIoError},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakePlatform local;
    Layer l(local);
    local.memory.setCurrentDirectory("\\BBS");
    local.memory.addFile(kInput, "A\r\n");
    local.memory.addFile("C:\\BBS\\WONLY.TXT", "A\r\n");
    local.memory.setWriteOnly("C:\\BBS\\WONLY.TXT");
    local.memory.addDirectory("C:\\BBS\\SYSTEM");
    row.before(local, l);
    const std::size_t used = l.store.used();
    const int handles = local.memory.openHandles();
    const bool taken = l.table.find(row.number) != nullptr;
    EXPECT_EQ(codeRaisedBy([&] { l.reader.openInput(row.name, row.number); }), row.raises);
    EXPECT_EQ(l.store.used(), used);
    EXPECT_EQ(local.memory.openHandles(), handles);
    if (OpenFiles::validNumber(row.number) && !taken) {
      EXPECT_EQ(codeRaisedBy([&] { l.reader.atEnd(row.number); }), Code::BadFileNameOrNumber);
    }
  }
}

// A missing file asks for the misconfiguration notice only where the open
// says so; no other failure of an open asks for it.
TEST_F(FieldReaderTest, AMissingFileAsksForTheNoticeOnlyWhenTold) {
  struct Row {
    const char* what;
    const char* name;
    IfMissing ifMissing;
    bool asks;
  };
  const Row rows[] = {
      {"missing, not told", "NONE.TXT", IfMissing::Fail, false},
      {"missing, told", "NONE.TXT", IfMissing::NoticeToSysop, true},
      {"missing directory, told", "NODIR\\IN.TXT", IfMissing::NoticeToSysop, false},
      {"bad name, told", "A|B", IfMissing::NoticeToSysop, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakePlatform local;
    Layer l(local);
    local.memory.setCurrentDirectory("\\BBS");
    const std::optional<RunError> error = errorRaisedBy([&] { l.reader.openInput(row.name, 1, row.ifMissing); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->asksForNotice(), row.asks);
  }
}

// A base name of ten letters is opened as eight, a point and two; on this
// host the entry spelled without the point is found as well.
TEST_F(FieldReaderTest, LongBaseNameOpensWithAPointInserted) {
  for (const char* stored : {"C:\\BBS\\ABCDEFGH.IJ", "C:\\BBS\\abcdefghij"}) {
    SCOPED_TRACE(stored);
    FakePlatform local;
    Layer l(local);
    local.memory.setCurrentDirectory("\\BBS");
    local.memory.addFile(stored, "LONG\r\n");
    l.reader.openInput("abcdefghij", 1);
    EXPECT_EQ(l.reader.readText(1), "LONG");
    // Number 2 is free, so the refusal can only come from the name: ten letters cannot be split
    // when an extension is already there.
    EXPECT_EQ(codeRaisedBy([&] { l.reader.openInput("abcdefghij.txt", 2); }), Code::BadFileName);
  }
}

TEST_F(FieldReaderTest, OneFileMayBeOpenUnderTwoNumbers) {
  fake.memory.addFile(kInput, "A,B\r\n");
  layer.reader.openInput("IN.TXT", 1);
  layer.reader.openInput("in.txt", 2);
  EXPECT_EQ(layer.reader.readText(1), "A");
  // Number 2 starts at the beginning although number 1 has moved on: each number keeps its own
  // place in the file, even if both name the same one in different case.
  EXPECT_EQ(layer.reader.readText(2), "A");
  EXPECT_EQ(layer.reader.readText(1), "B");
}

// A refused read leaves the file open; a refused close frees the number.
TEST_F(FieldReaderTest, ReadAndCloseFailures) {
  struct Row {
    const char* what;
    FileSystemCall op;
    DosFault fault;
    bool device;
    Code raises;
  };
  const std::vector<Row> rows = {
      {"read refused", FileSystemCall::Read, DosFault::Refused, false, Code::PathFileAccessError},
      {"read refused on a device", FileSystemCall::Read, DosFault::Refused, true, Code::DeviceIoError},
      {"read, sharing violation", FileSystemCall::Read, DosFault::SharingViolation, false, Code::PermissionDenied},
      {"read, lock violation", FileSystemCall::Read, DosFault::LockViolation, true, Code::PermissionDenied},
      {"read, drive not ready", FileSystemCall::Read, DosFault::DriveNotReady, false, Code::DiskNotReady},
      {"read, unknown medium", FileSystemCall::Read, DosFault::UnknownMedium, false, Code::DiskMediaError},
      {"read, unknown unit", FileSystemCall::Read, DosFault::UnknownUnit, false, Code::DeviceUnavailable},
      {"read, general failure", FileSystemCall::Read, DosFault::GeneralFailure, false, Code::DeviceIoError},
      {"close refused", FileSystemCall::Close, DosFault::Refused, false, Code::PathFileAccessError},
      {"close refused on a device", FileSystemCall::Close, DosFault::Refused, true, Code::DeviceIoError},
      {"close, sharing violation", FileSystemCall::Close, DosFault::SharingViolation, false, Code::PermissionDenied},
      {"close, drive not ready", FileSystemCall::Close, DosFault::DriveNotReady, false, Code::DiskNotReady},
      {"close, general failure", FileSystemCall::Close, DosFault::GeneralFailure, false, Code::DeviceIoError},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakePlatform local;
    Layer l(local);
    const std::string name = row.device ? "C:\\DEV\\TTY" : kInput;
    if (row.device) local.memory.addCharacterDevice(name, "A\r\n");
    else local.memory.addFile(name, "A\r\n");
    l.reader.openInput(name, 1);
    local.files.failCall(row.op, 1, row.fault);
    if (row.op == FileSystemCall::Read) {
      EXPECT_EQ(codeRaisedBy([&] { l.reader.readText(1); }), row.raises);
      EXPECT_EQ(codeRaisedBy([&] { l.reader.openInput(name, 1); }), Code::FileAlreadyOpen);
      EXPECT_EQ(l.reader.readText(1), "A");
      l.reader.close(1);
    } else {
      EXPECT_EQ(codeRaisedBy([&] { l.reader.close(1); }), row.raises);
    }
    EXPECT_EQ(local.memory.openHandles(), 0);
    EXPECT_EQ(l.store.used(), 0u);
    EXPECT_EQ(codeRaisedBy([&] { l.reader.atEnd(1); }), Code::BadFileNameOrNumber);
  }
}

TEST_F(FieldReaderTest, NumbersNotOpenForReading) {
  layer.writer.openAppend("MAIL.IN", 2);
  struct Row {
    const char* what;
    std::function<void()> call;
    Code raises;
  };
  // The rows call through this reference to the fixture's reader, so all of them share the one
  // layer, in which number 2 is open for appending and no other number is open.
  FieldReader& r = layer.reader;
  // Reading from a number open for appending counts as reading past the end, while the end test on
  // it is BadFileMode.
  const std::vector<Row> rows = {
      {"text read, number not open", [&] { r.readText(3); }, Code::BadFileNameOrNumber},
      {"integer read, number not open", [&] { r.readInteger(3); }, Code::BadFileNameOrNumber},
      {"end test, number not open", [&] { r.atEnd(3); }, Code::BadFileNameOrNumber},
      {"text read, number 0", [&] { r.readText(0); }, Code::BadFileNameOrNumber},
      {"end test, number 256", [&] { r.atEnd(256); }, Code::BadFileNameOrNumber},
      {"text read, number open for appending", [&] { r.readText(2); }, Code::InputPastEndOfFile},
      {"integer read, number open for appending", [&] { r.readInteger(2); }, Code::InputPastEndOfFile},
      {"end test, number open for appending", [&] { r.atEnd(2); }, Code::BadFileMode},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(codeRaisedBy(row.call), row.raises);
  }
  // Closing a number that is not open is no error, unlike every other call on it here.
  EXPECT_EQ(codeRaisedBy([&] { r.close(3); }), std::nullopt);
}

TEST_F(FieldReaderTest, CloseAllClosesEveryFileAndWritesNoUnfinishedMessage) {
  fake.memory.addFile(kInput, "A\r\n");
  layer.reader.openInput(kInput, 1);
  layer.writer.openAppend("MAIL.IN", 2);
  // One line with its end is not yet a whole message, so it is still held back when closeAll()
  // comes and must be dropped.
  layer.writer.writeText(2, "X");
  layer.writer.endLine(2);
  layer.table.closeAll();
  EXPECT_EQ(fake.memory.openHandles(), 0);
  EXPECT_EQ(layer.store.used(), 0u);
  EXPECT_EQ(fake.memory.contents("C:\\BBS\\MAIL.IN"), std::nullopt) << "opened only when a message goes in";
  // Both numbers can be opened again, which would raise FileAlreadyOpen if closeAll() had left
  // either of them taken.
  layer.reader.openInput(kInput, 1);
  layer.writer.openAppend("MAIL.IN", 2);
}

}  // namespace
}  // namespace zarpel
