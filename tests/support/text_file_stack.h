#pragma once

#include <cstddef>

#include "support/fake_platform.h"
#include "textfile/text_files.h"

namespace zarpel::testing {

// The text files of one run as the run wires them, over any file services,
// or over a fake platform's fault layer.
struct TextFileStack : TextFiles {
  using TextFiles::TextFiles;
  explicit TextFileStack(FakePlatform& fake, std::size_t capacity = TextStore::kCapacity)
      : TextFiles(fake.files, fake.breaks, capacity) {}
};

}  // namespace zarpel::testing
