// The watcher stops the server when the page asks for it, stops pinging or
// never comes, and leaves it running while the page prints.
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <thread>

#include "host/document.hpp"
#include "print/watcher.hpp"
#include "print_test_support.hpp"

namespace velunda {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PrintWatcherTest : public ::testing::Test {
 protected:
  // The client and base_ are set up after start(), so the port and token they use are the running
  // server's own; every request path in the tests is prefixed with base_.
  void SetUp() override {
    document_ = host::Document::load_string("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    report_ = build_report_data(testing::small_plan(1), *testing::test_catalog(), std::nullopt);
    PrintServerConfig config;
    config.page = testing::checkout_page_context();
    config.resources_dir = testing::checkout_resources_dir();
    config.defaults_file = std::filesystem::temp_directory_path() / "velunda_watcher_defaults_unused.json";
    config.catalog = testing::test_catalog();
    server_ = std::make_unique<PrintServer>(report_, document_->root(), config);
    server_->start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    base_ = "/" + server_->token();
  }

  // How long the server keeps running, up to `limit`.
  Clock::duration running_time(Clock::time_point since, Clock::duration limit = 10s) {
    while (server_->running() && Clock::now() - since < limit) std::this_thread::sleep_for(10ms);
    // Returns the elapsed time even when the limit is hit, so a server that never stops yields
    // about 10 s and fails the tests' upper bounds instead of hanging.
    return Clock::now() - since;
  }

  // The tests rely on this ordering: pings every 100 ms stay under the 300 ms ping timeout, the
  // 600 ms connect timeout is longer than the ping timeout, and 5 s of printing outlasts any sleep
  // used here.
  WatcherTimeouts fast() {
    WatcherTimeouts timeouts;
    timeouts.interval = 50ms;
    timeouts.ping_timeout = 300ms;
    timeouts.connect_timeout = 600ms;
    timeouts.printing_timeout = 5s;
    return timeouts;
  }

  std::unique_ptr<host::Document> document_;
  ReportData report_;
  std::unique_ptr<PrintServer> server_;
  std::unique_ptr<httplib::Client> client_;
  std::string base_;
};

TEST_F(PrintWatcherTest, StopsWhenThePageStopsPinging) {
  PrintWatcher watcher(*server_, fast());
  // Pings keep it running well past the ping timeout.
  const auto pinging_until = Clock::now() + 900ms;
  // silence holds the time of the last successful ping, which is when the ping timeout starts
  // counting.
  auto silence = Clock::now();
  while (Clock::now() < pinging_until) {
    ASSERT_TRUE(client_->Get((base_ + "/ping").c_str()));
    silence = Clock::now();
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(server_->running());
  // Measured from the last ping, the stop needs at least the 300 ms ping timeout plus up to one 50
  // ms check interval, well under 1500 ms.
  const auto ran = running_time(silence);
  EXPECT_FALSE(server_->running());
  EXPECT_GE(ran, 300ms);
  EXPECT_LT(ran, 1500ms);
}

TEST_F(PrintWatcherTest, StopsWhenTheBrowserNeverComes) {
  // Measured from started_at() rather than now, because the connect timeout counts from server
  // start; no request is ever made here.
  const auto start = server_->started_at();
  PrintWatcher watcher(*server_, fast());
  const auto ran = running_time(start);
  EXPECT_FALSE(server_->running());
  EXPECT_GE(ran, 600ms);
  EXPECT_LT(ran, 2s);
}

TEST_F(PrintWatcherTest, StopsOnShutdownRequest) {
  WatcherTimeouts timeouts = fast();
  // With a 60 s connect timeout, a stop within 1 s can only come from the shutdown request.
  timeouts.connect_timeout = 60s;
  PrintWatcher watcher(*server_, timeouts);
  client_->Post((base_ + "/shutdown").c_str(), "", "text/plain");
  const auto ran = running_time(Clock::now());
  EXPECT_FALSE(server_->running());
  EXPECT_LT(ran, 1s);
}

TEST_F(PrintWatcherTest, PrintDialogSuspendsThePingTimeout) {
  PrintWatcher watcher(*server_, fast());
  ASSERT_TRUE(client_->Get((base_ + "/printing/start").c_str()));
  // 1200 ms is four times the ping timeout and twice the connect timeout, yet below the 5 s
  // printing timeout, so only the open print dialog keeps the server alive.
  std::this_thread::sleep_for(1200ms);
  EXPECT_TRUE(server_->running());
  ASSERT_TRUE(client_->Get((base_ + "/printing/end").c_str()));
  // After printing/end the ping timeout applies again and, with no further pings, must end the
  // session within 1500 ms.
  const auto ran = running_time(Clock::now());
  EXPECT_FALSE(server_->running());
  EXPECT_LT(ran, 1500ms);
}

TEST_F(PrintWatcherTest, ALongTransferKeepsThePageOpenWithoutPings) {
  // The realistic drawings take 1.5 s to come: the page's browser sends no
  // ping meanwhile (its connections are busy), far beyond the ping timeout.
  std::promise<ReportSvgs> drawings;
  ReportData report = build_report_data(testing::small_plan(1), *testing::test_catalog(), std::nullopt);
  report.realistic = drawings.get_future().share();
  PrintServerConfig config;
  config.page = testing::checkout_page_context();
  config.resources_dir = testing::checkout_resources_dir();
  config.defaults_file = std::filesystem::temp_directory_path() / "velunda_watcher_defaults_unused.json";
  config.catalog = testing::test_catalog();
  // A separate server is built because its report needs the realistic drawings as an unset shared
  // future.
  PrintServer server(report, document_->root(), config);
  server.start();
  httplib::Client client("127.0.0.1", server.port());
  const std::string base = "/" + server.token();
  // The ping comes before the watcher starts so that the connect timeout is already satisfied.
  ASSERT_TRUE(client.Get((base + "/ping").c_str()));
  PrintWatcher watcher(server, fast());
  // This request blocks inside the server until the promise is set; requests_in_flight() reads 1
  // while it waits.
  std::thread page([&] { client.Get((base + "/realistic/overview").c_str()); });
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(server.running());
  EXPECT_EQ(server.requests_in_flight(), 1u);
  ReportSvgs svgs;
  svgs.overview = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  // Setting the value releases the blocked request; join() waits until the client has its answer.
  drawings.set_value(svgs);
  page.join();
  // Then silence ends the session as before.
  const auto answered = Clock::now();
  while (server.running() && Clock::now() - answered < 5s) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(server.running());
  // The session does not end at once when the request completes; roughly a ping timeout of silence
  // is still needed, and the counter is back to zero.
  EXPECT_GE(Clock::now() - answered, 250ms);
  EXPECT_EQ(server.requests_in_flight(), 0u);
}

// watcher_stop_reason is checked at chosen times: 100 ms after start is under the 600 ms connect
// timeout (no reason), 700 ms is over it; after a ping, now is fine and now + 400 ms exceeds the
// 300 ms ping timeout.
TEST_F(PrintWatcherTest, StopReasons) {
  const WatcherTimeouts timeouts = fast();
  const auto now = Clock::now();
  EXPECT_EQ(watcher_stop_reason(*server_, server_->started_at() + 100ms, timeouts), nullptr);
  EXPECT_STREQ(watcher_stop_reason(*server_, server_->started_at() + 700ms, timeouts), "browser never connected");
  client_->Get((base_ + "/ping").c_str());
  EXPECT_EQ(watcher_stop_reason(*server_, Clock::now(), timeouts), nullptr);
  EXPECT_STREQ(watcher_stop_reason(*server_, Clock::now() + 400ms, timeouts), "page stopped pinging");
  server_->request_shutdown();
  // A shutdown request is reported even at a time taken before the ping, when no timeout has run
  // out.
  EXPECT_STREQ(watcher_stop_reason(*server_, now, timeouts), "shutdown requested");
}

}  // namespace
}  // namespace velunda
