// EmbroideryElement: the base of every element type. It owns no geometry of
// its own; it reads parameters, style and paths from its SVG node on demand
// and memoises them for its lifetime, and runs the embroider pipeline
// (cache, validation, stitch generation, patterns, trim and stop).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commands.hpp"
#include "elements/param.hpp"
#include "elements/validation.hpp"
#include "geos/geometry.hpp"
#include "host/element.hpp"
#include "host/path.hpp"
#include "host/transform.hpp"
#include "stitch_plan/lock_stitch.hpp"
#include "stitch_plan/stitch_group.hpp"
#include "utils/dotdict.hpp"
#include "utils/point.hpp"

namespace velunda {

class CacheKeyGenerator;

class EmbroideryElement {
 public:
  explicit EmbroideryElement(host::Element node);
  virtual ~EmbroideryElement() = default;
  EmbroideryElement(const EmbroideryElement&) = delete;
  EmbroideryElement& operator=(const EmbroideryElement&) = delete;

  host::Element node;
  // The node's id (assigned when missing).
  std::string id() const;

  // The element type's name as the cache key and messages know it
  // ("Stroke", "SatinColumn" ...).
  virtual std::string type_name() const = 0;
  // The translated title of the type's main editor tab.
  virtual std::string element_name() const = 0;

  // ------------------------------------------------------------ parameters
  // The declarations of this type and of its base types. They are the
  // same for every element of a type (names and defaults are read once
  // per type, see get_params_and_values).
  virtual std::vector<Param> get_params() const;
  // Each declared parameter's raw reading with its declared default.
  std::map<std::string, std::optional<std::string>> get_params_and_values() const;

  // The stripped attribute text; `fallback` when missing or blank.
  std::optional<std::string> get_param(const std::string& name,
                                       std::optional<std::string> fallback = std::nullopt) const;
  std::optional<bool> get_boolean_param(const std::string& name, std::optional<bool> fallback = std::nullopt) const;
  // Names ending in _mm are converted to user units, the default included.
  std::optional<double> get_float_param(const std::string& name,
                                        std::optional<double> fallback = std::nullopt) const;
  // A whole decimal number; "2.5" is unparsable. For _mm names a parsed
  // value is converted and truncated toward zero; the default is returned
  // as it is.
  std::optional<long long> get_int_param(const std::string& name,
                                         std::optional<long long> fallback = std::nullopt) const;
  std::pair<double, double> get_split_float_param(const std::string& name,
                                                  std::pair<double, double> fallback) const;
  std::pair<double, double> get_split_mm_param_as_px(const std::string& name,
                                                     std::pair<double, double> fallback) const;
  std::vector<long long> get_multiple_int_param(const std::string& name, const std::string& fallback = "0") const;
  DotDict get_json_param(const std::string& name, const std::optional<DotDict>& fallback = std::nullopt) const;

  // Writes velunda:<name>; only names of the parameter list may be written.
  void set_param(const std::string& name, const std::string& value);
  void set_param(const std::string& name, double value);
  void set_param(const std::string& name, long long value);
  void set_param(const std::string& name, int value) { set_param(name, static_cast<long long>(value)); }
  void set_param(const std::string& name, bool value);
  void set_json_param(const std::string& name, const DotDict& value);
  // The attribute must exist.
  void remove_param(const std::string& name);

  // The random seed: the stripped attribute text, else the node's id.
  std::string random_seed() const;

  // ------------------------------------------------------------ style and geometry
  // The specified style property; "none"/"None" read as absent.
  std::optional<std::string> get_style(const std::string& property,
                                       std::optional<std::string> fallback = std::nullopt) const;
  double stroke_scale() const;
  double stroke_width() const;
  // The node's full transform into stitch coordinates.
  const host::Transform& transform() const;
  // The node's own path data in cubic form.
  const host::CubicSuperPath& path() const;
  // `path` in stitch coordinates.
  const host::CubicSuperPath& parse_path() const;
  // `parse_path` flattened, one point list per subpath (types may clip it).
  virtual const std::vector<std::vector<Point>>& paths() const;
  static std::vector<std::vector<Point>> flatten(const host::CubicSuperPath& path);
  static std::vector<Point> flatten_subpath(const host::CspSubpath& subpath);
  static std::vector<Point> strip_control_points(const host::CspSubpath& subpath);

