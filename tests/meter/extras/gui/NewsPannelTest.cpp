/*
 * Drives the news panel and the update notice inside headless windows and checks what they store,
 * show, open and request. A test prepares the settings, attaches the control and then advances
 * simulated frames, because creating the panel already reads the stored keys and may rewrite them.
 * Replies reach the panel through the news store's file or from a local https server shared by one
 * suite. The notice later works from the version and link that the panel's run left in the two
 * stores.
 */
#include "meter/extras/gui/NewsPannel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "VantrelVersion.h"
#include "WDL/IPlug/plugin/HostLookup.h"
#include "meter/extras/gui/UpdateNotice.h"
#include "meter/extras/support/ExtrasGuiSupport.h"
#include "meter/extras/support/NewsTestServer.h"

namespace {

using extrastest::Rgb;
using extrastest::Window;

// In GUI units, inside the window's default 1390 x 605. The probes and clicks below depend on it:
// (215, 300) falls on the panel, (50, 50) outside it on the backdrop.
const Rect kPanel(200, 100, 1190, 500);

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void WriteNews(Window& w, const std::string& text) {
  std::ofstream(w.news->Store().GetPath(), std::ios::trunc) << text;
}

// Enables the checks as a YES in an earlier run did.
void EnableChecks(Window& w) {
  // The first key keeps the question away, the second allows the request. No check date is
  // written, so the limit of one request a day does not hold back the first one.
  w.settings->Store().SetBool("Ask To Enable News 2", false, "Settings");
  w.settings->Store().SetBool("Enable News", true, "Settings");
}

class NewsPanelServerTest : public ::testing::Test {
protected:
  // One server serves the whole suite, so its request log keeps growing from test to test. Tests
  // therefore compare the count with one taken earlier instead of expecting a fixed number.
  static void SetUpTestSuite() { server = new newstest::NewsTestServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server->Ready()); }
  NewsRequestSettings To(const std::string& path) {
    NewsRequestSettings s;
    s.endpoint = server->Url(path);
    s.caFile = server->cert;
    // Kept below the real time TickUntilDone can wait, at least 2000 x 2 ms = 4 s, so a reply that
    // takes too long still ends as a failed request within that loop.
    s.timeLimitMs = 1500;
    return s;
  }
  // Ticks until the request ended (real time passes for the request thread).
  static void TickUntilDone(Window& w, NewsPannel& panel) {
    // In these tests state 0 means not asked yet, 1 running, 2 a good reply and 3 a refused or
    // failed one. Waiting on 0 as well matters because the request starts from a tick. The loop
    // gives up after 2000 rounds, so callers check the state themselves.
    for (int i = 0; i < 2000 && panel.Request().Record().state.load() <= 1; ++i) {
      w.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    w.Frame();
  }
  static newstest::NewsTestServer* server;
};
newstest::NewsTestServer* NewsPanelServerTest::server = nullptr;

}  // namespace

