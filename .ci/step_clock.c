// Runs one step of CI and measures what it cost: its wall time and the processor time of every
// process it started, however deep. The web engine's processes, its network process and the X
// server of xvfb-run outlive the processes that started them; a shell's `times` never counts
// them, because nobody waits for them. This program makes itself the child subreaper of the
// step, so that every orphan of the step becomes its child, and waits for each one: the kernel
// then adds each process's processor time to this program's count of its children.
//
//   step_clock FIGURES COMMAND [ARGUMENT...]
//
// Runs COMMAND, waits for it and for every process of the step still running after it (for
// up to a minute, then ends them), and writes "WALL PROCESSOR LEFT" into the file FIGURES:
// whole seconds on the clock, whole seconds of processor time (user and system), and the
// number of processes that were still running a minute after the command ended. Exits with the
// command's status. SIGINT, SIGTERM and SIGHUP are passed on to the command.
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t command_pid = 0;
static volatile sig_atomic_t stop_signal = 0;
static volatile sig_atomic_t grace_over = 0;

static void PassOn(int signal_number) {
  stop_signal = signal_number;
  if (command_pid > 0) kill(command_pid, signal_number);
}

static void GraceOver(int signal_number) {
  (void)signal_number;
  grace_over = 1;
}

// Sends `signal_number` to every process whose parent is this one: the orphans of the step.
// Returns how many there were.
static int SignalOrphans(int signal_number) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  const pid_t self = getpid();
  int count = 0;
  struct dirent* entry;
  while ((entry = readdir(proc))) {
    char* end;
    const long pid = strtol(entry->d_name, &end, 10);
    if (*end || pid <= 0) continue;
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* stat = fopen(path, "r");
    if (!stat) continue;
    // The command name, in parentheses, may hold spaces and parentheses: the parent's id follows
    // the last closing one.
    char line[1024];
    const size_t length = fread(line, 1, sizeof line - 1, stat);
    fclose(stat);
    line[length] = '\0';
    const char* after_name = strrchr(line, ')');
    long parent = 0;
    if (after_name && sscanf(after_name + 1, " %*c %ld", &parent) == 1 && parent == self) {
      if (kill((pid_t)pid, signal_number) == 0) ++count;
    }
  }
  closedir(proc);
  return count;
}

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s FIGURES COMMAND [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    perror("step_clock: PR_SET_CHILD_SUBREAPER");
    return 2;
  }
  const double start = Now();
  struct sigaction pass_on = {0};
  pass_on.sa_handler = PassOn;
  sigaction(SIGINT, &pass_on, NULL);
  sigaction(SIGTERM, &pass_on, NULL);
  sigaction(SIGHUP, &pass_on, NULL);
  struct sigaction grace = {0};
  grace.sa_handler = GraceOver;
  sigaction(SIGALRM, &grace, NULL);

  const pid_t child = fork();
  if (child < 0) {
    perror("step_clock: fork");
    return 2;
  }
  if (child == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    execvp(argv[2], argv + 2);
    fprintf(stderr, "step_clock: cannot run %s: %s\n", argv[2], strerror(errno));
    _exit(127);
  }
  command_pid = child;

  int command_status = 0;
  int command_done = 0;
  int left = 0;
  for (;;) {
    int status;
    const pid_t done = waitpid(-1, &status, 0);
    if (done == child) {
      command_done = 1;
      command_pid = 0;
      command_status = status;
      // What the step left running has a minute to end by itself; a stopped step's at once.
      alarm(stop_signal ? 1 : 60);
      continue;
    }
    if (done > 0) continue;
    if (errno == ECHILD) break;
    if (errno != EINTR) {
      perror("step_clock: waitpid");
      break;
    }
    if (command_done && (grace_over || stop_signal)) {
      // Whatever outlived its step is ended, and waited for so that its time counts too.
      grace_over = 0;
      const int signalled = SignalOrphans(left ? SIGKILL : SIGTERM);
      if (!left) left = signalled;
      alarm(5);
    }
  }

  alarm(0);
  struct rusage children;
  getrusage(RUSAGE_CHILDREN, &children);
  const double processor = children.ru_utime.tv_sec + children.ru_utime.tv_usec / 1e6 +
                           children.ru_stime.tv_sec + children.ru_stime.tv_usec / 1e6;
  FILE* figures = fopen(argv[1], "w");
  if (figures) {
    fprintf(figures, "%.0f %.0f %d\n", Now() - start, processor, left);
    fclose(figures);
  }
  if (WIFSIGNALED(command_status)) return 128 + WTERMSIG(command_status);
  return WEXITSTATUS(command_status);
}
