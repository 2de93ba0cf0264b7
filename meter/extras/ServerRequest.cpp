/*
 * Builds the address of the news request, downloads the reply on a detached thread and puts it in
 * place of the news file only after checking it. DownloadNewsReply writes to a temporary file,
 * reads it back, passes the text to CheckNewsReply and publishes it if each step succeeded.
 * AsyncServerRequest reports progress through a shared record, which the thread keeps alive by
 * itself. Two module-wide counters, of running threads and of module users, let the last user wait
 * for threads still inside this code.
 */
#include "meter/extras/ServerRequest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include <curl/curl.h>
#include <unistd.h>

#include "VantrelNewsEndpoints.h"
#include "VantrelVersion.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/util/TextHelpers.h"

namespace {

// No download may run longer than this, whatever the settings say: it bounds the wait of the
// last instance for the request threads.
constexpr long kLongestTimeLimitMs = 30000;
// Added to the longest download time for the work around the transfer, giving a wait of at most 32
// seconds.
constexpr long kWaitMarginMs = 2000;

constexpr size_t kMaxTitleBytes = 256;
constexpr size_t kMaxButtonBytes = 64;
constexpr size_t kMaxContentBytes = 32 * 1024;
constexpr size_t kMaxUrlBytes = 2048;

std::atomic<int32_t> gRunningThreads{0};
std::atomic<int32_t> gModuleUsers{0};

// Checks the byte sequences strictly: the lead byte gives the number of continuation bytes, and
// 0xC0 and 0xC1 are refused because they could only start overlong forms.
bool IsUtf8(const std::string& s)
{
  size_t i = 0;
  while (i < s.size())
  {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int more = 0;
    if (c < 0x80)
      more = 0;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
      more = 1;
    else if ((c & 0xF0) == 0xE0)
      more = 2;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
      more = 3;
    else
      return false;
    // Catches a character cut off at the end: E2 82 alone has i = 0, more = 2 and size 2, so it
    // fails before s[2] is read.
    if (more > 0 && i + static_cast<size_t>(more) >= s.size())
      return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) != 0x80)
        return false;
    if (more == 2)
    {
      const unsigned char d = static_cast<unsigned char>(s[i + 1]);
      // E0 followed by less than A0 is an overlong form, and ED followed by A0 or more is a UTF-16
      // surrogate.
      if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0))
        return false;
    }
    if (more == 3)
    {
      const unsigned char d = static_cast<unsigned char>(s[i + 1]);
      // F0 followed by less than 90 is overlong, and F4 followed by 90 or more lies above
      // U+10FFFF.
      if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90))
        return false;
    }
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

// Works on bytes, so the parts of multi-byte characters, all 0x80 or higher, pass. A carriage
// return counts as a control character even where line breaks are allowed.
bool HasControl(const std::string& s, bool allowLineBreaks)
{
  for (unsigned char c : s)
  {
    if (allowLineBreaks && (c == '\n' || c == '\t'))
      continue;
    if (c < 0x20 || c == 0x7F)
      return true;
  }
  return false;
}

// Every line outside a brace block is empty, a "[section]" line or a "key=value" line; a value
// that opens a brace block without closing it continues on the next lines until one ends in "}".
bool LinesAreWellFormed(const std::string& text, std::string& why)
{
  bool inBlock = false;
  size_t start = 0;
  int number = 0;
  // The test includes start == size, so empty text and text ending in a line break both yield one
  // last empty line, which is accepted.
  while (start <= text.size())
  {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    ++number;
    if (inBlock)
    {
      // Inside a block only the closing brace at a line's end matters; lines that look like
      // sections or lack a "=" are plain content there.
      if (!line.empty() && line.back() == '}')
        inBlock = false;
    }
    else if (!line.empty())
    {
      if (line.front() == '[')
      {
        // The shortest section line accepted is one like "[a]"; "[]" fails on its length.
        if (line.back() != ']' || line.size() < 3)
        {
          why = "damaged section line " + std::to_string(number);
          return false;
        }
      }
      else
      {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
        {
          why = "line " + std::to_string(number) + " is not key=value";
          return false;
        }
        const std::string value = line.substr(eq + 1);
        // "{abc" opens a block that runs on, while "{}" and "{abc}" are complete on their own
        // line.
        if (!value.empty() && value.front() == '{' && (value.size() < 2 || value.back() != '}'))
          inBlock = true;
      }
    }
    if (end == text.size())
      break;
    start = end + 1;
  }
  if (inBlock)
  {
    why = "a brace block is not closed";
    return false;
  }
  return true;
}

