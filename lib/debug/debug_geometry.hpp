// The debug-geometry log: stitch algorithms hand intermediate geometry to it
// and, when the "velunda.debug" logger writes to a file at level INFO, it is
// collected into an SVG file beside the log (same name, extension .svg),
// written when the process ends. Disabled, every call is a cheap no-op.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "utils/point.hpp"

namespace velunda::debug {

// Switches the log on if the logger configuration asks for it; deletes a
// stale SVG file from an earlier run. Returns whether it is on.
bool enable_geometry_log();
bool geometry_log_enabled();
// Writes the collected geometry (also done at process exit).
void write_geometry_log();
// Where the SVG goes, once enabled.
std::filesystem::path geometry_log_path();

void log_point(const Point& point, const std::string& name = "", const std::string& color = "red");
void log_line_string(const std::vector<Point>& line, const std::string& name = "",
                     const std::string& color = "blue");
void log_polygon(const std::vector<Point>& ring, const std::string& name = "", const std::string& color = "green");

// Groups the geometry logged during its lifetime under one named layer.
class GeometryLogGroup {
 public:
  explicit GeometryLogGroup(const std::string& name);
  ~GeometryLogGroup();
  GeometryLogGroup(const GeometryLogGroup&) = delete;
  GeometryLogGroup& operator=(const GeometryLogGroup&) = delete;
};

}  // namespace velunda::debug
