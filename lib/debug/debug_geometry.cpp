/*
 * Collects debug geometry as SVG element strings in one process-wide store and writes them out as
 * a single SVG file, either on request or at process exit. enable_geometry_log asks the logging
 * setup for the INFO file of "velunda.debug" and derives the .svg path from it. The log_*
 * functions turn points, line strings and rings into circle or path elements and append them, each
 * tagged with the innermost open GeometryLogGroup name. Writing replays the items in order,
 * opening a new layer whenever the tag changes. All shared state sits behind one mutex except the
 * enabled flag, which is atomic so that calls made while disabled return without locking.
 */
#include "debug/debug_geometry.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "debug/logging.hpp"
#include "utils/string_utils.hpp"

namespace velunda::debug {

namespace {

struct GeometryLog {
  std::mutex mutex;
  std::atomic<bool> enabled{false};
  std::filesystem::path path;
  // GeometryLogGroup constructors push names here and destructors pop them; only the top name tags
  // new items.
  std::vector<std::string> group_stack;
  std::vector<std::pair<std::string, std::string>> items;  // group, svg element
};

GeometryLog& geometry_log() {
  static GeometryLog g;
  return g;
}

std::string points_text(const std::vector<Point>& points) {
  std::ostringstream s;
  // Ten significant digits instead of the default six, so 123.456789 is written whole rather than
  // as 123.457.
  s.precision(10);
  for (std::size_t i = 0; i < points.size(); ++i) {
    // For example, {(0,0),(1,2)} gives "M 0 0 L 1 2".
    s << (i == 0 ? "M " : " L ") << points[i].x << ' ' << points[i].y;
  }
  return s.str();
}

void add(std::string element) {
  GeometryLog& g = geometry_log();
  std::lock_guard lock(g.mutex);
  // The group is captured when the element is logged, not when the file is written.
  std::string group = g.group_stack.empty() ? std::string() : g.group_stack.back();
  g.items.emplace_back(std::move(group), std::move(element));
}

}  // namespace

bool enable_geometry_log() {
  GeometryLog& g = geometry_log();
  // Empty when logging is off, when the logger's effective level is above INFO, or when no handler
  // in its chain takes INFO; a log at /x/velunda.log gives /x/velunda.svg.
  auto file = log_file_for("velunda.debug", Level::info);
  if (!file) return false;
  {
    std::lock_guard lock(g.mutex);
    g.path = *file;
    g.path.replace_extension(".svg");
    std::error_code ec;
    // The error_code overload turns a missing file into a silent no-op instead of an exception.
    std::filesystem::remove(g.path, ec);
  }
  // exchange returns the previous value, so only the first successful call registers the exit
  // handler and the file is written once at exit.
  if (!g.enabled.exchange(true)) std::atexit(write_geometry_log);
  return true;
}

bool geometry_log_enabled() { return geometry_log().enabled.load(std::memory_order_relaxed); }

std::filesystem::path geometry_log_path() {
  GeometryLog& g = geometry_log();
  std::lock_guard lock(g.mutex);
  return g.path;
}

void write_geometry_log() {
  GeometryLog& g = geometry_log();
  if (!g.enabled.load()) return;
  std::lock_guard lock(g.mutex);
  // With nothing logged, no file is created, so the stale file deleted at enabling stays gone.
  if (g.items.empty() || g.path.empty()) return;
  std::ofstream out(g.path, std::ios::trunc);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" "
         "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">\n";
  std::string open_group;
  bool in_group = false;
  for (const auto& [group, element] : g.items) {
    // Consecutive items with the same group share one layer; for groups A, B, A the file gets
    // three layers, two of them labelled A.
    if (!in_group || group != open_group) {
      if (in_group) out << "</g>\n";
      // Items logged outside any group have an empty tag and land in a layer labelled "debug".
      out << "<g inkscape:groupmode=\"layer\" inkscape:label=\"" << xml_escape(group.empty() ? "debug" : group)
          << "\">\n";
      open_group = group;
      in_group = true;
    }
    out << element << '\n';
  }
  if (in_group) out << "</g>\n";
  out << "</svg>\n";
}

void log_point(const Point& point, const std::string& name, const std::string& color) {
  if (!geometry_log_enabled()) return;
  std::ostringstream s;
  s.precision(10);
  s << "<circle cx=\"" << point.x << "\" cy=\"" << point.y << "\" r=\"0.5\" style=\"fill:" << xml_escape(color)
    << "\" inkscape:label=\"" << xml_escape(name) << "\"/>";
  add(s.str());
}

void log_line_string(const std::vector<Point>& line, const std::string& name, const std::string& color) {
  // An empty line is skipped because points_text would give an empty path.
  if (!geometry_log_enabled() || line.empty()) return;
  add("<path d=\"" + points_text(line) + "\" style=\"fill:none;stroke:" + xml_escape(color) +
      ";stroke-width:0.2\" inkscape:label=\"" + xml_escape(name) + "\"/>");
}

void log_polygon(const std::vector<Point>& ring, const std::string& name, const std::string& color) {
  if (!geometry_log_enabled() || ring.empty()) return;
  // " Z" closes the ring, so the first point need not be repeated at the end.
  add("<path d=\"" + points_text(ring) + " Z\" style=\"fill:" + xml_escape(color) +
      ";fill-opacity:0.3;stroke:" + xml_escape(color) + ";stroke-width:0.2\" inkscape:label=\"" + xml_escape(name) +
      "\"/>");
}

GeometryLogGroup::GeometryLogGroup(const std::string& name) {
  if (!geometry_log_enabled()) return;
  GeometryLog& g = geometry_log();
  std::lock_guard lock(g.mutex);
  g.group_stack.push_back(name);
}

GeometryLogGroup::~GeometryLogGroup() {
  if (!geometry_log_enabled()) return;
  GeometryLog& g = geometry_log();
  std::lock_guard lock(g.mutex);
  if (!g.group_stack.empty()) g.group_stack.pop_back();
}

}  // namespace velunda::debug