// Looks only in the first section of that name. The pointer refers into the caller's vector and is
// valid only while that stays alive and unchanged; null means the section or the key is missing.
const SettingsEntry* FindEntry(const std::vector<SettingsSection>& sections, const char* section, const char* key)
{
  for (const SettingsSection& s : sections)
    if (s.name == section)
    {
      for (const SettingsEntry& e : s.entries)
        if (e.key == key)
          return &e;
      return nullptr;
    }
  return nullptr;
}

bool HasSection(const std::vector<SettingsSection>& sections, const char* name)
{
  return std::any_of(sections.begin(), sections.end(), [&](const SettingsSection& s) { return s.name == name; });
}

struct Sink
{
  FILE* file = nullptr;
  long long written = 0;
  long long limit = 0;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
  auto* sink = static_cast<Sink*>(user);
  const size_t bytes = size * count;
  // Checked before writing, so the file never grows past the limit. libcurl takes any return value
  // other than the byte count as a write error and stops.
  if (sink->written + static_cast<long long>(bytes) > sink->limit)
    return 0;  // ends the transfer with an error
  if (std::fwrite(data, 1, bytes, sink->file) != bytes)
    return 0;
  sink->written += static_cast<long long>(bytes);
  return bytes;
}

bool ReadFile(const std::string& path, long long limit, std::string& out)
{
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  out.clear();
  char buffer[4096];
  size_t n = 0;
  bool ok = true;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
  {
    out.append(buffer, n);
    // Tested after each chunk, so at most one 4096-byte buffer beyond the limit is held. On
    // failure out keeps what was read so far.
    if (static_cast<long long>(out.size()) > limit)
    {
      ok = false;
      break;
    }
  }
  if (std::ferror(f))
    ok = false;
  std::fclose(f);
  return ok;
}

}  // namespace

NewsRequestSettings NewsRequestSettings::FromBuild()
{
  NewsRequestSettings s;
  s.endpoint = VTR_UPDATE_SERVER_ENDPOINT;
  return s;
}

std::string DefaultUpdatePageUrl() { return std::string(VTR_UPDATE_PAGE_URL) + kPlugVersionText; }

const char* RequestFormatWord(int api)
{
  switch (api)
  {
  case kAPIVST3: return "vst3";
  case kAPIVST2: return "vst";
  case kAPIAAX: return "aax";
  default: return "app";
  }
}

std::string RequestOsText()
{
  const std::string raw = GetOSVersionString();
  // The prefix is removed here and added again at the end, so it appears once whether or not the
  // system text had it.
  std::string release = raw.compare(0, 6, "Linux-") == 0 ? raw.substr(6) : raw;
  std::string kept;
  // The result goes into the address without escaping, so other characters are dropped: "Linux-6.1
  // (x)" becomes "Linux-6.1x".
  for (char c : release)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
        c == '+' || c == '-')
      kept += c;
  return "Linux-" + (kept.empty() ? std::string("Unknown") : kept);
}

std::string BuildServerRequestUrl(const std::string& endpoint, int api, int hostId, const std::string& osText)
{
  // An empty endpoint gives an empty address, which DownloadNewsReply refuses without touching the
  // network.
  if (endpoint.empty())
    return std::string();
  // A negative host id is sent as 0, so VST3 with id -1 gives "type=wx64-vst3-0". osText is
  // inserted as it is and must already suit an address.
  return endpoint + "?check-for-updates=&type=wx64-" + RequestFormatWord(api) + "-" +
         std::to_string(hostId < 0 ? 0 : hostId) + "&version=V" + kPlugVersionText + "&os=" + osText;
}

