/*
 * Checks the news request from its query text to the file on disk. Plain functions come first:
 * building the URL, judging a reply's text and deciding which links may open. The fixture tests
 * then let an AsyncServerRequest fetch from a local https server on its own thread and follow its
 * record, whose state is 1 while running, 2 after success and 3 after failure. A reply replaces
 * the target file only when it is accepted, so the refusal tests compare the old contents
 * afterwards. Threads may outlive the request object, which is why the last tests also watch the
 * module-wide thread count.
 */
#include "meter/extras/ServerRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "VantrelNewsEndpoints.h"
#include "VantrelVersion.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/extras/support/NewsTestServer.h"
#include "kit/SpecialFiles.h"

namespace {

// A file that can't be opened reads as empty text, since the iterator of a failed stream is at its
// end at once.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the whole text is in the file before a request is started.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Waits until the record leaves the running state.
int32_t WaitForEnd(ServerRequestRecord& r, int ms = 20000) {
  // Polls every 5 ms, so 20000 ms means 4000 tries. On a timeout the state is still 1, which then
  // fails the caller's comparison.
  for (int i = 0; i < ms / 5 && r.state.load() == 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return r.state.load();
}

// One https server serves the whole suite, while each test gets its own settings, folder and
// target file.
class NewsServerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { server = new newstest::NewsTestServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server->Ready()) << "the https test server did not start (openssl, python3)";
    settings.caFile = server->cert;
    // Short enough that a reply that hangs ends well inside the 5 second bounds the tests put on
    // it.
    settings.timeLimitMs = 1500;
    // XDG_DATA_HOME must be set, because a path can't be built from a null pointer. The test's
    // name in the folder keeps the file counts of one test apart from the files of another.
    folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) /
             ("news-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(folder);
    target = (folder / "News").string();
  }
  static newstest::NewsTestServer* server;
  NewsRequestSettings settings;
  std::filesystem::path folder;
  std::string target;
};
newstest::NewsTestServer* NewsServerTest::server = nullptr;

}  // namespace

TEST(ServerRequestUrl, CarriesBuildTypeVersionAndOsWithoutBlanks) {
  // The version is the build's own (the project version), as the About box shows it: the request
  // and the update page follow a version change without a second place to edit.
  const std::string version = kPlugVersionText;
  EXPECT_EQ(BuildServerRequestUrl("https://u.example/check", kAPIStandalone, 24, "Linux-6.1.0-18-amd64"),
            "https://u.example/check?check-for-updates=&type=wx64-app-24&version=V" + version +
                "&os=Linux-6.1.0-18-amd64");
  EXPECT_EQ(BuildServerRequestUrl("https://u.example/c", kAPIVST3, 3, "Linux-6.1"),
            "https://u.example/c?check-for-updates=&type=wx64-vst3-3&version=V" + version + "&os=Linux-6.1");
  EXPECT_EQ(DefaultUpdatePageUrl(), std::string(VTR_UPDATE_PAGE_URL) + version);
  // A negative number is written as 0. The & in the searched text makes sure that the number ends
  // there.
  EXPECT_NE(BuildServerRequestUrl("https://u.example/c", kAPIVST2, -1, "x").find("type=wx64-vst-0&"), std::string::npos);
  EXPECT_NE(BuildServerRequestUrl("https://u.example/c", kAPIAAX, 7, "x").find("type=wx64-aax-7&"), std::string::npos);
  // No endpoint, no request.
  EXPECT_EQ(BuildServerRequestUrl("", kAPIStandalone, 24, "Linux-6.1"), "");
  // The build's endpoint is empty by default.
  EXPECT_EQ(NewsRequestSettings::FromBuild().endpoint, "");

  const std::string os = RequestOsText();
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(os.rfind("Linux-", 0), 0u);
  EXPECT_GT(os.size(), 6u);
  // The text goes into the query as it is, so a blank, & or = in it would damage the request.
  for (char c : os) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || std::string("._+-").find(c) != std::string::npos) << os;
}

