// The print server over real HTTP on the loopback address: the token and
// peer checks, settings in the document's metadata and the report
// defaults, the palette switch, threads, drawings and resources.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "host/document.hpp"
#include "metadata.hpp"
#include "print/server.hpp"
#include "print_test_support.hpp"

namespace velunda {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(PrintServerChecks, LoopbackAddresses) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"127.0.0.1", true},     {"127.1.2.3", true},      {"::1", true},           {"::ffff:127.0.0.1", true},
      {"192.168.1.10", false}, {"10.0.0.1", false},      {"0.0.0.0", false},      {"", false},
      {"127.0.0.256", false},  {"127.0.0", false},       {"128.0.0.1", false},    {"::ffff:10.0.0.1", false},
      {"127.0.0.1.5", false},  {"fe80::1", false},       {"127.a.0.1", false},
  };
  for (const auto& [address, loopback] : cases) EXPECT_EQ(is_loopback_address(address), loopback) << address;
}

TEST(PrintServerChecks, RequestsNeedTheTokenAndALoopbackPeer) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  // refuse_request gives 0 to let a request through and 403 otherwise. The path must begin with
  // "/" and the full token, followed by nothing or a slash. A longer, shorter or different token
  // is refused, and so is any peer off the loopback.
  const std::vector<std::tuple<std::string, std::string, int>> cases = {
      {"127.0.0.1", "/" + token + "/", 0},
      {"127.0.0.1", "/" + token, 0},
      {"127.0.0.1", "/" + token + "/settings/x", 0},
      {"127.0.0.1", "/", 403},
      {"127.0.0.1", "/ping", 403},
      {"127.0.0.1", "/" + token + "x/", 403},
      {"127.0.0.1", "/" + token.substr(0, 31) + "/", 403},
      {"127.0.0.1", "/ffffffffffffffffffffffffffffffff/", 403},
      {"192.168.0.7", "/" + token + "/", 403},
      {"10.1.1.1", "/" + token + "/ping", 403},
  };
  for (const auto& [peer, path, status] : cases) EXPECT_EQ(refuse_request(peer, path, token), status) << peer << path;
  // An empty token refuses every path, even "/".
  EXPECT_EQ(refuse_request("127.0.0.1", "/", ""), 403);
}

TEST(PrintServerChecks, TokensAreFreshAndHex) {
  const std::string a = random_token();
  const std::string b = random_token();
  // A token is 32 lowercase hex digits, and two calls give different tokens.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(PrintServerChecks, SettingNames) {
  for (const char* name : {"job-title", "client_name", "a", "block-notes-12"}) EXPECT_TRUE(is_setting_name(name)) << name;
  // Names must start with a letter. Spaces, slashes, colons, angle brackets and non-ASCII letters
  // are refused, and 65 characters is too long.
  for (const char* name : {"", "1abc", "-x", "a b", "a/b", "x:y", "<x>", "ä"}) EXPECT_FALSE(is_setting_name(name)) << name;
  EXPECT_FALSE(is_setting_name(std::string(65, 'a')));
}

TEST(PrintServerAccess, OnlyTheServedHostNames) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1:8123", true},  {"localhost:8123", true},   {"LocalHost:8123", true},
      {"[::1]:8123", true},      {"127.0.0.1:8124", false},  {"127.0.0.1", false},
      {"evil.example:8123", false}, {"localhost.evil.example:8123", false}, {"", false},
      {"127.0.0.2:8123", false},
  };
  for (const auto& [host, served] : cases) EXPECT_EQ(is_served_host(host, 8123), served) << host;
}

// Writes `request` to the server as it stands and returns what comes back
// within `seconds` (the connection stays open from this side).
std::string raw_exchange(int port, const std::string& request, int seconds) {
  // Plain sockets let the test send unfinished or malformed requests that httplib would not
  // produce. A failed connect gives an empty answer.
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(sock);
    return "";
  }
  ::send(sock, request.data(), request.size(), MSG_NOSIGNAL);
  // The receive timeout set after sending makes recv fail once `seconds` pass without data. That
  // ends the loop, since the server may keep the connection open.
  timeval timeout{seconds, 0};
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(sock, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(sock);
  return answer;
}

class PrintServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velunda_print_server_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The document starts with no metadata, so every entry seen later was written by a request.
    document_ = host::Document::load_string(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\"/>");
    catalog_ = testing::test_catalog();
    report_ = build_report_data(testing::small_plan(3), *catalog_, std::nullopt);
    PrintServerConfig config;
    config.page = testing::checkout_page_context();
    config.resources_dir = testing::checkout_resources_dir();
    // The defaults file sits in the per-test folder. Tests check that it is created only by a
    // valid /defaults request.
    config.defaults_file = dir_ / "print_settings.json";
    config.catalog = catalog_;
    // The server writes settings through document_'s root, which the metadata() helper reads back
    // directly.
    server_ = std::make_unique<PrintServer>(report_, document_->root(), config);
    server_->start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    base_ = "/" + server_->token();
  }
  void TearDown() override {
    // The server is destroyed before its folder is removed, so it stops before its defaults file
    // goes.
    server_.reset();
    fs::remove_all(dir_);
  }

  httplib::Result post_json(const std::string& path, const std::string& body) {
    return client_->Post((base_ + path).c_str(), body, "application/json");
  }
  VelundaMetadata metadata() { return VelundaMetadata(document_->root()); }

  fs::path dir_;
  std::unique_ptr<host::Document> document_;
  std::shared_ptr<const ThreadCatalog> catalog_;
  ReportData report_;
  std::unique_ptr<PrintServer> server_;
  std::unique_ptr<httplib::Client> client_;
  std::string base_;
};

TEST_F(PrintServerTest, ServesThePageOnlyWithTheToken) {
  EXPECT_TRUE(server_->running());
  EXPECT_EQ(server_->url(), "http://127.0.0.1:" + std::to_string(server_->port()) + base_ + "/");
  auto page = client_->Get((base_ + "/").c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Signal Red"), std::string::npos);
  // Scripts are limited to the server's own origin.
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);

  // Each path lacks the right token prefix: the root, bare routes, fresh random tokens, and the
  // token with an "x" appended.
  for (const std::string& path : {std::string("/"), std::string("/ping"), std::string("/settings"),
                                  "/" + random_token() + "/", "/" + random_token() + "/ping",
                                  base_ + "x/ping"}) {
    auto refused = client_->Get(path.c_str());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403) << path;
  }
  auto refused_post = client_->Post(("/" + random_token() + "/settings/job-title").c_str(), R"({"value":"x"})",
                                    "application/json");
  ASSERT_TRUE(refused_post);
  EXPECT_EQ(refused_post->status, 403);
  // The refused POST left the document's metadata untouched.
  EXPECT_FALSE(metadata().contains("job-title"));

  auto ping = client_->Get((base_ + "/ping").c_str());
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->body, "pong");
  // A served ping is recorded as the last request.
  EXPECT_TRUE(server_->last_request().has_value());
}

TEST_F(PrintServerTest, SettingsGoIntoTheDocumentMetadata) {
  // The value is stored exactly as sent, angle brackets included. Reading it back gives a JSON
  // string.
  auto stored = post_json("/settings/job-title", R"({"value": "Team shirt <v2>"})");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->status, 200);
  EXPECT_EQ(stored->body, "OK");
  EXPECT_EQ(metadata().get<std::string>("job-title", ""), "Team shirt <v2>");

  auto read = client_->Get((base_ + "/settings/job-title").c_str());
  ASSERT_TRUE(read);
  EXPECT_EQ(json::parse(read->body), "Team shirt <v2>");
  // An absent entry reads as null and is not added to the document.
  auto absent = client_->Get((base_ + "/settings/client-name").c_str());
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->body, "null");
  EXPECT_FALSE(metadata().contains("client-name"));
  EXPECT_EQ(document_->to_string().find("client-name"), std::string::npos);
}

