/*
 * Drives the desktop's helper programs and libcurl for the GUI. A chooser call goes in steps:
 * FindChooser picks the program, an argument builder makes its command line, the caller runs it,
 * and FirstLine with ApplyDefaultExtension, or ParseChosenColor, turns the output into a value.
 * Each argument is its own vector element and no shell quoting is added. The download stands apart
 * from this: it fills a temporary file and publishes it under the final name once the transfer has
 * succeeded.
 */
#include "WDL/IPlug/platform/DesktopServices.h"

#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <system_error>

#include "WDL/IPlug/platform/ChildProcess.h"
#include "WDL/IPlug/util/FilePaths.h"

namespace {

std::vector<std::string> SplitExtensions(const std::string& extensions) {
  std::vector<std::string> out;
  std::istringstream in(extensions);
  std::string e;
  while (in >> e) out.push_back(e);
  return out;
}

// "a.wav" with "/tmp" gives "/tmp/a.wav"; an empty name with "/tmp" gives "/tmp/", a start folder
// without a name. When both are empty the result is empty too, and the callers test for that.
std::string JoinStartPath(const std::string& fileName, const std::string& folder) {
  // An absolute file name wins; otherwise folder/name. A relative result is made absolute so
  // that it can never be taken for an option.
  std::string p;
  if (!fileName.empty() && fileName[0] == '/') p = fileName;
  else if (!folder.empty()) p = folder + (folder.back() == '/' ? "" : "/") + fileName;
  else p = fileName;
  if (!p.empty() && p[0] != '/') {
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(p, ec);
    if (!ec) p = abs.string();
  }
  return p;
}

}  // namespace

ChooserProgram FindChooser() {
  if (ProgramExists("zenity")) return ChooserProgram::kZenity;
  if (ProgramExists("kdialog")) return ChooserProgram::kKdialog;
  return ChooserProgram::kNone;
}

std::vector<std::string> FileChooserArgs(ChooserProgram program, bool save, const std::string& fileName,
                                         const std::string& folder, const std::string& extensions) {
  const std::vector<std::string> exts = SplitExtensions(extensions);
  std::string patterns;
  // "wav mp3" becomes "*.wav *.mp3". Without extensions the string stays empty and no filter
  // argument is passed at all.
  for (const std::string& e : exts) patterns += (patterns.empty() ? "" : " ") + std::string("*.") + e;
  const std::string start = JoinStartPath(fileName, folder);
  std::vector<std::string> a;
  if (program == ChooserProgram::kZenity) {
    a = {"zenity", "--file-selection"};
    if (save) {
      a.push_back("--save");
      a.push_back("--confirm-overwrite");
    }
    if (!start.empty()) a.push_back("--filename=" + start);
    if (!patterns.empty()) a.push_back("--file-filter=" + patterns);
  } else if (program == ChooserProgram::kKdialog) {
    a = {"kdialog", save ? "--getsavefilename" : "--getopenfilename"};
    // kdialog takes the start path and the filter as positional values: absolute paths only.
    a.push_back(start.empty() ? JoinStartPath(".", "") : start);
    if (!patterns.empty()) a.push_back(patterns);
  }
  return a;
}

std::vector<std::string> FolderChooserArgs(ChooserProgram program, const std::string& title) {
  if (program == ChooserProgram::kZenity)
    return {"zenity", "--file-selection", "--directory", "--title=" + title};
  if (program == ChooserProgram::kKdialog)
    return {"kdialog", "--title=" + title, "--getexistingdirectory", JoinStartPath(".", "")};
  return {};
}

std::vector<std::string> ColorChooserArgs(ChooserProgram program, int r, int g, int b,
                                          const std::string& title) {
  char rgb[64];
  if (program == ChooserProgram::kZenity) {
    std::snprintf(rgb, sizeof rgb, "--color=rgb(%d,%d,%d)", r, g, b);
    std::vector<std::string> a = {"zenity", "--color-selection", rgb};
    if (!title.empty()) a.push_back("--title=" + title);
    return a;
  }
  if (program == ChooserProgram::kKdialog) {
    // The mask with 255 holds each component to two hex digits, so the value keeps its #rrggbb
    // form even for numbers outside 0 to 255.
    std::snprintf(rgb, sizeof rgb, "--default=#%02x%02x%02x", r & 255, g & 255, b & 255);
    std::vector<std::string> a = {"kdialog", "--getcolor", rgb};
    if (!title.empty()) a.push_back("--title=" + title);
    return a;
  }
  return {};
}

// With "wav mp3", a save to "/a/song" gives "/a/song.wav" and "/a/song.mp3" stays as it is. An
// open, a cancelled dialog (empty name) and an empty extension list return the name unchanged.
std::string ApplyDefaultExtension(const std::string& chosen, const std::string& extensions, bool save) {
  if (!save || chosen.empty()) return chosen;
  const std::vector<std::string> exts = SplitExtensions(extensions);
  if (exts.empty()) return chosen;
  const size_t slash = chosen.rfind('/');
  const std::string base = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // The dot must have text on both sides within the last path component. So ".take" counts as
  // having no extension and becomes ".take.wav", and a dot in a folder name is not looked at.
  if (dot != std::string::npos && dot > 0 && dot + 1 < base.size()) return chosen;
  std::string out = chosen;
  // "song." loses its dot first, which gives "song.wav" and not "song..wav".
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out + "." + exts[0];
}

