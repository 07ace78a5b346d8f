/* Times whole processes in turn: each round runs every command once, the
 * round's first command the next one along, so that a drift of the machine's
 * load falls on every command alike. hyperfine runs all the runs of one
 * command before the next, and on a virtual machine whose speed drifts by
 * several per cent a minute that put a few per cent between two commands
 * doing the same work.
 *
 *   alternate ROUNDS WARMUP OUT.json REMOVE LABEL COMMAND [LABEL COMMAND]...
 *
 * COMMAND is split at blanks (no shell). REMOVE is deleted before every run
 * (mail.in, so that each run starts from the same directory). Standard input
 * is /dev/null; standard output a pipe the timer empties (GNU grep stops at
 * the first match when its output is /dev/null). Each run's wall time goes to OUT.json as
 * {"results": [{"command": LABEL, "times": [seconds, ...]}, ...]}. A command
 * that fails ends the timing with status 1.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { kMaxCommands = 8, kMaxWords = 16 };

struct command {
  const char* label;
  char* words[kMaxWords + 1];
  double* times;
};

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* One run of `c`, in seconds from the spawn to the end of the wait. */
static double runOnce(const struct command* c, const char* scratch) {
  unlink(scratch);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) exit(1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  const double start = now();
  pid_t pid;
  if (posix_spawn(&pid, c->words[0], &actions, NULL, c->words, environ) != 0) {
    fprintf(stderr, "alternate: cannot run %s\n", c->words[0]);
    exit(1);
  }
  close(output[1]);
  char sink[4096];
  while (read(output[0], sink, sizeof sink) > 0) {
  }
  int status;
  if (waitpid(pid, &status, 0) != pid) exit(1);
  const double took = now() - start;
  close(output[0]);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "alternate: %s failed (status %d)\n", c->label, status);
    exit(1);
  }
  return took;
}

int main(int argc, char** argv) {
  if (argc < 7 || (argc - 5) % 2 != 0 || (argc - 5) / 2 > kMaxCommands) {
    fprintf(stderr, "usage: alternate ROUNDS WARMUP OUT.json REMOVE LABEL COMMAND [LABEL COMMAND]...\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  const int warmup = atoi(argv[2]);
  const char* out = argv[3];
  const char* scratch = argv[4];
  const int count = (argc - 5) / 2;
  struct command commands[kMaxCommands];
  for (int i = 0; i < count; ++i) {
    struct command* c = &commands[i];
    c->label = argv[5 + 2 * i];
    int n = 0;
    for (char* word = strtok(argv[6 + 2 * i], " "); word != NULL; word = strtok(NULL, " ")) {
      if (n == kMaxWords) return 2;
      c->words[n++] = word;
    }
    c->words[n] = NULL;
    if (n == 0 || (c->times = calloc((size_t)rounds, sizeof(double))) == NULL) return 2;
  }
  for (int round = -warmup; round < rounds; ++round) {
    const int first = (round + warmup) % count;
    for (int k = 0; k < count; ++k) {
      const int i = (first + k) % count;
      const double took = runOnce(&commands[i], scratch);
      if (round >= 0) commands[i].times[round] = took;
    }
  }
  FILE* json = fopen(out, "w");
  if (json == NULL) return 1;
  fprintf(json, "{\"results\": [");
  for (int i = 0; i < count; ++i) {
    fprintf(json, "%s\n  {\"command\": \"%s\", \"times\": [", i == 0 ? "" : ",", commands[i].label);
    for (int r = 0; r < rounds; ++r) fprintf(json, "%s%.9f", r == 0 ? "" : ", ", commands[i].times[r]);
    fprintf(json, "]}");
  }
  fprintf(json, "\n]}\n");
  return fclose(json) == 0 ? 0 : 1;
}