bool IsOpenableNewsUrl(const std::string& url)
{
  if (url.empty() || url.size() > kMaxUrlBytes)
    return false;
  std::string lower;
  for (size_t i = 0; i < url.size() && i < 8; ++i)
    lower += static_cast<char>(url[i] >= 'A' && url[i] <= 'Z' ? url[i] - 'A' + 'a' : url[i]);
  size_t hostStart = 0;
  if (lower.compare(0, 8, "https://") == 0)
    hostStart = 8;
  else if (lower.compare(0, 7, "http://") == 0)
    hostStart = 7;
  else
    return false;
  if (hostStart >= url.size() || url[hostStart] == '/')
    return false;
  // Bytes from 0x80 up pass this loop and are left to the UTF-8 check below.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '`')
      return false;
  return IsUtf8(url);
}

// Runs from cheap to detailed: size, encoding, line shape, then the parsed fields. The first
// failure sets the reason and ends the check. Only the News section itself is required; the
// individual keys are checked when present and may be missing.
NewsReplyCheck CheckNewsReply(const std::string& text, long long maxBytes)
{
  NewsReplyCheck r;
  if (static_cast<long long>(text.size()) > maxBytes)
  {
    r.reason = "reply too large";
    return r;
  }
  // The store's format ends lines with "\n" alone; a "\r" would stay in the values.
  if (!IsUtf8(text) || text.find('\0') != std::string::npos || text.find('\r') != std::string::npos)
  {
    r.reason = "reply is not UTF-8 text";
    return r;
  }
  // The raw lines are checked before parsing, and the function fills in the reason itself.
  if (!LinesAreWellFormed(text, r.reason))
    return r;
  const std::vector<SettingsSection> sections = SettingsStore::ParseText(text);
  if (!HasSection(sections, kNewsSection))
  {
    r.reason = "reply has no News section";
    return r;
  }
  for (const char* key : {"Available Plugin Version", "News Version"})
    if (const SettingsEntry* e = FindEntry(sections, kNewsSection, key))
      if (e->type != kSettingsInteger || e->integer < -1 || e->integer > 99999999)
      {
        r.reason = std::string(key) + " is not a version number";
        return r;
      }
  const struct
  {
    const char* key;
    size_t limit;
    bool lineBreaks;
  } texts[] = {{"News Title", kMaxTitleBytes, false},
               {"News Content Text", kMaxContentBytes, true},
               {"News Button Text", kMaxButtonBytes, false},
               {"News Skip Button Text", kMaxButtonBytes, false}};
  for (const auto& t : texts)
    if (const SettingsEntry* e = FindEntry(sections, kNewsSection, t.key))
      if (e->text.size() > t.limit || HasControl(e->text, t.lineBreaks))
      {
        r.reason = std::string(t.key) + " is too long or holds control characters";
        return r;
      }
  // A missing address is accepted, but one that is present and empty fails.
  if (const SettingsEntry* e = FindEntry(sections, kNewsSection, "News Button URL"))
    if (!IsOpenableNewsUrl(e->text))
    {
      r.reason = "News Button URL is not an http or https address";
      return r;
    }
  r.ok = true;
  return r;
}

bool DownloadNewsReply(const std::string& url, const std::string& path, const NewsRequestSettings& settings)
{
  // This test is case-sensitive, unlike the one for the button's address, and accepts https only.
  if (url.compare(0, 8, "https://") != 0 || path.empty() || settings.maxBytes <= 0)
    return false;
  static std::once_flag once;
  // Requests may run on several threads at once, so libcurl's global setup is done exactly once,
  // before the first handle is created.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  static std::atomic<unsigned> counter{0};
  // The process id separates several hosts using the same news file, and the counter separates
  // threads within one process.
  const std::string temp = path + ".download-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  Sink sink;
  sink.limit = settings.maxBytes;
  sink.file = std::fopen(temp.c_str(), "wb");
  if (!sink.file)
    return false;
  // For libcurl a timeout of 0 means no limit, so the lower bound is 1 ms; a setting of 60000 is
  // cut to 30000.
  const long timeLimit = std::clamp(settings.timeLimitMs, 1L, kLongestTimeLimitMs);
  bool ok = false;
  if (CURL* curl = curl_easy_init())
  {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // Holds redirects to https as well; the test at the top sees only the first address.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    // Ends a transfer early when the announced length is too large. A server need not announce
    // one, so WriteBody counts the real bytes as well.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxBytes));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::clamp(settings.connectTimeoutMs, 1L, timeLimit));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeLimit);
    // Keeps libcurl from using signals for timeouts, which would affect the whole host process and
    // its other threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Without this an HTTP error page, such as a 404, would count as a successful transfer.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty())
      curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
  }
  // ReadFile opens the file by name, so bytes still in this stream's buffer have to be written out
  // first. The stream stays open because publishing needs its descriptor.
  if (std::fflush(sink.file) != 0)
    ok = false;
  std::string text;
  if (ok)
    ok = ReadFile(temp, settings.maxBytes, text) && CheckNewsReply(text, settings.maxBytes).ok;
  // The reply takes the news file's place only where that is a regular file (or nothing): a
  // FIFO or a device there stays.
  const bool published = ok && PublishWrittenFile(fileno(sink.file), temp, path, true);
  std::fclose(sink.file);
  // With an error code the removal does not throw when the file cannot be deleted.
  std::error_code ec;
  if (!published)
    std::filesystem::remove(temp, ec);
  return published;
}

