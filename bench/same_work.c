/* The same work as a typical request, and nothing else: reads the
 * configuration, the request and the route table, finds the key in the table
 * with memmem, and appends the reply to mail.in in one write. The floor the
 * server's whole run is measured against; no checks beyond what it needs.
 *
 *   same_work REQUEST      (run in the BBS directory, as the server is)
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kBlock = 256 * 1024, kCarry = 8 * 1024 };

static char reply[4 << 20];
static size_t used;

static void put(const char* text, size_t length) {
  if (used + length > sizeof reply) exit(2);
  memcpy(reply + used, text, length);
  used += length;
}
static void puts0(const char* text) { put(text, strlen(text)); }

/* The first `lines` lines of a small file, each without its line end. */
static int readLines(const char* path, char* buffer, size_t room, char** lines, int want) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  const ssize_t got = read(fd, buffer, room - 1);
  close(fd);
  if (got < 0) return -1;
  buffer[got] = '\0';
  int n = 0;
  for (char* at = buffer; n < want && *at != '\0'; ++n) {
    lines[n] = at;
    at += strcspn(at, "\r\n");
    if (*at == '\r') *at++ = '\0';
    if (*at == '\n') *at++ = '\0';
  }
  return n;
}

static char key[128], from[128], bbs[128], call[128], stamp[64];
static int quota, part = 1, inPart, total;

static void header(void) {
  char text[1024];
  snprintf(text, sizeof text,
           "SP %s @ %s\r\nZarPel ruteo: %s Parte %d \r\n\r\nZARPEL, Servidor de ruteos.\r\n\r\n%s\r\n"
           "BBS's con ruteo '%s' conocidos por %s BBS\r\n \r\n",
           from, bbs, key, part, stamp, key, call);
  puts0(text);
}

static void endPart(int last) {
  char text[128];
  snprintf(text, sizeof text, " %d  Ruta(s)\r\n\r\n", inPart);
  puts0(text);
  if (last) puts0("\r\n");
  if (!last) {
    puts0("/EX\r\n");
    ++part;
    inPart = 0;
    header();
  }
}

static void take(const char* field, size_t length) {
  if (length >= 2) put(field + 2, length - 2), put("\r\n", 2);
  ++inPart;
  ++total;
  if (inPart == quota) endPart(0);
}

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  static char config[4096], request[4096];
  char* c[3];
  char* r[2];
  if (readLines("ZARPel.cfg", config, sizeof config, c, 3) != 3) return 1;
  if (readLines(argv[1], request, sizeof request, r, 2) != 2) return 1;
  snprintf(call, sizeof call, "%s", c[0]);
  quota = atoi(c[2]);
  sscanf(r[0], "SP %*s < %127s", from);
  sscanf(r[1], "%127s @ %127s", key, bbs);
  const size_t keyLength = strlen(key);
  const time_t now = time(NULL);
  struct tm local;
  localtime_r(&now, &local);
  strftime(stamp, sizeof stamp, "Fecha:%m-%d-%Y  Hora:%H:%M:%S", &local);
  header();

  char path[512];
  snprintf(path, sizeof path, "%s/hroute.sys", c[1]);
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return 1;
  static char buffer[kCarry + kBlock];
  size_t carried = 0;
  for (;;) {
    const ssize_t got = read(fd, buffer + kCarry, kBlock);
    if (got < 0) return 1;
    char* const start = buffer + kCarry - carried;
    char* const end = buffer + kCarry + got;
    /* Whole lines only; the rest is carried over to the next read. */
    char* stop = end;
    if (got > 0)
      while (stop > start && stop[-1] != '\n') --stop;
    for (char* at = start; (at = memmem(at, (size_t)(stop - at), key, keyLength)) != NULL;) {
      char* first = at;
      while (first > start && !strchr(",\r\n", first[-1])) --first;
      char* last = at + keyLength;
      while (last < stop && !strchr(",\r\n", *last)) ++last;
      /* Each occurrence counts, overlapping ones too. */
      for (char* again = at; again != NULL && again + keyLength <= last;
           again = memmem(again + 1, (size_t)(last - again - 1), key, keyLength))
        take(first, (size_t)(last - first));
      at = last;
    }
    if (got == 0) break;
    carried = (size_t)(end - stop);
    if (carried > kCarry) return 1;
    memmove(buffer + kCarry - carried, stop, carried);
  }
  close(fd);
  endPart(1);
  char text[128];
  snprintf(text, sizeof text, " Fin! ( %d ) rutas encontradas en total\r\n\r\n", total);
  puts0(text);
  puts0("Gracias por usar el servidor ZarPel 1.0     73s Xandevo, qq9zzz\r\n/EX\r\n");

  const int out = open("mail.in", O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (out < 0 || write(out, reply, used) != (ssize_t)used) return 1;
  return close(out) != 0;
}