TEST(NewsReplyCheck, AcceptsStoreTextAndRefusesEverythingElse) {
  const std::string good =
      "[News]\nAvailable Plugin Version=20600\nNews Version=4\nNews Title=T\n"
      "News Content Text={line one\nline two}\nNews Button Text=GO\nNews Skip Button Text=EXIT\n"
      "News Button URL=https://www.vantrel.com/x?a=1\n";
  EXPECT_TRUE(CheckNewsReply(good, 65536).ok) << CheckNewsReply(good, 65536).reason;
  // One known key is enough; the other keys may be missing.
  EXPECT_TRUE(CheckNewsReply("[News]\nNews Title=only a title\n", 65536).ok);
  EXPECT_TRUE(CheckNewsReply("[News]\nNews Title=Grüße, 日本語 🎧\n", 65536).ok);

  // Each entry names its case for the failure message. The first exceeds the 65536 byte limit with
  // its 70000 extra bytes. The NUL case gives its length, 21, because a plain C string would end
  // at the zero byte. Among the UTF-8 cases, C3 must be followed by a byte from 80 to BF, which 28
  // is not; ED A0 80 would encode the surrogate D800, and C0 AF is a two-byte spelling of the
  // one-byte slash.
  struct Case {
    const char* what;
    std::string text;
  } refused[] = {
      {"too large", good + std::string(70000, 'x')},
      {"no News section", "[Other]\nNews Title=x\n"},
      {"html", "<html>error</html>\n"},
      {"CR line ends, which the store would keep in the values", "[News]\r\nNews Version=3\r\n"},
      {"damaged section", "[News\nNews Title=x\n"},
      {"brace block not closed", "[News]\nNews Content Text={a\nb\n"},
      {"version not a number", "[News]\nAvailable Plugin Version=soon\n"},
      {"version out of range", "[News]\nNews Version=123456789012\n"},
      {"invalid UTF-8", "[News]\nNews Title=\xC3\x28\n"},
      {"cut UTF-8", "[News]\nNews Title=caf\xC3"},
      {"cut four-byte UTF-8", "[News]\nNews Title=\xF0\x9F\x8E"},
      {"encoded surrogate", "[News]\nNews Title=\xED\xA0\x80\n"},
      {"overlong form", "[News]\nNews Title=\xC0\xAF\n"},
      {"NUL byte", std::string("[News]\nNews Title=a\0b\n", 21)},
      {"control character in title", "[News]\nNews Title=a\x1b[31m\n"},
      {"javascript URL", "[News]\nNews Button URL=javascript:alert(1)\n"},
      {"file URL", "[News]\nNews Button URL=file:///etc/passwd\n"},
      {"URL with blank", "[News]\nNews Button URL=https://a.example/x y\n"},
      {"title too long", "[News]\nNews Title=" + std::string(300, 't') + "\n"},
  };
  for (const Case& c : refused) EXPECT_FALSE(CheckNewsReply(c.text, 65536).ok) << c.what;
}

TEST(NewsReplyCheck, OnlyWebAddressesOpen) {
  // The upper-case entry shows that the scheme is compared without regard to case.
  for (const char* url : {"https://www.vantrel.com/", "http://vantrel.com/x?y=1", "HTTPS://A.example/b"})
    EXPECT_TRUE(IsOpenableNewsUrl(url)) << url;
  // Besides other schemes this refuses addresses without a host, and quotes, line breaks or a
  // leading blank around an otherwise good address.
  for (const char* url : {"", "javascript:alert(1)", "file:///etc/passwd", "https://", "https:///x", "ftp://a/b",
                          "https://a.example/\"x", "https://a.example/\nx", "data:text/html,x", " https://a.example"})
    EXPECT_FALSE(IsOpenableNewsUrl(url)) << url;
  // Length alone is a reason to refuse: this address has 18 + 3000 characters and no other flaw.
  EXPECT_FALSE(IsOpenableNewsUrl("https://a.example/" + std::string(3000, 'a')));
}

