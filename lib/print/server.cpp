/*
 * Serves the print report over HTTP with cpp-httplib on a loopback port, behind a random
 * 32-hex-digit token that forms the first path segment. A pre-routing handler counts each request
 * and refuses it unless it comes from a loopback address, carries the token, names a loopback Host
 * with the bound port and is not chunked; it then records the request's time, and the logger later
 * marks the request answered. Routes under the token serve the page, resources, settings kept in
 * the document's metadata, report defaults kept in a user file, palette changes and the realistic
 * drawings. Most routes run under one handler mutex; ping, the printing markers and the realistic
 * drawings do not. start binds and listens on a thread of its own, and stop ends and joins that
 * thread.
 */
#include "print/server.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <fstream>
#include <httplib.h>
#include <sstream>

#include "exceptions.hpp"
#include "i18n.hpp"
#include "metadata.hpp"
#include "utils/atomic_file.hpp"
#include "utils/paths.hpp"
#include "utils/regular_file.hpp"

namespace velunda {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Large enough for a logo put into the page as a data URL.
constexpr std::size_t MAX_REQUEST_BYTES = 16 * 1024 * 1024;
// Browsers open a handful of connections at once; each keeps a worker
// while it stays open, and a client that sends its request slowly keeps
// one for as long as it sends. The library has no deadline for a whole
// request, only for each read: with far more workers than a page needs, a
// dozen slow connections cannot keep the page's pings from an answer.
constexpr std::size_t WORKER_THREADS = 48;
// Each read of a request waits at most this long.
constexpr std::chrono::seconds READ_TIMEOUT{2};

// Unknown extensions are sent as application/octet-stream; with nosniff set in pre-routing,
// browsers do not guess another type.
std::string content_type_of(const fs::path& path) {
  static const std::array<std::pair<const char*, const char*>, 10> types = {{
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".gif", "image/gif"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".json", "application/json"},
  }};
  const std::string extension = path.extension().string();
  // The comparison is exact, so ".CSS" falls through to the generic type.
  for (const auto& [suffix, type] : types)
    if (extension == suffix) return type;
  return "application/octet-stream";
}

void answer_text(httplib::Response& response, int status, const std::string& text) {
  response.status = status;
  response.set_content(text, "text/plain; charset=utf-8");
}

void answer_json(httplib::Response& response, const json& value) {
  response.set_content(value.dump(), "application/json");
}

// The "value" of a request body {"value": ...}; absent (and the answer set
// to 400) when the body is not JSON or has no value.
std::optional<json> request_value(const httplib::Request& request, httplib::Response& response,
                                  const char* key = "value") {
  // The non-throwing parse marks broken JSON as discarded instead of throwing.
  json body = json::parse(request.body, nullptr, false);
  if (body.is_discarded()) {
    answer_text(response, 400, _("The request is not valid JSON."));
    return std::nullopt;
  }
  if (!body.is_object() || !body.contains(key)) {
    answer_text(response, 400, format_text(_("The request has no \"%s\"."), {key}));
    return std::nullopt;
  }
  // A null value still counts as present, so {"value": null} gives a null json rather than a 400.
  return body[key];
}

// The file of `dir` that a request path names, if it lies inside `dir` and
// is a regular file.
std::optional<fs::path> resource_file(const fs::path& dir, const std::string& relative) {
  const fs::path request(relative);
  // Absolute paths are refused, and so is any ".", ".." or empty component (a trailing slash gives
  // one), all before the filesystem is touched.
  if (relative.empty() || request.is_absolute()) return std::nullopt;
  for (const fs::path& part : request) {
    if (part == ".." || part == "." || part.empty()) return std::nullopt;
  }
  std::error_code error;
  const fs::path base = fs::canonical(dir, error);
  if (error) return std::nullopt;
  // Canonicalising both paths resolves symlinks, so the prefix test below compares real locations.
  const fs::path file = fs::canonical(base / request, error);
  if (error || !fs::is_regular_file(file, error)) return std::nullopt;
  // The file is inside only if base's components are all its leading components. For example, base
  // /r with file /r/css/a.css passes, while /r2/a.css fails because r2 differs from r.
  const auto [base_end, file_at] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (base_end != base.end()) return std::nullopt;
  return file;
}

}  // namespace

