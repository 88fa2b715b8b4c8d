#include "extensions/print.hpp"

#include <wx/toplevel.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <iostream>
#include <thread>

#include "exceptions.hpp"
#include "extensions/error_capture.hpp"
#include "gui/app.hpp"
#include "gui/print_window.hpp"
#include "i18n.hpp"
#include "metadata.hpp"
#include "print/browser.hpp"
#include "print/report.hpp"
#include "print/report_page.hpp"
#include "print/server.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "utils/paths.hpp"

namespace velunda {

namespace {

void wait_for_server(const PrintServer& server) {
  while (server.running()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace

void Print::effect() {
  // The report is always of the whole design.
  document->selection().clear();
  if (!get_elements()) return;

  VelundaMetadata metadata = get_velunda_metadata();
  std::vector<StitchGroup> groups = elements_to_stitch_groups(elements);
  StitchPlan plan = stitch_groups_to_stitch_plan(groups, metadata.get<double>("collapse_len_mm", 3.0),
                                                 metadata.get<double>("min_stitch_len_mm", 0.1));
  std::optional<std::string> palette_name;
  if (std::optional<nlohmann::json> name = metadata.get("thread-palette"); name && name->is_string()) {
    palette_name = name->get<std::string>();
  }
  std::shared_ptr<const ThreadCatalog> catalog = thread_catalog();
  ReportData report = build_report_data(std::move(plan), *catalog, palette_name);

  PrintServerConfig config;
  config.page.templates_dir = get_resource_dir("print/templates");
  config.page.date = datetimeformat(std::chrono::system_clock::now());
  config.resources_dir = get_resource_dir("print/resources");
  config.page.languages = report_languages(get_languages(), config.resources_dir);
  config.defaults_file = report_defaults_file();
  config.catalog = catalog;
  // A template that is missing or broken shows before anything opens.
  render_report_page(report, config.page);

  PrintServer server(report, svg(), config);
  server.start();
  ::setenv(PRINT_SERVER_PORT_VARIABLE, std::to_string(server.port()).c_str(), 1);
  const std::string url = server.url();

  std::optional<std::string> browser_error;
  try {
    if (open_page) {
      open_page(url);
    } else {
      open_in_browser(url);
    }
  } catch (const VelundaException& error) {
    // The user can still open the address by hand while the server waits.
    browser_error = error.what();
  }

  bool window_shown = false;
  if (show_window) {
    try {
      gui::ensure_gui();
      PrintWatcher watcher(server, timeouts);
      auto* window = new gui::PrintInfoWindow(
          nullptr, [&server] { return server.started() && !server.running(); },
          [&server] { server.request_shutdown(); }, url, browser_error);
      window->Show();
      gui::run_until_closed(window);
      window_shown = true;
    } catch (const VelundaException&) {
      // No display: the page works all the same.
    }
  }
  if (!window_shown) {
    // Without a window the error stream is all the user has, and it must
    // say where the report is while the command still waits.
    std::string news = format_text(_("The print report is served at %s"), {url}) + "\n";
    if (browser_error) news += *browser_error + "\n";
    write_stderr_now(news);
    WatcherTimeouts waiting = timeouts;
    // Nobody is going to open the page unless the user does it by hand.
    if (browser_error) waiting.connect_timeout = std::min(waiting.connect_timeout, timeouts.unopened_connect_timeout);
    PrintWatcher watcher(server, waiting);
    wait_for_server(server);
    if (!server.last_request()) {
      std::cerr << format_text(_("No browser opened the print report at %s."), {url}) << "\n";
    }
  }
  server.stop();
  ::unsetenv(PRINT_SERVER_PORT_VARIABLE);
  // The document goes back with whatever the page stored in its metadata.
}

}  // namespace velunda
