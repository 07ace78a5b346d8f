#pragma once

#include <string>

#include "support/bbs_run.h"
#include "support/fake_platform.h"
#include "support/text_file_stack.h"

namespace zarpel::testing {

// The rig of the tests of what writes "mail.in": one run's text files over
// the in-memory platform, the current directory C:\BBS, where "mail.in" is.
// A test's own rig adds what it needs on top.
struct MailRig {
  MailRig() { fake.memory.setCurrentDirectory("\\BBS"); }
  MailRig(const MailRig&) = delete;
  MailRig& operator=(const MailRig&) = delete;

  // The host's file system says whose BBS it serves.
  void serve(Bbs bbs) { fake.memory.setImportStopsAtEndMark(bbs == Bbs::Windows); }

  // "mail.in" as it stands, or "<missing>".
  std::string mail() const { return fake.memory.contents(kMailIn).value_or("<missing>"); }

  FakePlatform fake;
  TextFileStack stack{fake};
  TextStore& store = stack.store;
  LineWriter& writer = stack.writer;
  FieldReader& reader = stack.reader;
  MessageJournal& journal = stack.journal;
};

}  // namespace zarpel::testing
