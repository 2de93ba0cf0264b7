#pragma once
// The daily update and news request: the request address, the download of the server's reply
// on a detached thread, and the checks every reply passes before it replaces the "News" store
// file.
//
// The reply is outside input. It is fetched over https only (redirects too), limited in size and
// time, parsed as key/value store text and every field is checked; only a reply that passes is
// moved over the target file (written to a temporary file beside it and renamed). Anything else
// leaves the target untouched.
//
// The request record is shared between its owner (the news panel) and the thread, so a panel
// destroyed during a download leaves the thread valid data. The threads run code of this module,
// which a host may unload once its last plug-in instance is gone: every instance holds a
// NewsRequestModuleUse, and the last one to go waits for the running threads, which the download
// time limit bounds.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Where and how requests are made.
struct NewsRequestSettings
{
  // Address of the update server; empty: no request is ever made.
  std::string endpoint;
  // A CA bundle file to trust instead of the system's (empty: the system's certificates).
  std::string caFile;
  // Limits of one download.
  long connectTimeoutMs = 10000;
  long timeLimitMs = 30000;
  long long maxBytes = 64 * 1024;

  // The build's settings: the endpoint configured for the build (empty by default), system CAs.
  static NewsRequestSettings FromBuild();
};

// The update page address of the build, followed by the build's version text ("...2.5.15").
std::string DefaultUpdatePageUrl();

// The word of each deliverable in the request ("app", "vst3", "vst", "aax"; unknown APIs "app").
const char* RequestFormatWord(int api);

// The OS text of the request: "Linux-" and the kernel release with everything but letters,
// digits, ".", "_", "+" and "-" removed (the address is not percent-encoded), "Linux-Unknown"
// when the release cannot be read. Any thread.
std::string RequestOsText();

// endpoint "?check-for-updates=&type=wx64-" format "-" host "&version=V" the build's version
// ("2.5.15") "&os=" OS text; a negative host id is sent as 0. Empty when the endpoint is empty.
// Pure apart from the OS text.
std::string BuildServerRequestUrl(const std::string& endpoint, int api, int hostId,
                                  const std::string& osText = RequestOsText());

// The result of checking a reply.
struct NewsReplyCheck
{
  bool ok = false;
  std::string reason;  // why it was refused (for tests and logs)
};

// Checks a reply's text: at most maxBytes, valid UTF-8, only section lines, key=value lines and
// brace blocks; a "News" section; "Available Plugin Version" and "News Version", when present,
// plain integers in -1 .. 99999999; the texts within their lengths without control characters
// (line breaks allowed in the content); "News Button URL", when present, an http or https
// address without blanks or control characters. Pure.
NewsReplyCheck CheckNewsReply(const std::string& text, long long maxBytes);

// Whether a button address may be opened: http:// or https:// (any letter case) followed by a
// host, no blanks, quotes or control characters, at most 2048 bytes. Pure.
bool IsOpenableNewsUrl(const std::string& url);

// Downloads url to path with the settings' limits and CA file, checks the reply with
// CheckNewsReply and moves it over path. False, with path untouched, on any failure. Any
// thread; blocks for the transfer.
bool DownloadNewsReply(const std::string& url, const std::string& path, const NewsRequestSettings& settings);

// What the request thread shares with its owner.
struct ServerRequestRecord
{
  std::string url;
  std::string targetPath;
  std::atomic<bool> completed{false};       // set after a good reply; the owner takes it
  std::atomic<int32_t> runningThreads{0};   // this record's threads not yet finished
  std::atomic<int32_t> state{0};            // 0 idle, 1 running, 2 done, 3 failed, 4 no thread
};

class AsyncServerRequest
{
public:
  using Downloader = std::function<bool(const std::string& url, const std::string& path)>;

  AsyncServerRequest();

  // Starts one request on a detached thread unless the state is not 0: state 1, completed
  // false, url and path stored, running threads + 1; the thread downloads with download
  // (DownloadNewsReply with the settings when empty) and ends in state 2 (completed set) or 3.
  // State 4 when no thread could be started. GUI thread.
  void Start(const std::string& url, const std::string& targetPath, const NewsRequestSettings& settings,
             Downloader download = nullptr);

  ServerRequestRecord& Record() { return *mRecord; }
  std::shared_ptr<ServerRequestRecord> SharedRecord() const { return mRecord; }

private:
  std::shared_ptr<ServerRequestRecord> mRecord;
};

// Request threads of the whole module that have not finished. Any thread.
int32_t RunningNewsRequestThreads();

// Waits until no request thread of the module runs, at most timeoutMs. True when none runs.
bool WaitForNewsRequestThreads(long timeoutMs);

// Held by every plug-in instance; the last one destroyed waits for the running request threads
// (at most the download time limit and a margin) so the module is not unloaded under them.
class NewsRequestModuleUse
{
public:
  NewsRequestModuleUse();
  ~NewsRequestModuleUse();
  NewsRequestModuleUse(const NewsRequestModuleUse&) = delete;
  NewsRequestModuleUse& operator=(const NewsRequestModuleUse&) = delete;
  // Instances holding one. Any thread.
  static int32_t Count();
};