TEST(NewsPannel, FirstRunAsksOnceAndYesEnablesTheChecksFromTheNextStart) {
  Window w;
  // Set before the first frame, since the recording graphics answers a question at the moment it
  // is asked.
  w.gui->answer = kMBResultYes;
  NewsRequestSettings request;
  request.endpoint = "https://127.0.0.1:9/never";  // must not be asked in this run
  NewsPannel* panel = w.Attach(new NewsPannel(w.meter, w.settings.get(), w.news.get(), kPanel, request));
  EXPECT_TRUE(panel->IsHidden());
  w.Frames(3);
  ASSERT_EQ(w.gui->questions.size(), 1u);
  EXPECT_EQ(w.gui->questions[0],
            "Enable Automatic Update Checks?|Ensure you have the latest software by enabling daily update "
            "checks.\nThis can be changed at any time in the meter settings.");
  // The defaults in this check and the next are the opposite of the expected values, so a key that
  // was never stored fails.
  EXPECT_FALSE(w.settings->Store().GetBool("Ask To Enable News 2", true, "Settings"));
  EXPECT_TRUE(w.settings->Store().GetBool("Enable News", false, "Settings"));
  EXPECT_EQ(w.plug.GetParam(ParameterIndex::EnableNews)->Value(), 1.0);
  EXPECT_EQ(w.plug.Count(ParameterIndex::EnableNews), 1);
  EXPECT_NE(std::find(w.plug.log.begin(), w.plug.log.end(), "changed:60"), w.plug.log.end());
  // The first request follows at the next start.
  EXPECT_EQ(panel->Request().Record().state.load(), 0);
  EXPECT_EQ(w.settings->Store().GetInt64("Last Checked News Date Sec", 0, "Settings"), 0);

  // NO stores both keys false.
  Window w2;
  w2.gui->answer = kMBResultNo;
  w2.Attach(new NewsPannel(w2.meter, w2.settings.get(), w2.news.get(), kPanel, request));
  w2.Frames(2);
  EXPECT_FALSE(w2.settings->Store().GetBool("Ask To Enable News 2", true, "Settings"));
  EXPECT_FALSE(w2.settings->Store().GetBool("Enable News", true, "Settings"));
  EXPECT_EQ(w2.plug.GetParam(ParameterIndex::EnableNews)->Value(), 0.0);
}

TEST(NewsPannel, DeclinedUsersAreAskedAgainAfter224DaysAndSomeHostsNever) {
  Window w;
  w.settings->Store().SetBool("Ask To Enable News 2", false, "Settings");
  // The key holds a day number, seconds divided by 86400. Exactly 224 days back is enough to ask
  // again, while 223 days, tried below, is not.
  w.settings->Store().SetInt64("Last Checked News Time Days", Now() / 86400 - 224, "Settings");
  w.Attach(new NewsPannel(w.meter, w.settings.get(), w.news.get(), kPanel));
  // Checked before any frame: creating and attaching the panel has already switched the question
  // back on and moved the stored day to today, which restarts the count.
  EXPECT_TRUE(w.settings->Store().GetBool("Ask To Enable News 2", false, "Settings"));
  EXPECT_EQ(w.settings->Store().GetInt64("Last Checked News Time Days", 0, "Settings"), Now() / 86400);
  w.Frames(2);
  EXPECT_EQ(w.gui->questions.size(), 1u);

  Window early;
  early.settings->Store().SetBool("Ask To Enable News 2", false, "Settings");
  early.settings->Store().SetInt64("Last Checked News Time Days", Now() / 86400 - 223, "Settings");
  early.Attach(new NewsPannel(early.meter, early.settings.get(), early.news.get(), kPanel));
  early.Frames(2);
  EXPECT_TRUE(early.gui->questions.empty());

  for (HostId host : {kHostFinalCut, kHostAudacity}) {
    Window h;
    // The host is set before the panel is created. Otherwise these windows are in the state of a
    // first run, where the question would appear.
    h.plug.SetHost(host);
    NewsPannel* panel = h.Attach(new NewsPannel(h.meter, h.settings.get(), h.news.get(), kPanel));
    h.Frames(3);
    EXPECT_TRUE(h.gui->questions.empty());
    EXPECT_TRUE(panel->IsHidden());
  }
}

