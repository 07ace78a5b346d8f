#include "request/server_config.h"

#include "request/file_numbers.h"

namespace zarpel {

void readConfig(FieldReader& reader, ServerConfig& config, IfMissing ifMissing) {
  reader.openInput("ZARPel.cfg", kConfigFile, ifMissing);
  config.bbsCall = reader.readText(kConfigFile);
  config.dataDir = reader.readText(kConfigFile);
  config.maxPerPart = reader.readInteger(kConfigFile);
  reader.close(kConfigFile);
}

}  // namespace zarpel
