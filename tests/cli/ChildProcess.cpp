/*
 * Starts programs in two ways. The collecting way forks, points the child's output at pipes, reads
 * both pipes to their end and then reaps the child for its exit code. The other way spawns vtr2
 * with its output discarded and hands back the process id without waiting.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

std::string Vtr2BinaryPath()
{
  return std::string(VTR_BINARY_DIR) + "/cli/vtr2";
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments)
{
  return RunChildWritingTo(-1, program, arguments);
}

ChildResult RunChildWritingTo(int stdoutFd, const std::string& program, const std::vector<std::string>& arguments)
{
  ChildResult result;
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec keeps the raw pipe ends out of the program; the copies dup2 makes below stay
  // open across execv.
  if (pipe2(outPipe, O_CLOEXEC) != 0)
    return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0)
  {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0)
  {
    dup2(stdoutFd >= 0 ? stdoutFd : outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    execv(program.c_str(), argv.data());
    // Reached when execv fails: the caller sees exit code 127, and _exit skips the exit handlers
    // inherited from the parent.
    _exit(127);
  }
  // The parent's write ends must go, or the reads below would not see end of file after the child
  // ends.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0)
  {
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0)
  {
    // Waiting on both pipes at once keeps a child from blocking on a full stderr pipe while stdout
    // is being read.
    if (poll(fds, 2, -1) < 0)
    {
      if (errno == EINTR)
        continue;
      break;
    }
    for (int i = 0; i < 2; ++i)
    {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0)
        sinks[i]->append(buffer, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR)
      {
        close(fds[i].fd);
        // poll skips a negative descriptor, so the finished pipe drops out.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
  {
  }
  if (WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  return result;
}

// Starts vtr2 with its output thrown away; returns its process id.
pid_t StartVtr2(const std::vector<std::string>& args)
{
  const std::string program = Vtr2BinaryPath();
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}
