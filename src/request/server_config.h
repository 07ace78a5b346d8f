#pragma once

#include <cstdint>

#include "textfile/field_reader.h"
#include "textfile/text.h"

namespace zarpel {

// What the configuration file "ZARPel.cfg" says about the installation.
struct ServerConfig {
  Text bbsCall;                 // the local BBS's callsign
  Text dataDir;                 // the directory of the route table
  std::int16_t maxPerPart = 0;  // matches that fill a reply part
};

// Reads the three fields of "ZARPel.cfg" in the current directory as file
// number 1, each stored as soon as it is read, so a later failure leaves the
// earlier ones set. 53 when the file is missing; 62 when a field is.
void readConfig(FieldReader& reader, ServerConfig& config);

}  // namespace zarpel
