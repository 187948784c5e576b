// SPDX-License-Identifier: MIT
// A job-control shell as small as the tests need: it runs one program as a
// job of its own (its own process group, the terminal's foreground), and
// does what a shell does when that job stops and is continued. The tests
// start it as the session's leader in a pseudo-terminal and drive it by
// signals:
//   SIGTSTP   passed on to the job (kill -TSTP);
//   SIGCONT   the job brought back to the foreground and continued (fg);
//   SIGUSR1   the job continued in the background (bg);
//   SIGINT, SIGTERM, SIGHUP  passed on to the job.
// It ends as the job ends, with its exit status or by its signal.
//
// Environment: LOGSNIP_JOB_PROGRAM, the program to run (no arguments);
// LOGSNIP_JOB_REPORT, a file to which it appends one line per event:
//   "job PID", "stopped SIGNAL", "continued", "ended",
//   and "flags F owner O" (the file status flags and SIGIO owner of its
//   standard input, the description it shares with the job) at the start
//   and once the job has ended.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

volatile std::sig_atomic_t g_forward = 0;     // a signal to pass on, or 0
volatile std::sig_atomic_t g_foreground = 0;  // fg asked
volatile std::sig_atomic_t g_background = 0;  // bg asked

extern "C" void OnForward(int signal_number) {
  g_forward = signal_number;
}
extern "C" void OnForeground(int /*signal_number*/) {
  g_foreground = 1;
}
extern "C" void OnBackground(int /*signal_number*/) {
  g_background = 1;
}
// Only ends the wait: the job's state is then looked at.
extern "C" void OnChild(int /*signal_number*/) {}

void Report(const char* path, const std::string& line) {
  if (path == nullptr) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fputs((line + "\n").c_str(), file);
    std::fclose(file);
  }
}

std::string Flags() {
  return "flags " + std::to_string(fcntl(STDIN_FILENO, F_GETFL)) + " owner " +
         std::to_string(fcntl(STDIN_FILENO, F_GETOWN));
}

void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

int main() {
  const char* program = std::getenv("LOGSNIP_JOB_PROGRAM");
  const char* report = std::getenv("LOGSNIP_JOB_REPORT");
  if (program == nullptr) return 127;
  // A shell may give the terminal to its jobs and take it back.
  std::signal(SIGTTOU, SIG_IGN);
  std::signal(SIGTTIN, SIG_IGN);
  Report(report, Flags());
  const pid_t job = fork();
  if (job < 0) return 126;
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    std::signal(SIGTTOU, SIG_DFL);
    std::signal(SIGTTIN, SIG_DFL);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(STDIN_FILENO, job);
  Report(report, "job " + std::to_string(job));
  // The signals it acts on are let in only while it waits for one, so that
  // none can come between a look and the wait and be left unanswered (a
  // fg asked just after a stop was reported, say).
  sigset_t handled;
  sigemptyset(&handled);
  for (int signal_number : {SIGTSTP, SIGINT, SIGTERM, SIGHUP, SIGCONT, SIGUSR1, SIGCHLD}) {
    sigaddset(&handled, signal_number);
  }
  sigset_t waiting_mask;
  sigprocmask(SIG_BLOCK, &handled, &waiting_mask);
  for (int signal_number : {SIGTSTP, SIGINT, SIGTERM, SIGHUP}) Handle(signal_number, OnForward);
  Handle(SIGCONT, OnForeground);
  Handle(SIGUSR1, OnBackground);
  Handle(SIGCHLD, OnChild);
  for (;;) {
    int status = 0;
    const pid_t waited = waitpid(job, &status, WUNTRACED | WNOHANG);
    if (waited == 0 && g_forward == 0 && g_foreground == 0 && g_background == 0) {
      sigsuspend(&waiting_mask);
      continue;
    }
    if (const int forward = g_forward; forward != 0) {
      g_forward = 0;
      kill(job, forward);
    }
    if (g_foreground != 0) {
      g_foreground = 0;
      tcsetpgrp(STDIN_FILENO, job);
      Report(report, "continued");
      kill(-job, SIGCONT);
    }
    if (g_background != 0) {
      g_background = 0;
      Report(report, "continued");
      kill(-job, SIGCONT);
    }
    if (waited != job) continue;
    if (WIFSTOPPED(status)) {
      tcsetpgrp(STDIN_FILENO, getpgrp());
      Report(report, "stopped " + std::to_string(WSTOPSIG(status)));
      continue;
    }
    tcsetpgrp(STDIN_FILENO, getpgrp());
    Report(report, Flags());
    Report(report, "ended");
    if (WIFSIGNALED(status)) {
      std::signal(WTERMSIG(status), SIG_DFL);
      sigprocmask(SIG_SETMASK, &waiting_mask, nullptr);
      kill(getpid(), WTERMSIG(status));
      return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
  }
}