TEST_F(PrintServerTest, BadSettingsRequestsStoreNothing) {
  const std::string before = document_->to_string();
  // Each case is bad JSON, a body of the wrong shape, a setting name that fails is_setting_name,
  // or a palette that is not a string or not known.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/settings/job-title", "{\"value\": "},
      {"/settings/job-title", "not json"},
      {"/settings/job-title", ""},
      {"/settings/job-title", "[1, 2]"},
      {"/settings/job-title", "{\"other\": 1}"},
      {"/settings/1bad", "{\"value\": 1}"},
      {"/settings/a%20b", "{\"value\": 1}"},
      {"/defaults", "{\"value\": [1]}"},
      {"/defaults", "{oops"},
      {"/palette", "{\"name\": 5}"},
      {"/palette", "{\"name\": \"No Such Palette\"}"},
      {"/palette", "{"},
  };
  for (const auto& [path, body] : cases) {
    auto answer = post_json(path, body);
    ASSERT_TRUE(answer) << path << body;
    // Every refusal is a client error in the 4xx range, never a server error.
    EXPECT_GE(answer->status, 400) << path << " " << body;
    EXPECT_LT(answer->status, 500) << path << " " << body;
  }
  // No bad request changed the document or created the defaults file.
  EXPECT_EQ(document_->to_string(), before);
  EXPECT_FALSE(fs::exists(dir_ / "print_settings.json"));
}

TEST_F(PrintServerTest, SettingsOverlayTheDefaults) {
  auto defaults = post_json("/defaults", R"({"value": {"paper-size": "letter", "realistic": true}})");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->status, 200);
  // The defaults request writes its object to the defaults file.
  EXPECT_EQ(read_report_defaults(dir_ / "print_settings.json")["paper-size"], "letter");
  post_json("/settings/paper-size", R"({"value": "a4"})");
  auto settings = client_->Get((base_ + "/settings").c_str());
  ASSERT_TRUE(settings);
  const json value = json::parse(settings->body);
  // GET /settings lays the document's entries over the defaults. paper-size a4 wins over letter,
  // and realistic comes from the defaults alone.
  EXPECT_EQ(value["paper-size"], "a4");
  EXPECT_EQ(value["realistic"], true);
}

TEST_F(PrintServerTest, UnreadableDefaultsAreEmpty) {
  std::ofstream(dir_ / "print_settings.json") << "{ not json";
  // Invalid JSON, a JSON array and a missing file each read as an empty object. /settings still
  // answers 200 over them.
  EXPECT_EQ(read_report_defaults(dir_ / "print_settings.json"), json::object());
  std::ofstream(dir_ / "print_settings.json") << "[1, 2]";
  EXPECT_EQ(read_report_defaults(dir_ / "print_settings.json"), json::object());
  EXPECT_EQ(read_report_defaults(dir_ / "missing.json"), json::object());
  auto settings = client_->Get((base_ + "/settings").c_str());
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->status, 200);
}

// A FIFO in the settings' place would block the server's GET for good.
TEST_F(PrintServerTest, DefaultsFifoIsNotReadAndTheServerStillAnswers) {
  // A named pipe here would block a plain open for reading until a writer comes.
  // read_report_defaults must return an empty object without waiting, or this test hangs.
  ASSERT_EQ(::mkfifo((dir_ / "print_settings.json").c_str(), 0600), 0);
  EXPECT_EQ(read_report_defaults(dir_ / "print_settings.json"), json::object());
  auto settings = client_->Get((base_ + "/settings").c_str());
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->status, 200);
}