fs::path report_defaults_file() { return get_user_dir("print_settings.json"); }

json read_report_defaults(const fs::path& file) {
  // A FIFO in the settings' place would block the server for good.
  const std::optional<std::string> text = read_regular_file(file, nullptr, MAX_JSON_FILE_SIZE);
  // A missing or unreadable file, broken JSON or a non-object all give an empty object, so the
  // settings route always has an object to merge into.
  if (!text) return json::object();
  json value = json::parse(*text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return json::object();
  return value;
}

std::string random_token() {
  std::array<unsigned char, 16> bytes{};
  // RAND_bytes returns 1 only on success; a failure throws, and no token is made.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw VelundaException(_("No random numbers for the print preview's address could be had."));
  }
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    // Each byte becomes two lowercase hex digits, high nibble first: 0xA7 gives "a7", so 16 bytes
    // make 32 characters.
    token += digits[byte >> 4];
    token += digits[byte & 15];
  }
  return token;
}

bool is_loopback_address(std::string_view address) {
  if (address == "::1") return true;
  if (address.starts_with("::ffff:")) address.remove_prefix(7);
  if (!address.starts_with("127.")) return false;
  // Four numbers of 0-255.
  int parts = 0;
  std::size_t at = 0;
  while (at <= address.size()) {
    std::size_t end = address.find('.', at);
    if (end == std::string_view::npos) end = address.size();
    const std::string_view part = address.substr(at, end - at);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos) return false;
    // With at most three digits, stoi cannot overflow here.
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    at = end + 1;
  }
  return parts == 4;
}

int refuse_request(std::string_view remote_addr, std::string_view path, std::string_view token) {
  if (!is_loopback_address(remote_addr)) return 403;
  // The path must be "/" followed by the token. With the token abc, "/abc" and "/abc/x" pass and
  // "/ab" fails; "/abcd" passes this test but fails the next one.
  if (token.empty() || path.size() < token.size() + 1 || path[0] != '/' || path.substr(1, token.size()) != token) {
    return 403;
  }
  // After the token, only the end of the path or a "/" may follow.
  if (path.size() > token.size() + 1 && path[token.size() + 1] != '/') return 403;
  return 0;
}

