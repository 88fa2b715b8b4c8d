// Tartan fill (see tartan_fill.hpp).
#include "stitches/tartan_fill.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "exceptions.hpp"
#include "stitches/auto_fill.hpp"
#include "stitches/bean_stitch.hpp"
#include "stitches/circular_fill.hpp"
#include "stitches/guided_fill.hpp"
#include "stitches/line_clipper.hpp"
#include "stitches/linear_gradient_fill.hpp"
#include "i18n.hpp"
#include "tartan/stripes_to_shapes.hpp"
#include "utils/geometry.hpp"

namespace velunda {

namespace {

constexpr double MM = PIXELS_PER_MM;
// No more rows than this, whatever the spacing asks for.
constexpr std::size_t MAX_ROWS = 200000;
// Pieces shorter than this are not worth a row.
constexpr double MIN_PIECE_LENGTH = 0.5;
// A row end further than this from the outline lies inside the shape.
constexpr double OUTLINE_TOLERANCE = 0.05;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

double polyline_length(const std::vector<Point>& points) {
  double length = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) length += points[i - 1].distance(points[i]);
  return length;
}

// The points from a to b (a left out) at most `step` apart.
void append_divided(std::vector<Point>& points, const Point& a, const Point& b, double step) {
  const double length = a.distance(b);
  const std::size_t pieces =
      step > 0.0 ? static_cast<std::size_t>(std::clamp(std::ceil(length / step), 1.0, 100000.0)) : 1;
  for (std::size_t k = 1; k <= pieces; ++k) {
    points.push_back(k == pieces ? b : a + (b - a) * (static_cast<double>(k) / static_cast<double>(pieces)));
  }
}

std::vector<Point> divided(const std::vector<Point>& line, double step) {
  std::vector<Point> points;
  if (line.empty()) return points;
  points.push_back(line.front());
  for (std::size_t i = 1; i < line.size(); ++i) append_divided(points, line[i - 1], line[i], step);
  return points;
}

// The stripe coordinate frame of one direction: positions across the
// stripes before the pattern's rotation about its centre.
struct Frame {
  Point center;
  double cos_r = 1.0, sin_r = 0.0;
  bool weft = false;

  double across(const Point& q) const {
    const Point d = q - center;
    return weft ? center.y + (-d.x * sin_r + d.y * cos_r) : center.x + (d.x * cos_r + d.y * sin_r);
  }
  Point to_page(const Point& unrotated) const {
    const Point d = unrotated - center;
    return center + Point(d.x * cos_r - d.y * sin_r, d.x * sin_r + d.y * cos_r);
  }
  // The direction the stripes run in on the page.
  Point along() const { return weft ? Point(cos_r, sin_r) : Point(-sin_r, cos_r); }
};

struct Band {
  double a = 0.0, b = 0.0;
  std::string color;
};
struct StrokeLine {
  double position = 0.0;
  std::string color;
};

// The stripes of one direction laid across the region: bands of fill
// colour (neighbours of one colour joined) and the lines of narrow stripes.
struct Layout {
  std::vector<Band> bands;
  std::vector<double> edges;  // every band's a and b, sorted
  std::vector<StrokeLine> strokes;

