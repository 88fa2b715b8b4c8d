// The local HTTP server behind the report page: the page itself, its
// resources, the report settings kept in the document's metadata and in the
// user's report defaults, the palette switch, the realistic drawings, and
// the pings and shutdown request by which the page tells that it is open.
//
// It listens on 127.0.0.1 only, on a port the system picks. Every URL
// starts with a per-run random token ("/<token>/..."): requests without it,
// and requests from anything but the loopback address, are refused. Requests
// are handled one at a time; while the server runs, only its handlers touch
// the report data and the document.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "host/element.hpp"
#include "print/report.hpp"
#include "print/report_page.hpp"
#include "threads/catalog.hpp"

namespace httplib {
class Server;
}

namespace velunda {

// The user's report defaults (print_settings.json in the user directory).
std::filesystem::path report_defaults_file();
// The defaults as a JSON object; a missing or unreadable file, or one that
// holds no object, gives an empty object.
nlohmann::json read_report_defaults(const std::filesystem::path& file);

// A fresh token of 32 lower-case hexadecimal digits from the system's
// cryptographic random source.
std::string random_token();

// Whether a peer address is on the loopback network (127.0.0.0/8, ::1 and
// the IPv4-mapped 127.x addresses).
bool is_loopback_address(std::string_view address);

// 0 when a request from `remote_addr` for `path` may be answered, else the
// HTTP status it is refused with (403): a peer off the loopback network, or
// a path that does not start with "/<token>".
int refuse_request(std::string_view remote_addr, std::string_view path, std::string_view token);

// Whether a request's Host header names this server: 127.0.0.1, localhost or
// [::1] with the server's port. A page on another site that made its own
// name resolve to 127.0.0.1 sends its own name, and is refused.
bool is_served_host(std::string_view host, int port);

// A name the page may store a setting under: a letter, then up to 63
// letters, digits, '_' or '-' (it becomes an XML element name in the
// document's metadata).
bool is_setting_name(std::string_view name);

struct PrintServerConfig {
  ReportPageContext page;
  std::filesystem::path resources_dir;
  std::filesystem::path defaults_file;
  std::shared_ptr<const ThreadCatalog> catalog;
};

class PrintServer {
 public:
  using Clock = std::chrono::steady_clock;

  // `report` and the document of `svg` must outlive the server; the server
  // changes them only from its handlers.
  PrintServer(ReportData& report, host::Element svg, PrintServerConfig config);
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  // Binds 127.0.0.1 on a free port and starts listening on a thread of its
  // own. Throws VelundaException when no port can be bound.
  void start();
  // Stops listening and waits for the server thread; safe to call twice and
  // from any thread but the server's own.
  void stop();

  bool started() const;
  // Started and not yet stopped.
  bool running() const;
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  // The page's address: "http://127.0.0.1:<port>/<token>/".
  std::string url() const;

  // What the watcher looks at.
  Clock::time_point started_at() const;
  // The time the last request began or was answered; absent before the
  // first and while the page prints.
  std::optional<Clock::time_point> last_request() const;
  // Requests begun and not yet answered: while the page loads large
  // drawings, its browser may hold its pings back behind them.
  std::size_t requests_in_flight() const;
  // Since when the page's print dialog is open, if it is.
  std::optional<Clock::time_point> printing_since() const;
  bool shutdown_requested() const;
  // Asks the watcher to stop the server (the window's Close button).
  void request_shutdown();

 private:
  void add_routes();
  const ReportSvgs& realistic_drawings() const;
  void note_request(std::string_view path);
  void note_answered();

  ReportData& report_;
  std::shared_future<ReportSvgs> realistic_;
  host::Element svg_;
  PrintServerConfig config_;
  std::string token_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  // The watcher and the command may both stop the server.
  std::mutex stop_mutex_;
  // Handlers run one at a time under this lock.
  std::mutex handler_mutex_;

  mutable std::mutex state_mutex_;
  bool started_ = false;
  bool finished_ = false;
  bool shutdown_ = false;
  Clock::time_point started_at_{};
  std::optional<Clock::time_point> last_request_;
  std::optional<Clock::time_point> printing_since_;
  std::size_t in_flight_ = 0;
};

}  // namespace velunda