bool is_served_host(std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  // The Host must end with the bound port. With port 8080, "localhost:8080" and "[::1]:8080" pass,
  // while "other:8080" or a Host without a port fail.
  if (!host.ends_with(suffix)) return false;
  host.remove_suffix(suffix.size());
  std::string name(host);
  // Case is folded, so "LOCALHOST:8080" matches.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

bool is_setting_name(std::string_view name) {
  // A name has 1 to 64 characters, starts with a letter, and holds only letters, digits, "_" and
  // "-".
  if (name.empty() || name.size() > 64) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

PrintServer::PrintServer(ReportData& report, host::Element svg, PrintServerConfig config)
    : report_(report), realistic_(report.realistic), svg_(svg), config_(std::move(config)), token_(random_token()),
      server_(std::make_unique<httplib::Server>()) {
  // Without a catalog in the config, the one that thread_catalog returns is used.
  if (!config_.catalog) config_.catalog = thread_catalog();
  server_->new_task_queue = [] { return new httplib::ThreadPool(WORKER_THREADS); };
  server_->set_payload_max_length(MAX_REQUEST_BYTES);
  // Idle keep-alive connections are closed after 2 seconds, which frees their workers.
  server_->set_keep_alive_timeout(2);
  server_->set_read_timeout(READ_TIMEOUT);
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    {
      // Every request is counted until its answer is written: the logger
      // runs then, for refused requests too.
      std::lock_guard lock(state_mutex_);
      // The count goes up before any refusal, so that note_answered, which the logger calls for
      // every answered request, always has a matching increment.
      ++in_flight_;
    }
    if (int status = refuse_request(request.remote_addr, request.path, token_); status != 0) {
      answer_text(response, status, "Forbidden");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Only requests that name the server's own loopback address and bound port reach the routes.
    if (!is_served_host(request.get_header_value("Host"), port_)) {
      answer_text(response, 403, "Forbidden");
      return httplib::Server::HandlerResponse::Handled;
    }
    // The body is read after this check. The library caps bodies that give
    // their length, but reads chunked ones without end; the page never
    // sends those, so they are refused before a byte of them is read.
    std::string encoding = request.get_header_value("Transfer-Encoding");
    std::transform(encoding.begin(), encoding.end(), encoding.begin(), [](unsigned char c) { return std::tolower(c); });
    if (encoding.find("chunked") != std::string::npos) {
      // The connection is closed, so the chunked body that was never read is not taken for a
      // following request.
      response.set_header("Connection", "close");
      answer_text(response, 411, "Length Required");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Only requests that passed every check update the timing state.
    note_request(request.path);
    // The token must not travel on to other sites.
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("X-Content-Type-Options", "nosniff");
    // Unhandled passes the request on to the routes.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->set_logger([this](const httplib::Request&, const httplib::Response&) { note_answered(); });
  add_routes();
}

PrintServer::~PrintServer() { stop(); }

void PrintServer::note_request(std::string_view path) {
  std::lock_guard lock(state_mutex_);
  // printing/start clears last_request_ and sets printing_since_. printing/end clears
  // printing_since_ and then, like every other request, stamps last_request_.
  const std::string printing_start = "/" + token_ + "/printing/start";
  if (path == printing_start) {
    last_request_.reset();
    printing_since_ = Clock::now();
    return;
  }
  if (path == "/" + token_ + "/printing/end") printing_since_.reset();
  last_request_ = Clock::now();
}

void PrintServer::note_answered() {
  std::lock_guard lock(state_mutex_);
  // The guard keeps the unsigned count from wrapping below zero.
  if (in_flight_ > 0) --in_flight_;
  // An answer that took long (a large drawing) shows that the page is
  // there as much as a ping does.
  if (!printing_since_ && last_request_) last_request_ = Clock::now();
}

std::size_t PrintServer::requests_in_flight() const {
  std::lock_guard lock(state_mutex_);
  return in_flight_;
}

void PrintServer::add_routes() {
  const std::string base = "/" + token_;
  httplib::Server& server = *server_;
  // Each route runs under the handler lock.
  auto locked = [this](auto handler) {
    return [this, handler](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(handler_mutex_);
      try {
        handler(request, response);
      } catch (const std::exception& error) {
        answer_text(response, 500, error.what());
      }
    };
  };

  // The bare token path redirects to the form with a trailing slash, so relative links on the page
  // resolve under the token.
  server.Get(base, [base](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(base + "/");
  });

  server.Get(base + "/", locked([this](const httplib::Request&, httplib::Response& response) {
    // The page is rendered anew for each request, so a palette chosen through /palette shows on
    // reload.
    response.set_content(render_report_page(report_, config_.page), "text/html; charset=utf-8");
    response.set_header("Cache-Control", "no-store");
    // The page runs its own script only; the drawings are inline markup.
    response.set_header("Content-Security-Policy",
                        "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                        "img-src 'self' data:; object-src 'none'; base-uri 'none'; form-action 'none'");
  }));

  server.Post(base + "/shutdown", locked([this](const httplib::Request&, httplib::Response& response) {
    // This only sets a flag; whatever polls shutdown_requested decides when to stop the server.
    request_shutdown();
    response.set_content(_("Closing...") + "<br/><br/>" + _("It is safe to close this window now."),
                         "text/html; charset=utf-8");
  }));

  server.Get(base + "/resources/(.+)", locked([this](const httplib::Request& request, httplib::Response& response) {
    // The part after resources/ is checked by resource_file; anything outside the folder, or not a
    // regular file, gets a 404.
    const std::optional<fs::path> file = resource_file(config_.resources_dir, request.matches[1].str());
    if (!file) {
      answer_text(response, 404, "Not Found");
      return;
    }
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    response.set_content(bytes.str(), content_type_of(*file).c_str());
    // A one-second cache keeps resources almost uncached.
    response.set_header("Cache-Control", "max-age=1");
  }));

  // Ping skips the handler lock, so it answers while another route is busy; it still passes
  // pre-routing, and so it refreshes last_request_.
  server.Get(base + "/ping", [](const httplib::Request&, httplib::Response& response) {
    answer_text(response, 200, "pong");
  });

  server.Post(base + "/settings/([^/]+)", locked([this](const httplib::Request& request, httplib::Response& response) {
    const std::string field = request.matches[1].str();
    if (!is_setting_name(field)) {
      answer_text(response, 400, _("Not a setting name."));
      return;
    }
    std::optional<json> value = request_value(request, response);
    if (!value) return;
    // The value is stored under the field name through VelundaMetadata, whatever its JSON type.
    VelundaMetadata(svg_).set(field, *value);
    answer_text(response, 200, "OK");
  }));

  server.Get(base + "/settings/([^/]+)", locked([this](const httplib::Request& request, httplib::Response& response) {
    const std::string field = request.matches[1].str();
    if (!is_setting_name(field)) {
      answer_text(response, 400, _("Not a setting name."));
      return;
    }
    VelundaMetadata metadata(svg_);
    // Reading an absent entry would add an empty one to the document.
    answer_json(response, metadata.contains(field) ? metadata.get(field).value_or(json()) : json());
  }));

  server.Get(base + "/settings", locked([this](const httplib::Request&, httplib::Response& response) {
    // File defaults come first, and document entries that are not null override them key by key.
    // For example, defaults {"a":1,"b":2} with a document entry b=3 give {"a":1,"b":3}.
    json settings = read_report_defaults(config_.defaults_file);
    const json entries = VelundaMetadata(svg_).to_json();
    for (const auto& [key, value] : entries.items()) {
      if (!value.is_null()) settings[key] = value;
    }
    answer_json(response, settings);
  }));

  server.Post(base + "/defaults", locked([this](const httplib::Request& request, httplib::Response& response) {
    std::optional<json> value = request_value(request, response);
    if (!value) return;
    if (!value->is_object()) {
      answer_text(response, 400, _("The report defaults must be an object."));
      return;
    }
    // The whole object replaces the file; it is written atomically and indented by 2.
    write_file_atomically(config_.defaults_file, value->dump(2));
    answer_text(response, 200, "OK");
  }));

  server.Post(base + "/palette", locked([this](const httplib::Request& request, httplib::Response& response) {
    std::optional<json> name = request_value(request, response, "name");
    if (!name) return;
    // A name that is not a string is treated like an unknown one.
    const ThreadPalette* palette = name->is_string() ? config_.catalog->get_palette_by_name(name->get<std::string>())
                                                     : nullptr;
    if (!palette) {
      // Nothing changes for a palette that is not installed.
      answer_text(response, 404, _("There is no thread palette of that name."));
      return;
    }
    // The plan's threads are renamed in place, and since the page is rendered per request, the
    // next load shows the new names.
    ThreadCatalog::apply_palette(report_.stitch_plan, *palette);
    report_.selected_palette = palette->name();
    VelundaMetadata metadata(svg_);
    for (const std::string& key : metadata.keys()) {
      if (key.starts_with("color-") || key.starts_with("thread-")) metadata.erase(key);
    }
    metadata.set("thread-palette", palette->name());
    answer_text(response, 200, "OK");
  }));

  server.Get(base + "/threads", locked([this](const httplib::Request&, httplib::Response& response) {
    json threads = json::array();
    for (const ColorBlock& block : report_.stitch_plan) {
      // There is one entry per colour block, in plan order; a block without a colour gives the
      // default ThreadColor's values.
      const ThreadColor color = block.color.value_or(ThreadColor());
      threads.push_back({{"hex", color.hex_digits()},
                         {"name", color.name.value_or("")},
                         {"manufacturer", color.manufacturer.value_or("")},
                         {"number", color.number.value_or("")}});
    }
    answer_json(response, threads);
  }));

  auto svg_answer = [](httplib::Response& response, const std::string& svg) {
    response.set_content(svg, "image/svg+xml");
    // An SVG opened on its own could run scripts; this header forbids them.
    response.set_header("Content-Security-Policy", "script-src 'none'");
  };
  // The realistic drawings never change once drawn: waiting for them
  // holds no lock, so pings go on meanwhile.
  server.Get(base + "/realistic/overview", [this, svg_answer](const httplib::Request&, httplib::Response& response) {
    // The first call blocks until the background drawing is done, and later calls return at once.
    svg_answer(response, realistic_drawings().overview);
  });
  // At most 9 digits keeps stoul within range, and an index past the block count gives a 404.
  server.Get(base + "/realistic/block([0-9]{1,9})",
             [this, svg_answer](const httplib::Request& request, httplib::Response& response) {
               const ReportSvgs& drawings = realistic_drawings();
               const std::size_t index = std::stoul(request.matches[1].str());
               if (index >= drawings.blocks.size()) {
                 answer_text(response, 404, "Not Found");
                 return;
               }
               svg_answer(response, drawings.blocks[index]);
             });

  // These routes only mark printing: their effect comes from note_request, which matched their
  // paths during pre-routing.
  server.Get(base + "/printing/start", [](const httplib::Request&, httplib::Response& response) {
    answer_text(response, 200, "OK");
  });
  server.Get(base + "/printing/end", [](const httplib::Request&, httplib::Response& response) {
    answer_text(response, 200, "OK");
  });
}

const ReportSvgs& PrintServer::realistic_drawings() const {
  static const ReportSvgs none;
  // Without a valid future, empty drawings are returned instead of calling get on it.
  return realistic_.valid() ? realistic_.get() : none;
}

void PrintServer::start() {
  {
    std::lock_guard lock(state_mutex_);
    // A second start returns at once.
    if (started_) return;
  }
  // The server binds to IPv4 loopback only, on a port the system picks; is_served_host and url
  // both use this port.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw VelundaException(_("The print preview could not open a port on this computer."));
  {
    std::lock_guard lock(state_mutex_);
    started_ = true;
    started_at_ = Clock::now();
  }
  // listen_after_bind blocks until stop; finished_ then marks the thread as done.
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    std::lock_guard lock(state_mutex_);
    finished_ = true;
  });
}

void PrintServer::stop() {
  // stop_mutex_ makes overlapping stops, such as the destructor after an explicit stop, run one
  // after another; the later one finds the thread already joined and returns.
  std::lock_guard stopping(stop_mutex_);
  if (!thread_.joinable()) return;
  // listen_after_bind may not have started its loop yet; stop() is only
  // seen once it has.
  while (!server_->is_running()) {
    {
      std::lock_guard lock(state_mutex_);
      if (finished_) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The server must be stopped before the join, because the listening thread only returns once its
  // loop ends.
  server_->stop();
  thread_.join();
  std::lock_guard lock(state_mutex_);
  finished_ = true;
}

bool PrintServer::started() const {
  std::lock_guard lock(state_mutex_);
  return started_;
}

bool PrintServer::running() const {
  std::lock_guard lock(state_mutex_);
  return started_ && !finished_;
}

// The trailing slash matches the page route, so the redirect is skipped.
std::string PrintServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + token_ + "/"; }

PrintServer::Clock::time_point PrintServer::started_at() const {
  std::lock_guard lock(state_mutex_);
  return started_at_;
}

std::optional<PrintServer::Clock::time_point> PrintServer::last_request() const {
  std::lock_guard lock(state_mutex_);
  return last_request_;
}

std::optional<PrintServer::Clock::time_point> PrintServer::printing_since() const {
  std::lock_guard lock(state_mutex_);
  return printing_since_;
}

bool PrintServer::shutdown_requested() const {
  std::lock_guard lock(state_mutex_);
  return shutdown_;
}

void PrintServer::request_shutdown() {
  std::lock_guard lock(state_mutex_);
  shutdown_ = true;
}

}  // namespace velunda