  int band_at(double u) const {
    auto it = std::upper_bound(bands.begin(), bands.end(), u, [](double v, const Band& band) { return v < band.a; });
    if (it == bands.begin()) return -1;
    --it;
    return u < it->b ? static_cast<int>(it - bands.begin()) : -1;
  }
};

// The setts begin at `origin` (as for the tartan's separate SVG elements,
// so that both show the stripes in the same places) and repeat both ways
// to cover lower .. upper.
Layout lay_out(const std::vector<Stripe>& stripes, double origin, double lower, double upper,
               const TartanSettings& s) {
  Layout layout;
  if (stripes.empty()) return layout;
  const std::vector<SettEntry> sett = stripes_to_sett(stripes, s.symmetry, s.scale, s.min_stripe_width);
  double total = 0.0;
  for (const SettEntry& entry : sett) total += entry.width;
  if (!(total > 0.0) || !std::isfinite(total)) return layout;
  double start = origin;
  if (start > lower) start -= std::ceil((start - lower) / total) * total;
  for (const PlacedStripe& placed : place_sett(sett, start, upper)) {
    const SettEntry& entry = *placed.entry;
    if (!entry.color || !entry.render) continue;
    if (entry.is_stroke) {
      layout.strokes.push_back({placed.position, *entry.color});
      continue;
    }
    if (!(entry.width > 0.0)) continue;
    if (!layout.bands.empty() && layout.bands.back().color == *entry.color &&
        std::abs(layout.bands.back().b - placed.position) < 1e-9) {
      layout.bands.back().b = placed.position + entry.width;
      continue;
    }
    layout.bands.push_back({placed.position, placed.position + entry.width, *entry.color});
  }
  for (const Band& band : layout.bands) {
    layout.edges.push_back(band.a);
    layout.edges.push_back(band.b);
  }
  std::sort(layout.edges.begin(), layout.edges.end());
  layout.edges.erase(std::unique(layout.edges.begin(), layout.edges.end()), layout.edges.end());
  return layout;
}

// A row's piece inside one band; an end cut at a band edge lies inside the
// shape, the others on its outline.
struct Piece {
  std::vector<Point> points;
  int band = -1;
  bool start_inside = false;
  bool end_inside = false;
};

void cut_by_bands(const std::vector<Point>& line, const Layout& layout, const Frame& frame, std::vector<Piece>& out) {
  if (line.size() < 2) return;
  std::vector<Piece> pieces(1);
  pieces.back().points.push_back(line.front());
  double u0 = frame.across(line.front());
  for (std::size_t i = 1; i < line.size(); ++i) {
    const Point& p0 = line[i - 1];
    const Point& p1 = line[i];
    const double u1 = frame.across(p1);
    const double lo = std::min(u0, u1), hi = std::max(u0, u1);
    auto first = std::upper_bound(layout.edges.begin(), layout.edges.end(), lo);
    auto last = std::lower_bound(layout.edges.begin(), layout.edges.end(), hi);
    std::vector<double> crossings(first, last);
    if (u1 < u0) std::reverse(crossings.begin(), crossings.end());
    for (double edge : crossings) {
      const double t = (edge - u0) / (u1 - u0);
      const Point cut = p0 + (p1 - p0) * t;
      pieces.back().points.push_back(cut);
      pieces.back().end_inside = true;
      pieces.emplace_back();
      pieces.back().points.push_back(cut);
      pieces.back().start_inside = true;
    }
    pieces.back().points.push_back(p1);
    u0 = u1;
  }
  for (Piece& piece : pieces) {
    if (piece.points.size() < 2) continue;
    const Point middle = (piece.points[0] + piece.points[1]) * 0.5;
    piece.band = layout.band_at(frame.across(middle));
    if (piece.band < 0 || polyline_length(piece.points) <= MIN_PIECE_LENGTH) continue;
    out.push_back(std::move(piece));
  }
}

using ColorLines = std::vector<std::pair<std::string, std::vector<std::vector<Point>>>>;

std::vector<std::vector<Point>>& lines_of(ColorLines& lines, const std::string& color) {
  for (auto& entry : lines) {
    if (entry.first == color) return entry.second;
  }
  lines.emplace_back(color, std::vector<std::vector<Point>>{});
  return lines.back().second;
}

struct Context {
  const TartanFillParams& params;
  const FillPolygon& polygon;
  const LineClipper& clipper;
  double reach;  // longer than any line across the shape
};

bool inside_outline(const Context& ctx, const Point& p) {
  return ctx.polygon.locate(p).point.distance(p) > OUTLINE_TOLERANCE;
}

// The nearest point of the outline on the line through p along `direction`.
std::optional<Point> outline_along(const Context& ctx, const Point& p, const Point& direction) {
  std::optional<Point> best;
  double best_t = INFINITY;
  for (const auto& ring : ctx.polygon.outlines()) {
    for (std::size_t i = 1; i < ring.size(); ++i) {
      const Point a = ring[i - 1], e = ring[i] - ring[i - 1];
      const double denominator = direction.x * e.y - direction.y * e.x;
      if (std::abs(denominator) < 1e-12) continue;
      const Point w = a - p;
      const double t = (w.x * e.y - w.y * e.x) / denominator;
      const double s = (w.x * direction.y - w.y * direction.x) / denominator;
      if (s < 0.0 || s > 1.0 || std::abs(t) >= best_t || std::abs(t) > ctx.reach) continue;
      best_t = std::abs(t);
      best = p + direction * t;
    }
  }
  return best;
}

// One direction's rows (in sewing order) cut into the colours of its bands:
// the pieces of one band joined row to row along the band's edge, cut by
// the outline again, loose ends tied to the outline along the stripes.
void add_color_segments(const Context& ctx, const std::vector<std::vector<Point>>& rows, const Layout& layout,
                        const Frame& frame, ColorLines& out) {
  if (layout.bands.empty() || rows.empty()) return;
  std::vector<std::vector<Piece>> by_band(layout.bands.size());
  std::vector<Piece> pieces;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (const auto& inside : ctx.clipper.clip(rows[r])) {
      pieces.clear();
      cut_by_bands(inside, layout, frame, pieces);
      for (Piece& piece : pieces) by_band[static_cast<std::size_t>(piece.band)].push_back(std::move(piece));
    }
    if (r % 256 == 0) check_stop_flag();
  }
  const double step = ctx.params.running_stitch_length;
  for (std::size_t b = 0; b < by_band.size(); ++b) {
    if (by_band[b].empty()) continue;
    check_stop_flag();
    std::vector<std::vector<Point>> chains;
    std::vector<bool> joined;
    bool end_inside = false;
    for (Piece& piece : by_band[b]) {
      if (!chains.empty() && end_inside && piece.start_inside) {
        std::vector<Point>& chain = chains.back();
        append_divided(chain, chain.back(), piece.points.front(), step);
        chain.insert(chain.end(), piece.points.begin() + 1, piece.points.end());
        joined.back() = true;
      } else {
        chains.push_back(std::move(piece.points));
        joined.push_back(false);
      }
      end_inside = piece.end_inside;
    }
    std::vector<std::vector<Point>>& target = lines_of(out, layout.bands[b].color);
    for (std::size_t c = 0; c < chains.size(); ++c) {
      std::vector<std::vector<Point>> parts;
      if (joined[c]) {
        parts = ctx.clipper.clip(chains[c]);
      } else {
        parts.push_back(std::move(chains[c]));
      }
      for (auto& part : parts) {
        if (part.size() < 2 || polyline_length(part) <= MIN_PIECE_LENGTH) continue;
        if (inside_outline(ctx, part.front())) {
          if (auto hit = outline_along(ctx, part.front(), frame.along())) {
            std::vector<Point> tie{*hit};
            append_divided(tie, *hit, part.front(), step);
            tie.insert(tie.end(), part.begin() + 1, part.end());
            part = std::move(tie);
          }
        }
        if (inside_outline(ctx, part.back())) {
          if (auto hit = outline_along(ctx, part.back(), frame.along())) append_divided(part, part.back(), *hit, step);
        }
        target.push_back(std::move(part));
      }
    }
  }
}

