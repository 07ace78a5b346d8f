#include "platform/posix/posix_platform.h"
#include "run/run_server.h"

int main(int argc, char** argv) {
  zarpel::PosixHost host(argc, argv);
  return zarpel::runServer(host.platform());
}