  virtual const geos::Geometry& shape() const = 0;
  virtual std::optional<Point> first_stitch() const = 0;
  // The clip region of the node and its groups, or absent.
  const std::optional<geos::Geometry>& clip_shape() const;

  // ------------------------------------------------------------ commands
  const std::vector<Command>& commands() const;
  std::vector<const Command*> get_commands(const std::string& name) const;
  bool has_command(const std::string& name) const;
  const Command* get_command(const std::string& name) const;

  // ------------------------------------------------------------ stitching
  const std::pair<std::optional<LockStitch>, std::optional<LockStitch>>& lock_stitches() const;

  virtual std::vector<StitchGroup> to_stitch_groups(const StitchGroup* last_stitch_group,
                                                    const EmbroideryElement* next_element) = 0;
  virtual bool uses_previous_stitch() const { return false; }
  virtual bool uses_next_element() const { return false; }
  std::optional<Point> next_stitch(const EmbroideryElement* next_element) const;
  // Extra data for the cache key.
  virtual void add_cache_key_data(CacheKeyGenerator& key, const std::optional<Point>& previous_stitch,
                                  const EmbroideryElement* next_element) const;
  // The key of the stitch cache for these neighbours.
  std::string get_cache_key(const std::optional<Point>& previous_stitch,
                            const EmbroideryElement* next_element) const;

  // The whole pipeline; failures other than VelundaException become a
  // VelundaException carrying the bug report.
  std::vector<StitchGroup> embroider(const StitchGroup* last_stitch_group, const EmbroideryElement* next_element);

  // ------------------------------------------------------------ validation
  virtual ValidationMessages validation_errors() const { return {}; }
  virtual ValidationMessages validation_warnings() const { return {}; }
  bool is_valid() const { return validation_errors().empty(); }
  // Raises the first validation error through fatal() with the hint.
  void validate() const;
  // "<label> (<id>): <message>" or "<id>: <message>", with the
  // troubleshooting hint after two line breaks when asked.
  [[noreturn]] void fatal(const std::string& message, bool troubleshoot_hint = false) const;
  // The label and id as fatal() names the element.
  std::string display_name() const;

 protected:
  // The parameters every stitching element shares.
  static std::vector<Param> base_params();
  static Param random_seed_param(std::vector<std::pair<std::string, std::string>> select_items = {});

 private:
  std::vector<StitchGroup> embroider_unguarded(const StitchGroup* last_stitch_group,
                                               const EmbroideryElement* next_element);
  const std::optional<std::string>& raw_param(const std::string& name) const;
  // Feeds get_params_and_values() into a key without building the map.
  void feed_params_and_values(CacheKeyGenerator& key) const;

  // The node's own `velunda:` parameters (name, stripped value; empty
  // values as absent), read in one pass over its attributes on first use
  // and again after set_param()/remove_param().
  mutable std::optional<std::vector<std::pair<std::string, std::optional<std::string>>>> params_;
  mutable std::optional<std::map<std::string, std::string>> style_;
  mutable std::optional<host::Transform> transform_;
  mutable std::optional<host::CubicSuperPath> path_;
  mutable std::optional<host::CubicSuperPath> parse_path_;
  mutable std::optional<std::vector<std::vector<Point>>> paths_;
  mutable std::optional<std::optional<geos::Geometry>> clip_shape_;
  mutable std::optional<std::vector<Command>> commands_;
  mutable std::optional<std::pair<std::optional<LockStitch>, std::optional<LockStitch>>> lock_stitches_;
  mutable std::optional<double> stroke_scale_;
  // The key without the previous stitch and the next element: asked for
  // when this element is stored and again as its predecessor's next element.
  mutable std::optional<std::string> plain_cache_key_;
};

using ElementPtr = std::unique_ptr<EmbroideryElement>;
using ElementList = std::vector<ElementPtr>;

}  // namespace velunda
