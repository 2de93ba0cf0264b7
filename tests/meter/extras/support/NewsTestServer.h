/*
 * Runs a real https server as a child process for as long as the object lives. The constructor
 * works in steps that depend on each other: a temporary folder, the key and certificate in it,
 * then the script, which reports its port through a file there. If a step fails, port stays 0,
 * which Ready reports.
 */
#pragma once
// The update server of the news tests: a self-signed certificate for 127.0.0.1 made with openssl
// and support/news_test_server.py serving it over https on an ephemeral port. The requests trust
// the certificate through the download's CA file; no other network is used.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace newstest {

class NewsTestServer {
public:
  NewsTestServer() {
    char pattern[] = "/tmp/vtr-news-server-XXXXXX";
    const char* base = std::getenv("XDG_DATA_HOME");
    std::string tmpl = std::string(base ? base : "/tmp") + "/news-server-XXXXXX";
    std::vector<char> buffer(tmpl.begin(), tmpl.end());
    buffer.push_back('\0');
    char* made = mkdtemp(buffer.data());
    mFolder = made ? made : mkdtemp(pattern);
    cert = mFolder + "/cert.pem";
    const std::string key = mFolder + "/key.pem";
    const std::string portFile = mFolder + "/port";
    // Run waits for openssl to end, so both files exist before the server starts. The key has no
    // passphrase, which would need someone to type it, and the address is also given as
    // subjectAltName, where TLS clients look for it.
    if (Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
             "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}) != 0)
      return;
    const std::string script = std::string(VTR_SOURCE_DIR) + "/tests/meter/extras/support/news_test_server.py";
    mPid = Spawn({"python3", script, cert, key, portFile});
    // Polls for about 5 s. The file is opened anew each round, and while it is absent or empty
    // port stays 0.
    for (int i = 0; i < 500 && port == 0; ++i) {
      std::ifstream in(portFile);
      if (in >> port) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~NewsTestServer() {
    // The guard matters: kill with a pid of -1 would signal every process the user may signal.
    // Waiting afterwards keeps the child from staying behind as a zombie.
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      int status = 0;
      waitpid(mPid, &status, 0);
    }
  }
  bool Ready() const { return port != 0; }
  std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }
  // The request lines the server received so far.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    std::ifstream in(mFolder + "/port.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string cert;
  int port = 0;

private:
  static pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which outlive the spawn call; the list must end
    // with a null pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  static int Run(const std::vector<std::string>& args) {
    const pid_t pid = Spawn(args);
    if (pid <= 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1, so callers need only compare with
    // 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string mFolder;
  pid_t mPid = -1;
};

}  // namespace newstest
