#include "request/server_config.h"

namespace zarpel {

namespace {
constexpr int kConfigFile = 1;
}  // namespace

void readConfig(FieldReader& reader, ServerConfig& config) {
  reader.openInput("ZARPel.cfg", kConfigFile);
  config.bbsCall = reader.readText(kConfigFile);
  config.dataDir = reader.readText(kConfigFile);
  config.maxPerPart = reader.readInteger(kConfigFile);
  reader.close(kConfigFile);
}

}  // namespace zarpel
