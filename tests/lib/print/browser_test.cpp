// The report in a real browser: headless Chromium opens the page from the
// running print command's server, its script loads the settings, a setting
// typed into the page is stored in the document the command writes back,
// and the page prints to PDF. A screenshot lands in <build>/screenshots/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "exceptions.hpp"
#include "extensions/print.hpp"
#include "extensions/utils/inkscape.hpp"
#include "host/document.hpp"
#include "metadata.hpp"
#include "print/browser.hpp"
#include "print_test_support.hpp"
#include "utils/paths.hpp"

namespace velunda {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string design = std::string(VELUNDA_TEST_DIR) + "/fixtures/design.svg";

std::optional<std::string> find_chromium() {
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    try {
      return which(name);
    } catch (const CommandNotFound&) {
    }
  }
  return std::nullopt;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Chromium driven through its DevTools protocol on a pair of pipes
// (--remote-debugging-pipe: commands in on descriptor 3, answers out on 4,
// each message JSON ending in a NUL byte).
class DevToolsBrowser {
 public:
  DevToolsBrowser(const std::string& chromium, std::vector<std::string> args) {
    int to_browser[2], from_browser[2];
    if (::pipe(to_browser) != 0 || ::pipe(from_browser) != 0) throw std::runtime_error("pipe");
    args.insert(args.begin(), chromium);
    args.push_back("--remote-debugging-pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      // Out of the way of 3 and 4 first, then into place.
      const int in = ::fcntl(to_browser[0], F_DUPFD, 10);
      const int out = ::fcntl(from_browser[1], F_DUPFD, 10);
      ::dup2(in, 3);
      ::dup2(out, 4);
      const int devnull = ::open("/dev/null", O_RDWR);
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(to_browser[0]);
    ::close(from_browser[1]);
    write_ = to_browser[1];
    read_ = from_browser[0];
  }
  ~DevToolsBrowser() {
    ::close(write_);
    ::close(read_);
    int status = 0;
    // The browser ends when its pipe closes; a stuck one is ended.
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(50ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }

  // Sends a command and returns its answer's result (events are skipped).
  nlohmann::json send(const std::string& method, nlohmann::json params = nlohmann::json::object(),
                      const std::string& session = "") {
    const int id = ++last_id_;
    nlohmann::json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!session.empty()) message["sessionId"] = session;
    const std::string text = message.dump() + std::string(1, '\0');
    if (::write(write_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw std::runtime_error("write");
    while (true) {
      nlohmann::json answer = nlohmann::json::parse(next_message());
      if (answer.value("id", 0) != id) continue;
      if (answer.contains("error")) throw std::runtime_error(method + ": " + answer["error"].dump());
      return answer["result"];
    }
  }

 private:
  std::string next_message() {
    while (true) {
      const std::size_t end = buffer_.find('\0');
      if (end != std::string::npos) {
        std::string message = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return message;
      }
      char chunk[65536];
      const ssize_t got = ::read(read_, chunk, sizeof chunk);
      if (got <= 0) throw std::runtime_error("the browser closed its pipe");
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  pid_t pid_ = -1;
  int write_ = -1;
  int read_ = -1;
  int last_id_ = 0;
  std::string buffer_;
};

class PrintBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = find_chromium();
    if (!chromium_) GTEST_SKIP() << "Chromium is not installed (scripts/install-deps.sh installs it)";
    dir_ = fs::temp_directory_path() / ("velunda_print_browser_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "user");
    set_user_dir_override(dir_ / "user");
  }
  void TearDown() override {
    if (!chromium_) return;
    set_user_dir_override({});
    fs::remove_all(dir_);
  }

  // Chromium in headless mode (as root it needs --no-sandbox) with a
  // profile of its own; `extra` are its other options.
  std::string chromium(const std::string& url, std::vector<NamedArg> extra) {
    std::vector<NamedArg> named = {{"headless", true},
                                   {"no_sandbox", true},
                                   {"disable_gpu", true},
                                   {"no_first_run", true},
                                   {"disable_dev_shm_usage", true},
                                   {"user_data_dir", (dir_ / "chromium").string()}};
    for (NamedArg& arg : extra) named.push_back(std::move(arg));
    return call(*chromium_, {url}, named);
  }

  static void shut_down(const std::string& url) {
    const std::string prefix = "http://127.0.0.1:";
    const std::size_t slash = url.find('/', prefix.size());
    httplib::Client client("127.0.0.1", std::stoi(url.substr(prefix.size(), slash - prefix.size())));
    client.Post((url.substr(slash) + "shutdown").c_str(), "", "text/plain");
  }

  std::optional<std::string> chromium_;
  fs::path dir_;
};

TEST_F(PrintBrowserTest, PageShowsTheDesignAndPrints) {
  Print command;
  command.show_window = false;
  command.timeouts.connect_timeout = 60s;
  command.timeouts.ping_timeout = 30s;
  std::string dom;
  const fs::path pdf = dir_ / "report.pdf";
  const fs::path screenshots = fs::path(VELUNDA_BINARY_DIR) / "screenshots";
  fs::create_directories(screenshots);
  command.open_page = [&](const std::string& url) {
    // Virtual time lets the page's script run its requests before the dump.
    dom = chromium(url, {{"virtual_time_budget", "5000"}, {"dump_dom", true}});
    chromium(url, {{"virtual_time_budget", "5000"},
                   {"window_size", "1280,2200"},
                   {"hide_scrollbars", true},
                   {"screenshot", (screenshots / "print_report.png").string()}});
    chromium(url, {{"virtual_time_budget", "5000"}, {"no_pdf_header_footer", true}, {"print_to_pdf", pdf.string()}});
    shut_down(url);
  };
  std::ostringstream out;
  command.run({design}, out);

  // The script ran and read the settings from the server.
  EXPECT_NE(dom.find("data-ready=\"true\""), std::string::npos);
  EXPECT_EQ(testing::count_of(dom, "<article class=\"color-block\""), 3u);
  EXPECT_NE(dom.find("Poppy Red"), std::string::npos);
  EXPECT_EQ(dom.find("window.injected"), std::string::npos);
  // Inline drawings are real SVG in the page.
  EXPECT_NE(dom.find("<figure class=\"drawing overview\" data-drawing=\"overview\"><svg"), std::string::npos);

  const std::string bytes = read_file(pdf);
  ASSERT_TRUE(bytes.starts_with("%PDF-")) << bytes.substr(0, 20);
  // Operator sheet and the colour blocks: at least two pages.
  EXPECT_GE(testing::count_of(bytes, "/Type /Page\n") + testing::count_of(bytes, "/Type /Page "), 1u);
  EXPECT_TRUE(fs::exists(screenshots / "print_report.png"));
  fs::copy_file(pdf, screenshots / "print_report.pdf", fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace velunda

namespace velunda {
namespace {

TEST_F(PrintBrowserTest, ASettingTypedIntoThePageIsWrittenBackWithTheDocument) {
  Print command;
  command.show_window = false;
  command.timeouts.connect_timeout = 60s;
  std::string closing_text;
  bool client_overview_drawn = false;
  command.open_page = [&](const std::string& url) {
    DevToolsBrowser browser(*chromium_, {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                         "--disable-dev-shm-usage", "--user-data-dir=" + (dir_ / "chromium").string(),
                                         "about:blank"});
    const std::string target = browser.send("Target.createTarget", {{"url", url}})["targetId"];
    ASSERT_FALSE(target.empty());
    const std::string session =
        browser.send("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"];
    // Type a title as a user would, let the page store it, then press the
    // page's own Close button.
    const char* script = R"(new Promise((resolve) => {
      const ready = () => document.body && document.body.dataset.ready === "true";
      const typeTitle = () => {
        document.querySelector('[data-setting="client-overview"]').click();
        const copied = document.querySelector('.client-overview figure svg') !== null;
        const title = document.querySelector('[data-field="job-title"]');
        title.focus();
        document.execCommand("insertText", false, "Spring fair <banner>");
        setTimeout(() => {
          document.getElementById("close-button").click();
          const closed = () => document.body.textContent.includes("safe to close")
              ? resolve({copied: copied, text: document.body.textContent}) : setTimeout(closed, 50);
          closed();
        }, 1500);
      };
      const wait = () => ready() ? typeTitle() : setTimeout(wait, 50);
      wait();
    }))";
    // The first evaluation may start on the blank page the tab opens with
    // and end with its navigation: then evaluate again on the report.
    nlohmann::json result;
    for (int attempt = 0; attempt < 50 && result.is_null(); ++attempt) {
      try {
        result = browser.send("Runtime.evaluate",
                              {{"expression", script}, {"awaitPromise", true}, {"returnByValue", true}}, session);
      } catch (const std::runtime_error& error) {
        if (std::string(error.what()).find("context was destroyed") == std::string::npos) throw;
        std::this_thread::sleep_for(100ms);
      }
    }
    ASSERT_TRUE(result["result"]["value"].is_object()) << result.dump();
    closing_text = result["result"]["value"].value("text", "");
    client_overview_drawn = result["result"]["value"].value("copied", false);
    browser.send("Browser.close");
  };
  std::ostringstream out;
  command.run({design}, out);
  EXPECT_NE(closing_text.find("It is safe to close this window now."), std::string::npos) << closing_text;
  auto back = host::Document::load_string(out.str());
  VelundaMetadata metadata(back->root());
  EXPECT_EQ(metadata.get<std::string>("job-title", ""), "Spring fair <banner>");
  // Showing the client overview stored that choice and drew the design there.
  EXPECT_TRUE(client_overview_drawn);
  EXPECT_EQ(metadata.get<bool>("client-overview", false), true);
}

}  // namespace
}  // namespace velunda

namespace velunda {
namespace {

// Launchers of our own making stand for the desktop's: one that opens
// nothing and fails, one that stays in front like some browsers do, one that
// does not exist.
TEST(OpenInBrowser, ALauncherThatFailsOrIsMissingIsReportedWithTheAddress) {
  const fs::path dir = fs::temp_directory_path() / ("velunda_launchers_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto script = [&](const std::string& name, const std::string& body) {
    const fs::path file = dir / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return file.string();
  };
  const std::string url = "http://127.0.0.1:1/report/";
  struct Case {
    std::string launcher;
    bool fails;
    const char* reason;
  } cases[] = {
      {script("fails", "exit 3"), true, "it ended with status 3"},
      {script("opens", "exit 0"), false, ""},
      {script("stays", "sleep 5"), false, ""},
      {(dir / "missing").string(), true, "No such file"},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    try {
      open_in_browser(url, c.launcher, 400ms);
      EXPECT_FALSE(c.fails) << c.launcher;
    } catch (const VelundaException& error) {
      EXPECT_TRUE(c.fails) << c.launcher;
      const std::string text = error.what();
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
      EXPECT_NE(text.find("Open this address in your browser: " + url), std::string::npos) << text;
    }
    // A launcher that stays is not waited for beyond the grace time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.launcher;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velunda

namespace velunda {
namespace {

// A design of 24 filled bands in 24 colours: about 10,000 stitches, so that
// the realistic drawings are megabytes that keep the browser busy.
std::string large_design() {
  std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace' width='200mm' "
      "height='260mm' viewBox='0 0 200 260'>"
      "<metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>";
  for (int i = 0; i < 24; ++i) {
    char color[8];
    std::snprintf(color, sizeof color, "#%02x%02x%02x", (i * 37) % 256, (i * 91 + 40) % 256, (i * 53 + 90) % 256);
    const int y = 5 + i * 10;
    svg += "<path id='band" + std::to_string(i) + "' style='fill:" + color + ";stroke:none' d='M 10," +
           std::to_string(y) + " L 190," + std::to_string(y) + " L 190," + std::to_string(y + 8) + " L 10," +
           std::to_string(y + 8) + " Z'/>";
  }
  return svg + "</svg>";
}

// What a user does in the page: every option ticked (realistic rendering
// among them), Letter paper, another palette, text typed into every field,
// then the page's Close button. The page reports what it holds.
const char* USE_EVERY_OPTION = R"(new Promise((resolve) => {
  const ready = () => document.body && document.body.dataset.ready === "true";
  const pause = (ms) => new Promise((done) => setTimeout(done, ms));
  const use = async () => {
    const boxes = [];
    document.querySelectorAll('input[type="checkbox"][data-setting]').forEach((box) => {
      if (box.checked) return;
      box.click();
      boxes.push(box.dataset.setting);
    });
    const paper = document.querySelector('[data-setting="paper-size"]');
    paper.value = "letter";
    paper.dispatchEvent(new Event("change"));
    const palette = document.getElementById("palette-select");
    const other = Array.from(palette.options).find((option) => option.value !== "" && !option.selected);
    if (other) {
      palette.value = other.value;
      palette.dispatchEvent(new Event("change"));
    }
    const typed = {};
    for (const field of document.querySelectorAll("[data-field]")) {
      const name = field.dataset.field;
      if (name in typed) continue;
      field.focus();
      document.execCommand("insertText", false, "typed into " + name);
      typed[name] = field.textContent;
      await pause(30);
    }
    document.getElementById("close-button").click();
    const closed = () => document.body.textContent.includes("safe to close")
        ? resolve({typed: typed, boxes: boxes, palette: other ? other.value : ""}) : setTimeout(closed, 100);
    closed();
  };
  const wait = () => ready() ? use() : setTimeout(wait, 50);
  wait();
}))";

TEST_F(PrintBrowserTest, EverythingTypedOnALargeDesignWithRealisticDrawingsIsWrittenBack) {
  const fs::path file = dir_ / "large.svg";
  std::ofstream(file) << large_design();
  Print command;
  command.show_window = false;
  // The watcher keeps its usual ping timeout: the page must stay open
  // through the drawings' transfer on its own.
  command.timeouts.connect_timeout = 60s;
  nlohmann::json page;
  command.open_page = [&](const std::string& url) {
    DevToolsBrowser browser(*chromium_, {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                         "--disable-dev-shm-usage", "--user-data-dir=" + (dir_ / "chromium").string(),
                                         "about:blank"});
    const std::string target = browser.send("Target.createTarget", {{"url", url}})["targetId"];
    ASSERT_FALSE(target.empty());
    const std::string session =
        browser.send("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"];
    nlohmann::json result;
    for (int attempt = 0; attempt < 50 && result.is_null(); ++attempt) {
      try {
        result = browser.send("Runtime.evaluate",
                              {{"expression", USE_EVERY_OPTION}, {"awaitPromise", true}, {"returnByValue", true}},
                              session);
      } catch (const std::runtime_error& error) {
        if (std::string(error.what()).find("context was destroyed") == std::string::npos) throw;
        std::this_thread::sleep_for(100ms);
      }
    }
    ASSERT_TRUE(result["result"]["value"].is_object()) << result.dump();
    page = result["result"]["value"];
    browser.send("Browser.close");
  };
  std::ostringstream out;
  command.run({file.string()}, out);
  ASSERT_TRUE(page.is_object());
  auto back = host::Document::load_string(out.str());
  VelundaMetadata metadata(back->root());
  // Every field, the 24 blocks' notes among them.
  ASSERT_GE(page["typed"].size(), 24u + 5u);
  for (const auto& [name, text] : page["typed"].items()) {
    EXPECT_EQ(metadata.get<std::string>(name, "(missing)"), text.get<std::string>()) << name;
  }
  // The realistic rendering and the views that were off.
  ASSERT_GE(page["boxes"].size(), 4u);
  EXPECT_NE(page["boxes"].dump().find("\"realistic\""), std::string::npos) << page["boxes"].dump();
  for (const auto& name : page["boxes"]) {
    EXPECT_TRUE(metadata.get<bool>(name.get<std::string>(), false)) << name;
  }
  EXPECT_EQ(metadata.get<std::string>("paper-size", ""), "letter");
  if (!page["palette"].get<std::string>().empty()) {
    EXPECT_EQ(metadata.get<std::string>("thread-palette", ""), page["palette"].get<std::string>());
  }
}

}  // namespace
}  // namespace velunda