TEST(NewsPannel, RepliesDecideWhetherThePanelShows) {
  // A version above the running 20515 shows the panel even when its item number was already seen,
  // as in the first case with 1 and 1. At the same version the item must be newer: 3 after 2
  // shows, 3 after 3 does not. If either number is missing from the reply nothing shows, even for
  // 20600.
  struct Case {
    const char* what;
    std::string reply;
    int32_t lastSeen;
    bool shown;
  } cases[] = {
      {"newer version", "[News]\nAvailable Plugin Version=20600\nNews Version=1\n", 1, true},
      {"new item of this version", "[News]\nAvailable Plugin Version=20515\nNews Version=3\n", 2, true},
      {"item already seen", "[News]\nAvailable Plugin Version=20515\nNews Version=3\n", 3, false},
      {"older version", "[News]\nAvailable Plugin Version=20400\nNews Version=9\n", 1, false},
      {"no news version", "[News]\nAvailable Plugin Version=20600\n", 1, false},
      {"no version at all", "[News]\nNews Version=5\n", 1, false},
  };
  for (const Case& c : cases) {
    Window w;
    EnableChecks(w);
    w.settings->SetInt("Last News Version", c.lastSeen);
    WriteNews(w, c.reply + "News Title=T\nNews Button Text=B\nNews Skip Button Text=S\n");
    NewsPannel* panel = w.Attach(new NewsPannel(w.meter, w.settings.get(), w.news.get(), kPanel));
    // The panel takes the reply from the news file just written. The 40 frames of 16 ms then give
    // the fade 640 ms of simulated time.
    panel->ReadNewsReply();
    w.Frames(40);
    EXPECT_EQ(!panel->IsHidden(), c.shown) << c.what;
    // The announced versions are recorded for the update notice and the next start.
    EXPECT_EQ(w.settings->GetInt("Available Plugin Version", -7), panel->AvailableVersion()) << c.what;
    EXPECT_EQ(w.settings->GetInt("Last News Version", -7), panel->NewsVersion()) << c.what;
  }
  // A reply without the button link opens the default update page.
  Window w;
  WriteNews(w, "[News]\nNews Title=T\n");
  NewsPannel* panel = w.Attach(new NewsPannel(w.meter, w.settings.get(), w.news.get(), kPanel));
  panel->ReadNewsReply();
  EXPECT_EQ(panel->Link(), DefaultUpdatePageUrl());
  const std::string version = kPlugVersionText;
  EXPECT_EQ(panel->Link().substr(panel->Link().size() - version.size()), version);
}

TEST_F(NewsPanelServerTest, AGoodReplyFadesThePanelInAndItsButtonOpensTheLink) {
  for (float scale : {1.f, 2.f}) {
    Window w(scale);
    EnableChecks(w);
    w.settings->SetInt("Last News Version", 1);
    // The window beneath, so the backdrop darkens something.
    w.Attach(new extrastest::FillForTests(Rect(0, 0, 1390, 605), Color(255, 200, 200, 200)));
    NewsPannel* panel = w.Attach(new NewsPannel(w.meter, w.settings.get(), w.news.get(), kPanel, To("/good")));
    const size_t asked = server->Requests().size();
    TickUntilDone(w, *panel);
    ASSERT_EQ(panel->Request().Record().state.load(), 2);
    EXPECT_EQ(server->Requests().size(), asked + 1);
    EXPECT_NEAR(static_cast<double>(w.settings->Store().GetInt64("Last Checked News Date Sec", 0, "Settings")),
                static_cast<double>(Now()), 30.0);
    w.Frames(40);
    EXPECT_FALSE(panel->IsHidden());
    EXPECT_EQ(panel->Title(), "Vantrel Loudness Meter 2.6 is here");
    EXPECT_EQ(panel->Content(), "Faster graphs and a new dialogue gate.\nUpdate from the download page.");
    EXPECT_EQ(panel->ButtonText(), "DOWNLOAD");
    EXPECT_EQ(panel->SkipText(), "LATER");
    EXPECT_EQ(w.settings->GetInt("Available Plugin Version", -1), 20600);
    EXPECT_EQ(w.settings->GetInt("Last News Version", -1), 4);
    // The panel makes the history graph show behind it.
    EXPECT_EQ(w.plug.GetParam(ParameterIndex::ShowHistogramGraph)->Value(), 1.0);

    w.RepaintAll();
    w.WritePng(std::string("news-panel-") + (scale == 1.f ? "1x" : "2x"));
    EXPECT_EQ(w.Rgb(215, 300), Rgb(97, 109, 116));    // panel
    EXPECT_EQ(w.Rgb(730, 437), Rgb(101, 148, 245));   // main button (left of its text)
    const uint32_t backdrop = w.Rgb(50, 50);            // 60 % of (26, 28, 32) over the grey
    // Bits 16 to 23 are red: 200 x 0.4 + 26 x 0.6 = 95.6, cut to 95, with 3 either way for
    // rounding in the blending.
    EXPECT_NEAR(static_cast<int>((backdrop >> 16) & 0xFF), static_cast<int>(200 * 0.4 + 26 * 0.6), 3);
    // Only the 1x picture is compared, as the helper returns 1 for a surface whose size differs
    // from the reference.
    if (scale == 1.f) { EXPECT_LT(extrastest::ShareDifferingFromReference(w, "news-panel-1x"), 0.02); }

    // The hand over the buttons; the main button opens the announced page and fades out.
    w.Over(800, 445);
    EXPECT_EQ(w.gui->lastCursor, 11);
    w.Over(600, 300);
    EXPECT_EQ(w.gui->lastCursor, 0);
    w.Click(800, 445);
    ASSERT_EQ(w.gui->opened.size(), 1u);
    EXPECT_EQ(w.gui->opened[0], "https://www.vantrel.com/loudness-meter-2/update?version=2.6.0");
    w.Frames(60);
    EXPECT_TRUE(panel->IsHidden());

    // The next build of the GUI shows the update notice, which opens the announced page.
    UpdateNotice* notice = w.Attach(new UpdateNotice(w.meter, w.settings.get(), w.news.get(), Rect(1300, 560, 1325, 580)));
    // The notice finds version 20600 in the same settings object the panel wrote to, so the stores
    // need no reopening here.
    EXPECT_TRUE(notice->IsShown());
    w.Click(1312, 570);
    ASSERT_EQ(w.gui->opened.size(), 2u);
    EXPECT_EQ(w.gui->opened[1], "https://www.vantrel.com/loudness-meter-2/update?version=2.6.0");
  }
}