// r, g and b are written after all checks have passed, so on false the caller's colour is
// unchanged. "#ff8000" gives 255, 128, 0.
bool ParseChosenColor(const std::string& answer, int& r, int& g, int& b) {
  const std::string s = FirstLine(answer);
  int rr, gg, bb;
  char tail = 0;
  double a;
  // The character read after the last number must be the closing bracket; this is how an answer
  // cut off in the middle is told from a complete one.
  if (std::sscanf(s.c_str(), "rgb(%d,%d,%d%c", &rr, &gg, &bb, &tail) == 4 && tail == ')') {
  } else if (std::sscanf(s.c_str(), "rgba(%d,%d,%d,%lf%c", &rr, &gg, &bb, &a, &tail) == 5 && tail == ')') {
  } else if (s.size() == 7 && s[0] == '#' && std::sscanf(s.c_str() + 1, "%2x%2x%2x", reinterpret_cast<unsigned*>(&rr),
                                                         reinterpret_cast<unsigned*>(&gg),
                                                         reinterpret_cast<unsigned*>(&bb)) == 3) {
  } else {
    return false;
  }
  if (rr < 0 || rr > 255 || gg < 0 || gg > 255 || bb < 0 || bb > 255) return false;
  r = rr;
  g = gg;
  b = bb;
  return true;
}

// The answer is the exit code: 0 means yes. A "no", a closed dialog, a crash and a program that
// did not start all count as no.
bool AskYesNo(ChooserProgram program, const std::string& title, const std::string& question) {
  std::vector<std::string> a;
  if (program == ChooserProgram::kZenity) a = {"zenity", "--question", "--title=" + title, "--text=" + question};
  else if (program == ChooserProgram::kKdialog) a = {"kdialog", "--title=" + title, "--yesno", question};
  else return false;
  const ChildResult r = RunChildProcess(a, false);
  return r.started && r.exited && r.exitCode == 0;
}

std::string FirstLine(const std::string& output) {
  const size_t nl = output.find('\n');
  std::string s = nl == std::string::npos ? output : output.substr(0, nl);
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

bool RevealPathInFileManager(const std::string& path, bool select) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) return false;
  // A path that is a file, or that does not exist, is replaced by its parent folder, so that
  // xdg-open does not start the application for that file.
  if (select || !std::filesystem::is_directory(p, ec)) p = p.parent_path();
  const ChildResult r = RunChildProcess({"xdg-open", p.string()}, false, 30000);
  return r.started && r.exited && r.exitCode == 0;
}

bool IsWebAddress(const std::string& url) {
  auto starts = [&url](const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
      if (i >= url.size()) return false;
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return url.size() > i;
  };
  return starts("http://") || starts("https://");
}

bool OpenWebAddress(const std::string& url) {
  if (!IsWebAddress(url)) return false;
  return StartDetachedProcess({"xdg-open", url});
}

namespace {

struct DownloadSink {
  FILE* file = nullptr;
  long long written = 0;
  long long limit = 0;
};

// libcurl calls this for each piece of the body. A return value other than the number of bytes
// offered makes it abort the transfer with an error, which is how both the size limit and a full
// disk end the download.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<DownloadSink*>(user);
  const size_t bytes = size * count;
  if (sink->written + static_cast<long long>(bytes) > sink->limit) return 0;  // ends the transfer
  if (std::fwrite(data, 1, bytes, sink->file) != bytes) return 0;
  sink->written += static_cast<long long>(bytes);
  return bytes;
}

}  // namespace

bool DownloadUrlToFile(const std::string& url, const std::string& path, long connectTimeoutMs,
                       long totalTimeoutMs, long long maxBytes) {
  if (url.compare(0, 8, "https://") != 0 || path.empty()) return false;
  static std::once_flag once;
  // The global set-up of libcurl must not run twice at the same time, and downloads may start on
  // several threads, so it is done once under call_once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  static std::atomic<unsigned> counter{0};
  // The process id and the counter keep two downloads to the same path, from this or another
  // process, from writing into one temporary file.
  const std::string temp = path + ".download-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  DownloadSink sink;
  sink.limit = maxBytes;
  sink.file = std::fopen(temp.c_str(), "wb");
  if (!sink.file) return false;
  CURL* curl = curl_easy_init();
  bool ok = false;
  if (curl) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // This refuses a body whose announced length is too large before it is read; WriteBody still
    // counts the bytes, for a server that announces no length.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // safe from worker threads
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
  }
  // Publishing works on the descriptor, which knows nothing of bytes still in the stdio buffer.
  // Without this flush the end of the file could be missing, and a write error would go unnoticed.
  if (std::fflush(sink.file) != 0) ok = false;
  // A FIFO or a device at the path stays: the download replaces only a regular file.
  const bool published = ok && PublishWrittenFile(fileno(sink.file), temp, path, true);
  std::fclose(sink.file);
  std::error_code ec;
  if (!published) std::filesystem::remove(temp, ec);
  return published;
}
