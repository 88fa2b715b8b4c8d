// The print command from its command line, with the page opened by the
// test instead of the user's browser: documents with nothing to stitch, a
// browser that never comes, and settings stored by requests while the page
// is open, written back with the document.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <iostream>
#include <sstream>

#include "exceptions.hpp"
#include "extensions/output.hpp"
#include "extensions/print.hpp"
#include "host/document.hpp"
#include "metadata.hpp"
#include "print_test_support.hpp"
#include "utils/paths.hpp"

namespace velunda {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string design = std::string(VELUNDA_TEST_DIR) + "/fixtures/design.svg";
const std::string empty_design = std::string(VELUNDA_TEST_DIR) + "/fixtures/empty.svg";

class PrintCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_dir_ = fs::temp_directory_path() /
                ("velunda_print_command_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first clears anything an earlier run with the same process id and test name left
    // behind, so each test starts from an empty user folder.
    fs::remove_all(user_dir_);
    fs::create_directories(user_dir_);
    // Code that asks for the user folder now gets this per-test folder. The name joins the process
    // id and the test name, so tests and parallel runs do not share files.
    set_user_dir_override(user_dir_);
  }
  void TearDown() override {
    // The override is cleared before the folder is deleted, so code run after this test does not
    // resolve paths into a folder that is gone.
    set_user_dir_override({});
    fs::remove_all(user_dir_);
  }

  // A command that opens no window and waits at most a second for a browser.
  static void quick(Print& command) {
    command.show_window = false;
    // With a 1 s connect timeout, a run that no request ever reaches returns after about a second.
    // The timing checks below rely on that: at least 1 s and under 5 s.
    command.timeouts.interval = 50ms;
    command.timeouts.connect_timeout = 1s;
    command.timeouts.ping_timeout = 500ms;
  }

  fs::path user_dir_;
};

// std::cerr writes into a string stream while run executes. Its old buffer is restored on both the
// normal and the throwing path. Without the restore in the catch, a throwing run would leave cerr
// pointing at the destroyed local stream.
std::string capture_stderr(const std::function<void()>& run) {
  std::ostringstream captured;
  std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
  try {
    run();
  } catch (...) {
    std::cerr.rdbuf(old);
    throw;
  }
  std::cerr.rdbuf(old);
  return captured.str();
}

// For a document with nothing to stitch, the command must explain why and never call open_page. It
// must still write the document to its output.
TEST_F(PrintCommandTest, NothingToStitchExplainsAndStartsNoServer) {
  Print command;
  quick(command);
  bool opened = false;
  command.open_page = [&](const std::string&) { opened = true; };
  std::ostringstream out;
  // run writes the document to out and its messages to std::cerr, which the helper collects for
  // the text check.
  const std::string messages = capture_stderr([&] { command.run({empty_design}, out); });
  EXPECT_FALSE(opened);
  EXPECT_NE(messages.find("There are no objects in the entire document that Velunda knows how to work with."),
            std::string::npos)
      << messages;
  // The document comes back whole.
  auto back = host::Document::load_string(out.str());
  // The fixture's element with id hidden surviving shows that the document was written back rather
  // than dropped.
  EXPECT_TRUE(back->get_element_by_id("hidden"));
}

TEST_F(PrintCommandTest, ABrowserThatNeverComesEndsTheCommandWithTheDocumentWhole) {
  Print command;
  quick(command);
  std::string url;
  // open_page only records the address and sends no request. The server therefore waits out the
  // whole connect timeout set by quick.
  command.open_page = [&](const std::string& page) { url = page; };
  std::ostringstream out;
  const auto start = std::chrono::steady_clock::now();
  command.run({design}, out);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
  // The lower bound proves the command waited the full 1 s connect timeout. The upper bound leaves
  // room for starting and stopping the server.
  EXPECT_GE(took, 1s);
  EXPECT_LT(took, 5s);
  auto back = host::Document::load_string(out.str());
  for (const char* id : {"red", "blue", "green"}) EXPECT_TRUE(back->get_element_by_id(id)) << id;
  VelundaMetadata metadata(back->root());
  // Nothing was posted, so no job-title or client-name entry is written. The thread-palette entry
  // is still written, with the palette name checked on the next line.
  for (const char* key : {"job-title", "client-name"}) EXPECT_FALSE(metadata.contains(key)) << key;
  EXPECT_EQ(metadata.get<std::string>("thread-palette", ""), "Velunda Studio Basics");
  // The port variable, which open_page sees while the server runs (checked in a later test), is
  // unset again once run returns.
  EXPECT_EQ(std::getenv(PRINT_SERVER_PORT_VARIABLE), nullptr);
}