TEST_F(NewsPanelServerTest, AtMostOneRequestADayAndRefusedRepliesChangeNothing) {
  Window w;
  EnableChecks(w);
  w.settings->Store().SetInt64("Last Checked News Date Sec", Now() - 3600, "Settings");
  NewsPannel* panel = w.Attach(new NewsPannel(w.meter, w.settings.get(), w.news.get(), kPanel, To("/good")));
  const size_t asked = server->Requests().size();
  w.Frames(20);
  EXPECT_EQ(server->Requests().size(), asked);  // checked an hour ago
  EXPECT_EQ(panel->Request().Record().state.load(), 0);

  // The clock was turned back: no request until it passes the stored time by a day.
  Window back;
  EnableChecks(back);
  // A stored time five days ahead gives a negative age, which must count as not yet due.
  back.settings->Store().SetInt64("Last Checked News Date Sec", Now() + 5 * 86400, "Settings");
  NewsPannel* later = back.Attach(new NewsPannel(back.meter, back.settings.get(), back.news.get(), kPanel, To("/good")));
  back.Frames(20);
  EXPECT_EQ(later->Request().Record().state.load(), 0);

  for (const char* path : {"/javascript-url", "/file-url", "/malformed", "/big", "/redirect-http", "/slow"}) {
    Window r;
    EnableChecks(r);
    // A known earlier reply in the file lets the check below tell a refused download that left it
    // alone from one that overwrote or emptied it.
    WriteNews(r, "[News]\nNews Version=1\n");
    NewsPannel* p = r.Attach(new NewsPannel(r.meter, r.settings.get(), r.news.get(), kPanel, To(path)));
    TickUntilDone(r, *p);
    EXPECT_EQ(p->Request().Record().state.load(), 3) << path;
    r.Frames(30);
    EXPECT_TRUE(p->IsHidden()) << path;
    std::ifstream in(r.news->Store().GetPath());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[News]\nNews Version=1\n") << path;
    // Getting the default back shows that the key was never written.
    EXPECT_EQ(r.settings->GetInt("Available Plugin Version", -7), -7) << path;
    // Not retried before the next day.
    r.Frames(20);
    EXPECT_EQ(p->Request().Record().state.load(), 3) << path;
  }
}