// The lines of one direction's narrow stripes inside the shape, divided
// into stitches of at most `step`.
void add_runs(const Context& ctx, const Layout& layout, const Frame& frame, const StripeRegion& region, double step,
              ColorLines& out) {
  for (const StrokeLine& stroke : layout.strokes) {
    const Point a = frame.weft ? Point(region.minx, stroke.position) : Point(stroke.position, region.miny);
    const Point b = frame.weft ? Point(region.maxx, stroke.position) : Point(stroke.position, region.maxy);
    for (auto& piece : ctx.clipper.clip({frame.to_page(a), frame.to_page(b)})) {
      if (polyline_length(piece) <= MIN_PIECE_LENGTH * MM) continue;
      lines_of(out, stroke.color).push_back(divided(piece, step));
    }
  }
}

// A straight row with its stitch points, keeping its own ends.
std::vector<Point> stitched_row(const Point& a, const Point& b, const TartanFillParams& params, long long number) {
  std::vector<Point> row = apply_stitches({a, b}, params.max_stitch_length, params.staggers, params.row_spacing, number);
  if (row.empty() || row.front() != a) row.insert(row.begin(), a);
  if (row.back() != b) row.push_back(b);
  return row;
}

// Rows joining the n-th points of two edges, each divided into equal
// pieces of at most the row spacing.
std::vector<std::vector<Point>> rows_between(const Point& l0, const Point& l1, const Point& r0, const Point& r1,
                                             const TartanFillParams& params, std::size_t& budget) {
  const double length = std::max(l0.distance(l1), r0.distance(r1));
  const std::size_t n = static_cast<std::size_t>(std::clamp(std::ceil(length / params.row_spacing), 1.0, 1e9));
  if (n + 1 > budget) {
    throw VelundaException(_("Tartan fill: this shape needs too many rows. Please increase the row spacing."));
  }
  budget -= n + 1;
  std::vector<std::vector<Point>> rows;
  rows.reserve(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    rows.push_back(stitched_row(l0 + (l1 - l0) * t, r0 + (r1 - r0) * t, params, static_cast<long long>(i)));
  }
  return rows;
}

