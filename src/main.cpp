#include "run/run_server.h"

#ifdef _WIN32
#include "platform/windows/windows_platform.h"

int main() {
  zarpel::WindowsHost host;
  return zarpel::runServer(host.platform());
}
#else
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  zarpel::PosixHost host(argc, argv);
  return zarpel::runServer(host.platform());
}
#endif