TEST_F(NewsPanelServerTest, APanelDestroyedDuringADownloadLeavesTheThreadValidData) {
  // A weak pointer watches the record without keeping it alive, so expired() tells whether
  // somebody else still owns it.
  std::weak_ptr<ServerRequestRecord> record;
  {
    Window w;
    EnableChecks(w);
    NewsPannel* panel = w.Attach(new NewsPannel(w.meter, w.settings.get(), w.news.get(), kPanel, To("/slow")));
    w.Frame();
    ASSERT_EQ(panel->Request().Record().state.load(), 1);
    record = panel->Request().SharedRecord();
  }
  EXPECT_FALSE(record.expired());  // the thread still holds it
  // Needed before the last check: the record is released only once the request thread has let go
  // of it.
  EXPECT_TRUE(WaitForNewsRequestThreads(10000));
  EXPECT_TRUE(record.expired());
}

TEST(UpdateNotice, ShowsOnlyForANewerRecordedVersionAndOpensItsLink) {
  // The limit lies between 20515, the running version, which shows nothing, and 20516, the
  // smallest that counts as newer.
  struct Case {
    int32_t available;  // -1: never checked
    bool shown;
  } cases[] = {{-1, false}, {20515, false}, {20516, true}, {20600, true}};
  for (const Case& c : cases) {
    Window w;
    if (c.available != -1) w.settings->SetInt("Available Plugin Version", c.available);
    UpdateNotice* notice = w.Attach(new UpdateNotice(w.meter, w.settings.get(), w.news.get(), Rect(1300, 560, 1325, 580)));
    EXPECT_EQ(notice->IsShown(), c.shown) << c.available;
    EXPECT_EQ(notice->IsHidden(), !c.shown) << c.available;
    // Without "News Button URL" the default update page with the version text.
    EXPECT_EQ(notice->Link(), DefaultUpdatePageUrl());
  }
  for (float scale : {1.f, 2.f}) {
    Window w(scale);
    w.settings->SetInt("Available Plugin Version", 20600);
    std::ofstream(w.news->Store().GetPath(), std::ios::trunc) << "[News]\nNews Button URL=https://www.vantrel.com/new\n";
    // Reopening makes the news store read the file just written, and it saves the settings first,
    // so the version set above is kept. It must come before the notice is attached, because both
    // store objects are replaced.
    w.OpenStores();
    UpdateNotice* notice = w.Attach(new UpdateNotice(w.meter, w.settings.get(), w.news.get(), Rect(1300, 560, 1325, 580)));
    w.RepaintAll();
    w.WritePng(std::string("update-notice-") + (scale == 1.f ? "1x" : "2x"));
    EXPECT_EQ(w.Rgb(1304, 570), Rgb(254, 184, 50));   // the circle, left of the arrow
    // Half a unit lands on pixel 2625 at scale 2 and is cut to 1312 at scale 1.
    EXPECT_EQ(w.Rgb(1312.5f, 571), Rgb(29, 31, 35));  // the arrow's stem
    w.Over(1312, 570);
    EXPECT_EQ(w.gui->lastCursor, 11);
    w.Click(1312, 570);
    w.Click(1312, 570);
    ASSERT_EQ(w.gui->opened.size(), 2u);  // never hides itself
    EXPECT_EQ(w.gui->opened[0], "https://www.vantrel.com/new");
    EXPECT_TRUE(notice->IsShown());
  }
  // A link that is not a web address (a hand-edited file) is never handed to the desktop.
  Window w;
  w.settings->SetInt("Available Plugin Version", 20600);
  std::ofstream(w.news->Store().GetPath(), std::ios::trunc) << "[News]\nNews Button URL=file:///etc/passwd\n";
  w.OpenStores();
  w.Attach(new UpdateNotice(w.meter, w.settings.get(), w.news.get(), Rect(1300, 560, 1325, 580)));
  // Version 20600 is newer, so the notice is there to take the click; the empty list must come
  // from the link's scheme.
  w.Click(1312, 570);
  EXPECT_TRUE(w.gui->opened.empty());
}