// Blocks of rows dealt out to warp and weft, each list in order across the
// pattern and every second row reversed.
std::pair<std::vector<std::vector<Point>>, std::vector<std::vector<Point>>> split_warp_weft(
    std::vector<std::vector<Point>> rows, long long rows_per_thread, bool weft_first) {
  std::vector<std::vector<Point>> warp, weft;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const bool to_warp = is_warp_row(j, rows_per_thread) != weft_first;
    (to_warp ? warp : weft).push_back(std::move(rows[j]));
  }
  for (auto* list : {&warp, &weft}) {
    std::stable_sort(list->begin(), list->end(), [](const auto& a, const auto& b) {
      return a.front().x < b.front().x || (a.front().x == b.front().x && a.front().y < b.front().y);
    });
    for (std::size_t k = 1; k < list->size(); k += 2) std::reverse((*list)[k].begin(), (*list)[k].end());
  }
  return {std::move(warp), std::move(weft)};
}

// The pieces of one band inside one herringbone column, joined row to row
// into a zigzag, and the bands' zigzags joined column to column into one
// serpentine per band. Nothing is tied to the outline: the serpentines run
// over the whole pattern region and are cut by the outline afterwards, so
// every end of what is sewn lies on the outline.
class BandSerpentines {
 public:
  BandSerpentines(const Context& ctx, const Layout& layout, const Frame& page) : ctx_(ctx), layout_(layout), page_(page) {
    open_.resize(layout.bands.size());
  }