AsyncServerRequest::AsyncServerRequest() : mRecord(std::make_shared<ServerRequestRecord>()) {}

void AsyncServerRequest::Start(const std::string& url, const std::string& targetPath,
                               const NewsRequestSettings& settings, Downloader download)
{
  ServerRequestRecord& r = *mRecord;
  // State 0 is idle, 1 running, 2 succeeded, 3 failed and 4 means no thread could be started. Any
  // state but 0 makes Start return without effect, so a new request needs the state put back to 0
  // first.
  if (r.state.load() != 0)
    return;
  r.state.store(1);
  r.completed.store(false);
  r.url = url;
  r.targetPath = targetPath;
  // Both counters rise before the thread exists, so a waiter cannot read 0 while one is about to
  // start.
  r.runningThreads.fetch_add(1);
  gRunningThreads.fetch_add(1);
  if (!download)
    download = [settings](const std::string& u, const std::string& p) { return DownloadNewsReply(u, p, settings); };
  try
  {
    // The thread works on its own copies of the address and path: the owner may write the
    // record's strings again for a later request while a hung one still runs.
    std::thread([record = mRecord, download = std::move(download), url, targetPath]() mutable {
      const bool ok = download(url, targetPath);
      if (ok)
      {
        // The state is written before completed, so whoever sees completed set already finds the
        // result.
        record->state.store(2);
        record->completed.store(true);
      }
      else
        record->state.store(3);
      record->runningThreads.fetch_sub(1);
      // The callable and the record are released before the global count falls, because their
      // destructors may still run code of this module.
      download = nullptr;
      record.reset();
      // Last: from here on the thread touches nothing of the module but its return.
      gRunningThreads.fetch_sub(1);
    }).detach();
  }
  catch (...)
  {
    // No thread took over, so both counts raised above are taken back here; otherwise the last
    // module user would wait for a thread that never ran.
    r.state.store(4);
    r.runningThreads.fetch_sub(1);
    gRunningThreads.fetch_sub(1);
  }
}

int32_t RunningNewsRequestThreads() { return gRunningThreads.load(); }

// Polls every 5 ms. Returns true at once when nothing runs, and false when threads are left at the
// deadline; with a timeout of 0 it is a plain check.
bool WaitForNewsRequestThreads(long timeoutMs)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (gRunningThreads.load() > 0)
  {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

NewsRequestModuleUse::NewsRequestModuleUse() { gModuleUsers.fetch_add(1); }

NewsRequestModuleUse::~NewsRequestModuleUse()
{
  // fetch_sub returns the count before the decrease, so 1 marks the last user; earlier ones leave
  // without waiting.
  if (gModuleUsers.fetch_sub(1) == 1 && gRunningThreads.load() > 0)
  {
    // Every download ends within the longest time limit, so this wait is bounded.
    if (WaitForNewsRequestThreads(kLongestTimeLimitMs + kWaitMarginMs))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // lets the last one return
  }
}

int32_t NewsRequestModuleUse::Count() { return gModuleUsers.load(); }