// A page on another site whose name resolves to 127.0.0.1 sends its own
// name as the host; the token alone must not be enough for it.
TEST_F(PrintServerTest, RequestsForOtherHostNamesAreRefused) {
  const std::string port = std::to_string(server_->port());
  const std::pair<std::string, int> cases[] = {
      {"127.0.0.1:" + port, 200}, {"localhost:" + port, 200}, {"rebound.example:" + port, 403},
      {"127.0.0.1:1", 403},
  };
  for (const auto& [host, status] : cases) {
    auto answer = client_->Get((base_ + "/ping").c_str(), httplib::Headers{{"Host", host}});
    ASSERT_TRUE(answer) << host;
    EXPECT_EQ(answer->status, status) << host;
  }
}

// Connections that send their requests slowly each hold a worker; a dozen
// of them must not keep the page's pings from an answer.
TEST_F(PrintServerTest, SlowConnectionsDoNotStarveThePings) {
  std::vector<int> slow;
  // Each of the twelve connections sends a request line and an unfinished header with no blank
  // line. Every one of them stays in header reading.
  for (int i = 0; i < 12; ++i) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string start = "GET " + base_ + "/ping HTTP/1.1\r\nHost: 127.0.0.1";
    ::send(sock, start.data(), start.size(), MSG_NOSIGNAL);
    slow.push_back(sock);
  }
  // The 1 s read timeout turns a starved ping into a failed request instead of a hang.
  client_->set_read_timeout(std::chrono::seconds(1));
  auto ping = client_->Get((base_ + "/ping").c_str());
  // The sockets are closed before the asserts, so none stays open if one fails.
  for (int sock : slow) ::close(sock);
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->status, 200);
  EXPECT_EQ(ping->body, "pong");
}

// Chunked bodies have no length to cap: they are refused before they are
// read, so that a body without end cannot fill the memory.
TEST_F(PrintServerTest, ChunkedBodiesAreRefusedBeforeTheyAreRead) {
  const std::string port = std::to_string(server_->port());
  const std::string headers = "POST " + base_ + "/settings/paper-size HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                              "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  // One chunk of 1 MB and no end: a server that read the body would wait.
  const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
  const std::string answer = raw_exchange(server_->port(), headers + chunk, 5);
  // rfind at position 0 checks that the answer starts with a 411 Length Required status line.
  EXPECT_EQ(answer.rfind("HTTP/1.1 411", 0), 0u) << answer.substr(0, 200);
  EXPECT_FALSE(metadata().get("paper-size").has_value());
  // Plain bodies still work.
  auto ok = post_json("/settings/paper-size", R"({"value": "a4"})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

TEST_F(PrintServerTest, PaletteSwitchRenamesThreadsAndResetsColorEntries) {
  VelundaMetadata entries = metadata();
  // Before the switch there is a palette entry, a thread entry, a color entry and an unrelated
  // job-title.
  entries.set("thread-palette", "Acme 5");
  entries.set("thread-0", "custom");
  entries.set("color-ff0000", "Mine");
  entries.set("job-title", "kept");
  auto switched = post_json("/palette", R"({"name": "Second Maker"})");
  ASSERT_TRUE(switched);
  EXPECT_EQ(switched->status, 200);
  std::size_t palette_entries = 0;
  // After the switch, no color- key is left and thread-palette is the only thread- key. job-title
  // is kept.
  for (const std::string& key : metadata().keys()) {
    EXPECT_FALSE(key.starts_with("color-")) << key;
    if (key.starts_with("thread-")) {
      EXPECT_EQ(key, "thread-palette");
      ++palette_entries;
    }
  }
  EXPECT_EQ(palette_entries, 1u);
  EXPECT_EQ(metadata().get<std::string>("thread-palette", ""), "Second Maker");
  EXPECT_EQ(metadata().get<std::string>("job-title", ""), "kept");

  auto threads = client_->Get((base_ + "/threads").c_str());
  ASSERT_TRUE(threads);
  const json list = json::parse(threads->body);
  ASSERT_EQ(list.size(), 3u);
  // Hex is given in uppercase without the #: "#fa0a0a" from small_plan becomes "FA0A0A".
  EXPECT_EQ(list[0]["hex"], "FA0A0A");
  EXPECT_EQ(list[0]["name"], "Cherry");
  EXPECT_EQ(list[0]["manufacturer"], "Second Maker");
  EXPECT_EQ(list[1]["number"], "S-2");
  // The page, built anew, shows the new threads.
  auto page = client_->Get((base_ + "/").c_str());
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("Cherry"), std::string::npos);
  EXPECT_NE(page->body.find("<option value=\"Second Maker\" selected>"), std::string::npos);
}

TEST_F(PrintServerTest, RealisticDrawingsPerBlock) {
  auto overview = client_->Get((base_ + "/realistic/overview").c_str());
  ASSERT_TRUE(overview);
  EXPECT_EQ(overview->status, 200);
  EXPECT_EQ(overview->get_header_value("Content-Type"), "image/svg+xml");
  // The served body is the report's realistic overview exactly as built.
  EXPECT_EQ(overview->body, report_.realistic.get().overview);
  auto last = client_->Get((base_ + "/realistic/block2").c_str());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->status, 200);
  EXPECT_EQ(last->body, report_.realistic.get().blocks[2]);
  // Block indexes run from 0 to 2. Index 3, an index too large for an int and a negative index
  // each get 404.
  for (const char* missing : {"/realistic/block3", "/realistic/block99999999999", "/realistic/block-1"}) {
    auto answer = client_->Get((base_ + missing).c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404) << missing;
  }
}