  // One column's rows of this direction (sewing order, every second row
  // reversed) in the unrotated pattern frame.
  void add_column(const std::vector<std::vector<Point>>& rows, std::size_t column) {
    const Frame flat{page_.center, 1.0, 0.0, page_.weft};
    std::vector<std::vector<Point>> zigzags(layout_.bands.size());
    std::vector<Piece> pieces;
    for (const auto& row : rows) {
      pieces.clear();
      cut_by_bands(row, layout_, flat, pieces);
      for (Piece& piece : pieces) {
        std::vector<Point>& zigzag = zigzags[static_cast<std::size_t>(piece.band)];
        if (zigzag.empty()) {
          zigzag = std::move(piece.points);
          continue;
        }
        append_divided(zigzag, zigzag.back(), piece.points.front(), ctx_.params.running_stitch_length);
        zigzag.insert(zigzag.end(), piece.points.begin() + 1, piece.points.end());
      }
    }
    for (std::size_t b = 0; b < zigzags.size(); ++b) {
      std::vector<Point>& zigzag = zigzags[b];
      if (zigzag.size() < 2) continue;
      Open& open = open_[b];
      if (!open.points.empty() && open.column + 1 == column) {
        // Enter the next column at whichever end of its zigzag is nearer.
        if (open.points.back().distance(zigzag.back()) < open.points.back().distance(zigzag.front())) {
          std::reverse(zigzag.begin(), zigzag.end());
        }
        append_divided(open.points, open.points.back(), zigzag.front(), ctx_.params.running_stitch_length);
        open.points.insert(open.points.end(), zigzag.begin() + 1, zigzag.end());
      } else {
        flush(b);
        open.points = std::move(zigzag);
      }
      open.column = column;
    }
  }

  // The serpentines on the page, cut by the outline, by colour.
  void finish(ColorLines& out) {
    for (std::size_t b = 0; b < open_.size(); ++b) flush(b);
    for (auto& [band, line] : done_) {
      for (Point& p : line) p = page_.to_page(p);
      for (auto& part : ctx_.clipper.clip(line)) {
        if (part.size() < 2 || polyline_length(part) <= MIN_PIECE_LENGTH) continue;
        lines_of(out, layout_.bands[band].color).push_back(std::move(part));
      }
      check_stop_flag();
    }
    done_.clear();
  }

 private:
  struct Open {
    std::vector<Point> points;
    std::size_t column = 0;
  };
  void flush(std::size_t band) {
    if (open_[band].points.size() > 1) done_.emplace_back(band, std::move(open_[band].points));
    open_[band].points.clear();
  }

  const Context& ctx_;
  const Layout& layout_;
  const Frame& page_;
  std::vector<Open> open_;
  std::vector<std::pair<std::size_t, std::vector<Point>>> done_;
};

// Herringbone: columns of width h whose rows rise at 45° in one kind of
// column and fall in the other, laid in the unrotated pattern frame and
// turned with the pattern (the tartan angle does not apply). Each column's
// rows are dealt to warp and weft in blocks as straight rows are, the
// second kind starting with the weft, so the warp and weft chevrons
// alternate from column to column.
void add_herringbone_segments(const Context& ctx, const StripeRegion& region, double h, const Layout& warp,
                              const Layout& weft, const Frame& page, std::size_t& budget, ColorLines& warp_fills,
                              ColorLines& weft_fills) {
  Frame weft_page = page;
  weft_page.weft = true;
  BandSerpentines warp_lines(ctx, warp, page);
  BandSerpentines weft_lines(ctx, weft, weft_page);
  bool second_kind = true;
  std::size_t column = 0;
  for (double x = region.minx; x < region.maxx; x += h + 0.005, ++column) {
    Point l0, l1, r0, r1;
    if (second_kind) {
      l0 = {x, region.miny - h}, l1 = {x, region.maxy}, r0 = {x + h, region.miny}, r1 = {x + h, region.maxy + h};
    } else {
      l0 = {x, region.miny}, l1 = {x, region.maxy + h}, r0 = {x + h, region.miny - h}, r1 = {x + h, region.maxy};
    }
    auto [warp_rows, weft_rows] =
        split_warp_weft(rows_between(l0, l1, r0, r1, ctx.params, budget), ctx.params.rows_per_thread, second_kind);
    warp_lines.add_column(warp_rows, column);
    weft_lines.add_column(weft_rows, column);
    second_kind = !second_kind;
    check_stop_flag();
  }
  warp_lines.finish(warp_fills);
  weft_lines.finish(weft_fills);
}

