#pragma once

#include <cstddef>

#include "failure/break_poll.h"
#include "platform/break_watch.h"
#include "platform/file_system.h"
#include "support/fake_platform.h"
#include "textfile/field_reader.h"
#include "textfile/line_writer.h"
#include "textfile/message_journal.h"
#include "textfile/open_files.h"
#include "textfile/text_store.h"

namespace zarpel::testing {

// The text-file layer of one run, wired as the run wires it, over the
// given file services.
struct TextFileStack {
  TextFileStack(FileSystem& files, BreakWatch& watch, std::size_t capacity = TextStore::kCapacity)
      : store(capacity),
        table(store, files),
        breaks(watch),
        journal(files),
        writer(table, files, breaks, journal),
        reader(table, files, breaks) {}
  explicit TextFileStack(FakePlatform& fake, std::size_t capacity = TextStore::kCapacity)
      : TextFileStack(fake.files, fake.breaks, capacity) {}
  TextFileStack(const TextFileStack&) = delete;
  TextFileStack& operator=(const TextFileStack&) = delete;

  TextStore store;
  OpenFiles table;
  BreakPoll breaks;
  MessageJournal journal;
  LineWriter writer;
  FieldReader reader;
};

}  // namespace zarpel::testing