TEST_F(PrintCommandTest, WithoutAWindowTheAddressIsToldAndAnUnopenedReportEndsSooner) {
  struct Case {
    bool browser_fails;
    std::chrono::milliseconds at_least, below;
  } cases[] = {
      // The launcher ran: the normal wait for a browser to come.
      {false, 1500ms, 6s},
      // It failed: only the shorter wait for someone opening it by hand.
      {true, 300ms, 1400ms},
  };
  for (const Case& c : cases) {
    Print command;
    quick(command);
    command.timeouts.connect_timeout = 1500ms;
    command.timeouts.unopened_connect_timeout = 300ms;
    std::string url;
    command.open_page = [&](const std::string& page) {
      url = page;
      // A throwing open_page stands for a launcher that failed. The command must catch the
      // exception, keep serving and print its message instead of ending.
      if (c.browser_fails) throw VelundaException("Your web browser could not be opened (xdg-open): it ended");
    };
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    const std::string messages = capture_stderr([&] { command.run({design}, out); });
    const auto took = std::chrono::steady_clock::now() - start;
    // With connect_timeout at 1500 ms and unopened_connect_timeout at 300 ms, a working launcher
    // means a wait of about 1.5 s. A failing one means about 0.3 s, hence the bounds 1500 ms to 6
    // s and 300 ms to 1400 ms.
    EXPECT_GE(took, c.at_least) << c.browser_fails;
    EXPECT_LT(took, c.below) << c.browser_fails;
    ASSERT_FALSE(url.empty());
    // show_window is false, so the address is printed to stderr in both cases, not only when the
    // launcher fails.
    EXPECT_NE(messages.find("The print report is served at " + url), std::string::npos) << messages;
    EXPECT_NE(messages.find("No browser opened the print report at " + url + "."), std::string::npos) << messages;
    // The launcher's error text must appear exactly when open_page threw, and never otherwise.
    EXPECT_EQ(messages.find("could not be opened") != std::string::npos, c.browser_fails) << messages;
    // The document still comes back.
    EXPECT_TRUE(host::Document::load_string(out.str())->get_element_by_id("red"));
  }
}

TEST_F(PrintCommandTest, SettingsTheSentPageStoresComeBackInTheDocument) {
  Print command;
  quick(command);
  std::string page;
  command.open_page = [&](const std::string& url) {
    // What the page does: fetch itself, store two fields, close.
    const std::string prefix = "http://127.0.0.1:";
    const std::size_t slash = url.find('/', prefix.size());
    const int port = std::stoi(url.substr(prefix.size(), slash - prefix.size()));
    // While open_page runs, the environment holds the server's port under
    // PRINT_SERVER_PORT_VARIABLE.
    EXPECT_EQ(std::getenv(PRINT_SERVER_PORT_VARIABLE), std::to_string(port));
    const std::string base = url.substr(slash);
    httplib::Client client("127.0.0.1", port);
    auto answer = client.Get(base.c_str());
    // ASSERT inside this void lambda only leaves the lambda. The test then fails on the page
    // checks that follow.
    ASSERT_TRUE(answer);
    page = answer->body;
    // base ends in a slash, so the setting paths are appended without one.
    client.Post((base + "settings/job-title").c_str(), R"({"value": "Club badge"})", "application/json");
    client.Post((base + "settings/client-name").c_str(), R"({"value": "Rovers & Co"})", "application/json");
    // This body is cut off mid-JSON. The server refuses it, so operator-notes must be absent from
    // the document written back.
    client.Post((base + "settings/operator-notes").c_str(), R"({"value": )", "application/json");
    // The shutdown request ends the command's wait, so run returns without waiting for its
    // timeout.
    client.Post((base + "shutdown").c_str(), "", "text/plain");
  };
  std::ostringstream out;
  command.run({design}, out);
  // The page shows the design's three blocks and nothing else of the document.
  EXPECT_EQ(testing::count_of(page, "<article class=\"color-block\""), 3u);
  // Neither of these two strings may reach the page, since it shows only the design's stitched
  // blocks.
  EXPECT_EQ(page.find("window.injected"), std::string::npos);
  EXPECT_EQ(page.find("not part of the design"), std::string::npos);
  auto back = host::Document::load_string(out.str());
  VelundaMetadata metadata(back->root());
  EXPECT_EQ(metadata.get<std::string>("job-title", ""), "Club badge");
  EXPECT_EQ(metadata.get<std::string>("client-name", ""), "Rovers & Co");
  EXPECT_FALSE(metadata.contains("operator-notes"));
}

}  // namespace
}  // namespace velunda