std::vector<Stitch> segments_to_stitches(const Context& ctx, const std::vector<std::vector<Point>>& segments,
                                         long long counter, std::optional<Point> start, std::optional<Point> end,
                                         bool runs) {
  const TartanFillParams& params = ctx.params;
  FillGraph fill_graph = build_fill_stitch_graph(ctx.polygon, segments, start, end);
  if (fill_graph.edge_count() == 0) return {};
  graph_make_valid(fill_graph);
  FillGraph travel_graph = build_travel_graph(fill_graph, ctx.polygon, params.angle, false);
  std::vector<PathEdge> path = find_stitch_path(fill_graph, travel_graph, start, end, false);
  std::vector<Stitch> stitches =
      path_to_stitches(ctx.polygon, path, travel_graph, fill_graph, params.running_stitch_length,
                       params.running_stitch_tolerance, params.skip_last, false);
  if (counter != 0) stitches = remove_start_end_travel(std::move(stitches), false, false);
  if (runs) {
    stitches = bean_stitch(stitches, params.bean_stitch_repeats, {std::string(AUTO_FILL_TRAVEL_TAG)});
    for (Stitch& stitch : stitches) stitch.add_tag(TARTAN_RUN_TAG);
  }
  return stitches;
}

}  // namespace

Point tartan_sett_origin(const geos::GeometryView& polygon, const TartanSettings& settings) {
  const geos::Bounds bounds = polygon.bounds();
  Point origin(bounds.minx, bounds.miny);
  if (settings.rotate != 0.0) {
    const double radius = polygon.minimum_bounding_radius();
    origin = Point((bounds.minx + bounds.maxx) / 2.0 - radius, (bounds.miny + bounds.maxy) / 2.0 - radius);
  }
  return origin - Point(std::abs(settings.offset_x), std::abs(settings.offset_y)) * MM;
}

bool is_warp_row(std::size_t row, long long rows_per_thread) {
  const std::size_t n = static_cast<std::size_t>(std::max(1LL, rows_per_thread));
  return row % (2 * n) < n;
}