TEST_F(PrintServerTest, ResourcesStayInsideTheirFolder) {
  auto css = client_->Get((base_ + "/resources/velunda_print.css").c_str());
  ASSERT_TRUE(css);
  EXPECT_EQ(css->status, 200);
  EXPECT_EQ(css->get_header_value("Cache-Control"), "max-age=1");
  EXPECT_TRUE(css->get_header_value("Content-Type").starts_with("text/css"));
  // Only files directly inside resources_dir are served. Parent references (plain or
  // percent-encoded), a doubled slash, a missing file and the folder itself each get 404.
  for (const char* path : {"/resources/../templates/index.html", "/resources/%2e%2e/templates/index.html",
                           "/resources//etc/passwd", "/resources/missing.css", "/resources/."}) {
    auto answer = client_->Get((base_ + path).c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404) << path;
  }
}

TEST_F(PrintServerTest, ShutdownAndPrintingAreRecorded) {
  // The ping sets last_request first, so its clearing by printing/start can be seen.
  client_->Get((base_ + "/ping").c_str());
  auto start = client_->Get((base_ + "/printing/start").c_str());
  ASSERT_TRUE(start);
  EXPECT_EQ(start->body, "OK");
  // Starting a print records a time and clears last_request. Ending it reverses both.
  EXPECT_TRUE(server_->printing_since().has_value());
  EXPECT_FALSE(server_->last_request().has_value());
  client_->Get((base_ + "/printing/end").c_str());
  EXPECT_FALSE(server_->printing_since().has_value());
  EXPECT_TRUE(server_->last_request().has_value());

  EXPECT_FALSE(server_->shutdown_requested());
  // The shutdown request only sets the flag. The server keeps running until stop() is called.
  auto closing = client_->Post((base_ + "/shutdown").c_str(), "", "text/plain");
  ASSERT_TRUE(closing);
  EXPECT_EQ(closing->body, "Closing...<br/><br/>It is safe to close this window now.");
  EXPECT_TRUE(server_->shutdown_requested());
  server_->stop();
  EXPECT_FALSE(server_->running());
  // After stop nothing listens on the port, so the request fails and its Result converts to false.
  EXPECT_FALSE(client_->Get((base_ + "/ping").c_str()));
}

}  // namespace
}  // namespace velunda