namespace velunda {
namespace {

// The stitch plan of a document as the machine-file export makes it.
class PlanOf : public VelundaExtension {
 public:
  std::string name() const override { return "plan_of"; }
  // skip_output keeps this extension from writing a document. plan stays empty when get_elements
  // reports nothing to work with.
  void effect() override {
    skip_output();
    if (get_elements()) plan = export_stitch_plan(*this);
  }
  StitchPlan plan;
};

TEST_F(PrintCommandTest, ExampleDesignsShowEveryBlockWithItsCountsAndThreads) {
  const fs::path examples = fs::path(VELUNDA_SOURCE_DIR) / "examples";
  std::size_t designs = 0;
  for (const auto& entry : fs::directory_iterator(examples)) {
    // Only .svg files count. The designs counter makes the test fail at its end if fewer than two
    // examples were compared.
    if (entry.path().extension() != ".svg") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++designs;
    PlanOf expected;
    std::ostringstream ignored;
    expected.run({entry.path().string()}, ignored);
    // Every example must give at least one block; otherwise the per-block comparisons below would
    // check nothing.
    ASSERT_GT(expected.plan.size(), 0u);

    Print command;
    quick(command);
    std::string page;
    std::string threads;
    command.open_page = [&](const std::string& url) {
      const std::size_t slash = url.find('/', 17);
      httplib::Client client("127.0.0.1", std::stoi(url.substr(17, slash - 17)));
      const std::string base = url.substr(slash);
      // A failed request leaves page or threads empty. json::parse then throws on the empty
      // threads text, which fails the test.
      if (auto answer = client.Get(base.c_str())) page = answer->body;
      if (auto answer = client.Get((base + "threads").c_str())) threads = answer->body;
      client.Post((base + "shutdown").c_str(), "", "text/plain");
    };
    std::ostringstream out;
    command.run({entry.path().string()}, out);

    EXPECT_EQ(testing::count_of(page, "<article class=\"color-block\""), expected.plan.size());
    const nlohmann::json thread_list = nlohmann::json::parse(threads);
    ASSERT_EQ(thread_list.size(), expected.plan.size());
    for (std::size_t i = 0; i < expected.plan.size(); ++i) {
      const ColorBlock& block = expected.plan.color_blocks[i];
      // Rows are numbered from 0 in data-block. cells runs from the row's start to its closing
      // tag, or to the page's end if there is none.
      const std::string row = "<tr class=\"color-block-row\" data-block=\"" + std::to_string(i) + "\">";
      const std::size_t at = page.find(row);
      ASSERT_NE(at, std::string::npos) << i;
      const std::string cells = page.substr(at, page.find("</tr>", at) - at);
      EXPECT_NE(cells.find("<td class=\"num-stitches\">" + std::to_string(block.num_stitches()) + "</td>"),
                std::string::npos)
          << cells;
      // The thread list must give each block's colour as the export's hex digits. Names are
      // checked only for colours that have one.
      EXPECT_EQ(thread_list[i]["hex"], block.color->hex_digits());
      if (block.color->name) {
        EXPECT_EQ(thread_list[i]["name"], *block.color->name);
        EXPECT_NE(cells.find(*block.color->name), std::string::npos) << cells;
      }
    }
    // The trailing "<" keeps a total such as 20 from matching the start of 200.
    EXPECT_NE(page.find("data-job=\"num_stitches\">" + std::to_string(expected.plan.num_stitches()) + "<"),
              std::string::npos);
  }
  // At least two example designs must have been found and compared.
  EXPECT_GE(designs, 2u);
}

}  // namespace
}  // namespace velunda
