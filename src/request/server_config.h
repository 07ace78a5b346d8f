#pragma once

#include <cstdint>

#include "textfile/field_reader.h"
#include "textfile/text.h"

namespace zarpel {

// What the configuration file "ZARPel.cfg" says about the installation.
struct ServerConfig {
  Text bbsCall;                 // the local BBS's callsign
  Text dataDir;                 // the directory of the route table
  std::int16_t maxPerPart = 0;  // the quota: matches that fill a reply part
};

// Reads the three fields of "ZARPel.cfg" in the current directory as file
// number 1, each stored as soon as it is read, so a later failure leaves the
// earlier ones set. Raises what opening and reading it raise
// (textfile/field_reader.h): 53 when the file is missing (asking for the
// notice as `ifMissing` says: the run that answers a request asks), 75 when
// it is a directory, 62 when a field is missing, 6 for a maxPerPart outside
// -32768 to 32767. The value is kept as read; what one below 1 means is the
// route scanner's.
void readConfig(FieldReader& reader, ServerConfig& config, IfMissing ifMissing);

}  // namespace zarpel