std::vector<TartanSection> tartan_fill(const geos::GeometryView& shape, const TartanFillParams& params) {
  std::vector<TartanSection> sections;
  if (!(params.row_spacing > 0.0) || !std::isfinite(params.row_spacing) || !(params.max_stitch_length > 0.0) ||
      !std::isfinite(params.max_stitch_length)) {
    throw std::invalid_argument("the row spacing and stitch length must be positive numbers");
  }
  geos::Geometry polygon = ensure_polygon(shape);
  if (polygon.is_empty()) return sections;
  const TartanSettings& settings = params.settings;
  auto [warp_stripes, weft_stripes] = get_tartan_stripes(settings);
  if (warp_stripes.empty() && weft_stripes.empty()) return sections;

  // The pattern region: the square around the shape's smallest enclosing
  // circle and a block of rows on every side, so that rows at any angle
  // cover the shape. The setts are anchored at their origin and repeated
  // over it, so a wide sett or an offset needs no larger region (rows over
  // a whole sett of a long code would be millions of points).
  const geos::Bounds bounds = polygon.bounds();
  const Point center((bounds.minx + bounds.maxx) / 2.0, (bounds.miny + bounds.maxy) / 2.0);
  const double radius = polygon.minimum_bounding_radius() +
                        2.0 * params.row_spacing * static_cast<double>(std::max(1LL, params.rows_per_thread));
  const StripeRegion region{center.x - radius, center.y - radius, center.x + radius, center.y + radius};

  const double rotation = radians(settings.rotate);
  Frame warp_frame{center, std::cos(rotation), std::sin(rotation), false};
  Frame weft_frame = warp_frame;
  weft_frame.weft = true;
  const Point origin = tartan_sett_origin(polygon, settings);
  const Layout warp = lay_out(warp_stripes, origin.x, region.minx, region.maxx, settings);
  const Layout weft = lay_out(weft_stripes, origin.y, region.miny, region.maxy, settings);

  FillPolygon fill_polygon(polygon);
  LineClipper clipper(polygon);
  Context ctx{params, fill_polygon, clipper, 4.0 * radius + 1.0};
  std::size_t budget = MAX_ROWS;

  ColorLines fills;
  ColorLines warp_fills, weft_fills;
  if (params.herringbone_width > 0.0 && std::isfinite(params.herringbone_width)) {
    add_herringbone_segments(ctx, region, params.herringbone_width, warp, weft, warp_frame, budget, warp_fills,
                             weft_fills);
  } else {
    Frame row_frame = warp_frame;
    const double row_angle = radians(settings.rotate + params.tartan_angle);
    row_frame.cos_r = std::cos(row_angle);
    row_frame.sin_r = std::sin(row_angle);
    std::vector<std::vector<Point>> rows = rows_between(
        row_frame.to_page({region.minx, region.miny}), row_frame.to_page({region.minx, region.maxy}),
        row_frame.to_page({region.maxx, region.miny}), row_frame.to_page({region.maxx, region.maxy}), params, budget);
    auto [warp_rows, weft_rows] = split_warp_weft(std::move(rows), params.rows_per_thread, false);
    add_color_segments(ctx, warp_rows, warp, warp_frame, warp_fills);
    add_color_segments(ctx, weft_rows, weft, weft_frame, weft_fills);
  }
  for (auto* direction : {&warp_fills, &weft_fills}) {
    for (auto& [color, lines] : *direction) {
      auto& target = lines_of(fills, color);
      for (auto& line : lines) target.push_back(std::move(line));
    }
  }

  ColorLines runs;
  add_runs(ctx, warp, warp_frame, region, params.running_stitch_length, runs);
  add_runs(ctx, weft, weft_frame, region, params.max_stitch_length, runs);
  sort_fills_and_strokes(fills, runs);

  // Each colour starts where the previous one ended, unless every colour
  // is to travel from the given start to the given end.
  const std::vector<geos::Coord> exterior = polygon.exterior().coords();
  const std::optional<Point> fallback_point =
      exterior.size() > 1 ? std::optional<Point>(Point(exterior[1].x, exterior[1].y)) : std::nullopt;
  std::optional<Point> start = params.starting_point;
  long long counter = 0;
  for (auto& [color, lines] : fills) {
    check_stop_flag();
    if (!params.stop_at_ending_point) {
      ++counter;
      if (!sections.empty()) start = sections.back().stitches.back();
    }
    std::optional<Point> begin = start ? start : fallback_point;
    std::optional<Point> end = params.ending_point ? params.ending_point : fallback_point;
    std::vector<std::vector<Point>> segments;
    for (auto& line : lines) {
      if (line.size() > 1) segments.push_back(std::move(line));
    }
    if (segments.empty()) continue;
    std::vector<Stitch> stitches = segments_to_stitches(ctx, segments, counter, begin, end, false);
    if (!stitches.empty()) sections.push_back({color, std::move(stitches), false});
  }
  if (!sections.empty() && !params.stop_at_ending_point) start = sections.back().stitches.back();
  bool any_run = false;
  for (auto& [color, lines] : runs) {
    check_stop_flag();
    if (!params.stop_at_ending_point && any_run) start = sections.back().stitches.back();
    std::optional<Point> begin = start ? start : fallback_point;
    std::optional<Point> end = params.ending_point ? params.ending_point : fallback_point;
    std::vector<std::vector<Point>> segments;
    for (auto& line : lines) {
      if (line.size() > 1) segments.push_back(std::move(line));
    }
    if (segments.empty()) continue;
    std::vector<Stitch> stitches = segments_to_stitches(ctx, segments, 0, begin, end, true);
    if (stitches.empty()) continue;
    sections.push_back({color, std::move(stitches), true});
    any_run = true;
  }
  return sections;
}

}  // namespace velunda
