/*
 * Passes the command line and the server's run function to the host layer, whose result becomes
 * the exit status.
 */
#include "platform/host.h"
#include "run/run_server.h"

int main(int argc, char** argv) { return zarpel::serveOnHost(argc, argv, zarpel::runServer); }