TEST_F(NewsServerTest, GoodReplyReplacesTheFileAndCompletes) {
  // An older file is in place, so the test sees a replacement and not just a new file.
  WriteAll(target, "[News]\nNews Version=1\n");
  AsyncServerRequest request;
  const std::string url = BuildServerRequestUrl(server->Url("/good"), kAPIVST3, 3);
  request.Start(url, target, settings);
  ServerRequestRecord& r = request.Record();
  EXPECT_EQ(WaitForEnd(r), 2);
  // Takes the completion and clears it in one step, so it can be consumed only once.
  EXPECT_TRUE(r.completed.exchange(false));
  // Nothing waits between seeing the end state and reading this count, so the thread has to count
  // itself out before it publishes the state.
  EXPECT_EQ(r.runningThreads.load(), 0);
  const std::string text = ReadAll(target);
  EXPECT_NE(text.find("Available Plugin Version=20600"), std::string::npos);
  // The server saw the whole query, the OS text included.
  const auto lines = server->Requests();
  ASSERT_FALSE(lines.empty());
  // The URL was built without an OS argument, so the text after os= comes from the default.
  EXPECT_NE(lines.back().find("check-for-updates=&type=wx64-vst3-3&version=V" + std::string(kPlugVersionText) + "&os=Linux-"), std::string::npos);

  // A second start before the owner resets the state does nothing.
  request.Start(url, target, settings);
  // Read without waiting: a request that had really started would show state 1 or a running thread
  // here.
  EXPECT_EQ(r.state.load(), 2);
  EXPECT_EQ(r.runningThreads.load(), 0);
  // No temporary file is left behind.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

// A FIFO or a device node in the news file's place (or a link to one) stays: the good reply is
// not stored, the request ends as failed, and no temporary file is left.
TEST_F(NewsServerTest, AFifoOrADeviceInTheNewsFilesPlaceStays) {
  for (const auto& c : vtrtest::SpecialFileCases()) {
    SCOPED_TRACE(c.name);
    // Clears both names, so that each case starts without the node or link target of the case
    // before.
    std::filesystem::remove(target);
    std::filesystem::remove(target + ".target");
    const std::string why = vtrtest::MakeSpecialFile(c.kind, target);
    // A non-empty text says why the node couldn't be made here. The skip leaves the whole test,
    // not just this case.
    if (!why.empty()) GTEST_SKIP() << why;
    AsyncServerRequest request;
    request.Start(BuildServerRequestUrl(server->Url("/good"), kAPIStandalone, 24), target, settings);
    EXPECT_EQ(WaitForEnd(request.Record()), 3);
    EXPECT_FALSE(request.Record().completed.load());
    EXPECT_TRUE(vtrtest::IsStillSpecialFile(c.kind, target));
    for (const auto& e : std::filesystem::directory_iterator(folder))
      EXPECT_EQ(e.path().filename().string().find(".download-"), std::string::npos) << e.path();
  }
}

TEST_F(NewsServerTest, RefusedRepliesChangeNothing) {
  const char* paths[] = {"/big", "/cut", "/malformed", "/bad-number", "/slow", "/redirect-http",
                         "/javascript-url", "/file-url", "/missing"};
  const std::string before = "[News]\nNews Version=1\nNews Title=old\n";
  for (const char* path : paths) {
    // The file is written anew and a new request is made for each path, because a request that has
    // ended doesn't start again until its state is reset.
    WriteAll(target, before);
    AsyncServerRequest request;
    const auto start = std::chrono::steady_clock::now();
    request.Start(BuildServerRequestUrl(server->Url(path), kAPIStandalone, 24), target, settings);
    EXPECT_EQ(WaitForEnd(request.Record()), 3) << path;
    EXPECT_FALSE(request.Record().completed.load()) << path;
    EXPECT_EQ(ReadAll(target), before) << path;
    // The time limit ends a slow reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << path;
  }
  // After nine refused replies the target is the only file, so none of them left a partial
  // download.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

TEST_F(NewsServerTest, RedirectOnHttpsIsFollowedAndUntrustedServerRefused) {
  AsyncServerRequest request;
  request.Start(server->Url("/redirect-https"), target, settings);
  EXPECT_EQ(WaitForEnd(request.Record()), 2);

  // Without the test's CA the self-signed certificate is not trusted.
  NewsRequestSettings system = settings;
  // Only the copy loses the certificate file; the fixture's settings still serve the request
  // below.
  system.caFile.clear();
  // The redirected request has just stored a file here, which would defeat the existence check
  // below.
  std::filesystem::remove(target);
  AsyncServerRequest untrusted;
  untrusted.Start(server->Url("/good"), target, system);
  EXPECT_EQ(WaitForEnd(untrusted.Record()), 3);
  EXPECT_FALSE(std::filesystem::exists(target));

  // Plain http is never asked.
  AsyncServerRequest plain;
  // Same server, port and path as a request that succeeds, so the scheme is what makes it fail.
  plain.Start("http://127.0.0.1:" + std::to_string(server->port) + "/good", target, settings);
  EXPECT_EQ(WaitForEnd(plain.Record()), 3);
}

TEST_F(NewsServerTest, RecordOutlivesItsOwnerAndTheLastInstanceWaits) {
  // Watches the record without keeping it alive, so its expiry shows that the last real holder is
  // gone.
  std::weak_ptr<ServerRequestRecord> watch;
  {
    // Held by pointer so that the test can end this use at a chosen moment and time how long that
    // takes.
    auto use = std::make_unique<NewsRequestModuleUse>();
    {
      AsyncServerRequest request;
      watch = request.SharedRecord();
      request.Start(server->Url("/slow"), target, settings);
      // Checked right after the start, so the thread must be counted before Start returns.
      EXPECT_EQ(RunningNewsRequestThreads(), 1);
    }
    // The owner is gone; the thread still holds the record.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(NewsRequestModuleUse::Count(), 1);
    const auto start = std::chrono::steady_clock::now();
    use.reset();  // the last instance waits for the thread, which the time limit ends
    EXPECT_EQ(RunningNewsRequestThreads(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  // With the request object destroyed and the thread ended, nobody holds the record any more.
  EXPECT_TRUE(watch.expired());

  // With another instance left nothing waits.
  NewsRequestModuleUse first;
  AsyncServerRequest request;
  request.Start(server->Url("/slow"), target, settings);
  const auto start = std::chrono::steady_clock::now();
  { NewsRequestModuleUse second; }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(WaitForEnd(request.Record()), 3);
  EXPECT_TRUE(WaitForNewsRequestThreads(5000));
}

TEST(AsyncServerRequest, UsesTheGivenDownloaderOnItsOwnThread) {
  AsyncServerRequest request;
  // Holds the downloader back until the running state has been checked. The lambda refers to this
  // local from another thread, so the test must not return before that thread has finished with
  // it.
  std::atomic<bool> release{false};
  request.Start("https://x.example/", "/nonexistent/News", NewsRequestSettings(),
                [&](const std::string& url, const std::string& path) {
                  while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  return url == "https://x.example/" && path == "/nonexistent/News";
                });
  EXPECT_EQ(request.Record().state.load(), 1);
  EXPECT_EQ(request.Record().runningThreads.load(), 1);
  release = true;
  // The downloader's true is what turns into state 2; it returns true only if the URL and path
  // arrive unchanged.
  EXPECT_EQ(WaitForEnd(request.Record()), 2);
  EXPECT_TRUE(request.Record().completed.load());
  EXPECT_TRUE(WaitForNewsRequestThreads(5000));
}
