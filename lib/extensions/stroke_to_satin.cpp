/*
 * Replaces each selected stroke by a satin column built from it. For every subpath, line_to_satins
 * gives satin pieces at the stroke's width, with joins taken from its stroke-linejoin. The pieces
 * are merged into one SatinColumn, styled with the stroke's colour and given the stroke's
 * correction transform. All conversions are computed first and inserted afterwards at the stroke's
 * place, and then the stroke is removed. Strokes without width, or that yield no satin, are
 * reported and left as they are.
 */
#include "extensions/stroke_to_satin.hpp"

#include <iostream>

#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"
#include "exceptions.hpp"
#include "i18n.hpp"
#include "stitches/stroke_to_satin.hpp"
#include "svg/document.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "utils/string_utils.hpp"

namespace velunda {

namespace {

// The rail joins follow the stroke's own line joins.
geos::BufferParams join_options(const Stroke& stroke) {
  geos::BufferParams params;
  // Mitre with limit 5.0 is kept for an unset or unrecognised linejoin.
  params.join = geos::JoinStyle::Mitre;
  params.mitre_limit = 5.0;  // GEOS's own default limit
  std::string join = stroke.get_style("stroke-linejoin").value_or("");
  if (join == "miter") {
    // SVG's initial stroke-miterlimit is 4; it is used when the style gives no limit or one that
    // cannot be used.
    params.mitre_limit = 4.0;
    if (auto limit = stroke.get_style("stroke-miterlimit")) {
      try {
        double value = std::stod(*limit);
        // "10" gives 10, while "0.5", "inf" and unparsable text keep 4; stod throws on text that
        // does not start with a number, and the catch absorbs it.
        if (std::isfinite(value) && value >= 1.0) params.mitre_limit = value;
      } catch (const std::exception&) {
      }
    }
  } else if (join == "bevel") {
    params.join = geos::JoinStyle::Bevel;
  } else if (join == "round") {
    params.join = geos::JoinStyle::Round;
  }
  return params;
}

}  // namespace

StrokeToSatin::StrokeToSatin() {}

void StrokeToSatin::effect() {
  if (document->selection().empty()) {
    std::cerr << _("Please select at least one line to convert to a satin column.") << "\n";
    return;
  }
  if (!get_elements()) return;
  std::vector<const Stroke*> strokes;
  for (const auto& element : elements) {
    if (const auto* stroke = dynamic_cast<const Stroke*>(element.get())) strokes.push_back(stroke);
  }
  if (strokes.empty()) {
    std::cerr << _("Only simple lines may be converted to satin columns.") << "\n";
    return;
  }

  // Everything is computed before the document changes, so a rejected
  // offset leaves the document as it was.
  struct Conversion {
    const Stroke* stroke;
    std::vector<host::OwnedElement> satins;
  };
  std::vector<Conversion> conversions;
  for (const Stroke* stroke : strokes) {
    const double width = stroke->stroke_width();
    // Also rejects NaN, for which width > 0 is false; zero and negative widths fail too.
    if (!(width > 0) || !std::isfinite(width)) {
      std::cerr << format_text(_("%s: a line without width cannot become a satin column; it was left as it is."),
                               {stroke->display_name()})
                << "\n";
      continue;
    }
    const geos::BufferParams join = join_options(*stroke);
    // Keeps the stroke's colour, black when it has none, with a fixed 1px width.
    const std::string style =
        "stroke:" + stroke->get_style("stroke").value_or("#000000") + ";stroke-width:1px;fill:none";
    const std::string transform = get_correction_transform(stroke->node);
    Conversion conversion{stroke, {}};
    for (const auto& path : stroke->paths()) {
      check_stop_flag();
      std::vector<Point> line = prepare_stroke_line(path);
      // A subpath of fewer than two points cannot become a satin and is skipped.
      if (line.size() < 2) continue;
      std::vector<SatinLines> pieces;
      try {
        // A GEOS failure on any subpath ends the whole command with a UsageError before anything
        // is inserted.
        pieces = line_to_satins(line, width, join);
      } catch (const geos::GeosError&) {
        throw UsageError(_("Velunda cannot convert your stroke into a satin column. Please break up your path and "
                           "try again.") +
                         std::string("\n"));
      }
      if (pieces.empty()) continue;
      std::vector<std::unique_ptr<SatinColumn>> satins;
      for (const SatinLines& piece : pieces) {
        host::OwnedElement node = document->create_element(SVG_PATH_TAG);
        node->set("d", satin_lines_to_path_data(piece));
        node->set("style", style);
        node->set("velunda:satin_column", "true");
        satins.push_back(std::make_unique<SatinColumn>(std::move(node)));
      }
      // pieces is non-empty here, so front() exists; merge folds the remaining pieces into the
      // first one in order.
      std::unique_ptr<SatinColumn> joined = std::move(satins.front());
      for (std::size_t i = 1; i < satins.size(); ++i) joined = joined->merge(*satins[i]);
      host::OwnedElement node = joined->node.copy();
      node->set("style", style);
      node->set("velunda:satin_column", "true");
      node->set("transform", transform);
      conversion.satins.push_back(std::move(node));
    }
    if (conversion.satins.empty()) {
      // Deleting the stroke would lose the line without a replacement.
      std::cerr << format_text(_("%s: this line gives no satin column; it was left as it is."),
                               {stroke->display_name()})
                << "\n";
      continue;
    }
    conversions.push_back(std::move(conversion));
  }

  for (Conversion& conversion : conversions) {
    host::Element stroke_node = conversion.stroke->node;
    host::Element parent = stroke_node.parent();
    // A stroke without a parent is skipped: its satins are dropped and the stroke stays.
    if (!parent) continue;
    // Every satin goes in at the stroke's original index, ahead of the stroke, which is removed
    // afterwards.
    const std::size_t position = stroke_node.index();
    for (host::OwnedElement& satin : conversion.satins) {
      host::Element inserted = parent.insert(position, std::move(satin));
      // Ids are generated after insertion, with the prefix "path".
      inserted.set_id(generate_unique_id(inserted, "path"));
    }
    stroke_node.remove();
  }
}

}  // namespace velunda
