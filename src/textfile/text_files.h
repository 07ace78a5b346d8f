#pragma once

#include <cstddef>
#include <cstdint>

#include "failure/break_poll.h"
#include "platform/break_watch.h"
#include "platform/file_system.h"
#include "platform/worker.h"
#include "textfile/field_reader.h"
#include "textfile/line_writer.h"
#include "textfile/message_journal.h"
#include "textfile/open_files.h"
#include "textfile/text_store.h"

namespace zarpel {

// The text files of one run, wired together: the text store, the table of
// open files, the break poll, the journal of cut messages, the writer and
// the reader. Nothing outlives the run.
struct TextFiles {
  TextFiles(FileSystem& files, BreakWatch& watch, std::size_t capacity = TextStore::kCapacity,
            StartWorker startWorker = startPlainWorker, std::int64_t readAheadFrom = kReadAheadFrom)
      : store(capacity),
        table(store, files),
        breaks(watch),
        journal(files),
        writer(table, files, breaks, journal),
        reader(table, files, breaks, startWorker, readAheadFrom) {}
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  TextStore store;
  OpenFiles table;
  BreakPoll breaks;
  MessageJournal journal;
  LineWriter writer;
  FieldReader reader;
};

}  // namespace zarpel
