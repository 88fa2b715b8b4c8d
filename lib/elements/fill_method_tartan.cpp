// Fill method: tartan fill, one stitch group per colour of the pattern, the
// running-stitch lines of narrow stripes after the fills.
#include "elements/fill_method_tartan.hpp"

#include "elements/fill_method.hpp"
#include "elements/fill_stitch.hpp"
#include "exceptions.hpp"
#include "graph/graph.hpp"
#include "stitches/tartan_fill.hpp"
#include "svg/tags.hpp"

namespace velunda {

// Missing or whitespace-only settings give the default pattern. Unreadable ones stop the element
// with the reader's message; fatal() does not return.
TartanSettings tartan_settings_of(const FillStitch& element) {
  std::optional<std::string> text = element.node.get(VELUNDA_TARTAN);
  if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos) return TartanSettings{};
  try {
    return read_tartan_settings(*text);
  } catch (const TartanSettingsError& error) {
    element.fatal(error.what());
  }
}

TartanFillParams tartan_fill_params(const FillStitch& element) {
  TartanFillParams params;
  params.row_spacing = element.row_spacing();
  params.rows_per_thread = element.rows_per_thread();
  params.max_stitch_length = element.max_stitch_length();
  params.staggers = element.staggers();
  params.tartan_angle = element.tartan_angle();
  params.herringbone_width = element.herringbone_width();
  params.running_stitch_length = element.running_stitch_length();
  params.running_stitch_tolerance = element.running_stitch_tolerance();
  params.skip_last = element.skip_last();
  params.angle = element.angle();
  params.stop_at_ending_point = element.stop_at_ending_point();
  // Cleared first so only the element's own list remains, whatever the struct holds by default.
  params.bean_stitch_repeats.clear();
  for (long long repeat : element.bean_stitch_repeats()) {
    // Each repeat count is clamped to 0..100 before narrowing to int: "2 150 -1" gives {2, 100,
    // 0}.
    params.bean_stitch_repeats.push_back(static_cast<int>(std::clamp(repeat, 0LL, 100LL)));
  }
  return params;
}

std::vector<StitchGroup> do_tartan_fill(const FillStitch& element, const FillPiece& piece) {
  TartanFillParams params = tartan_fill_params(element);
  // The settings are read for each piece, so an unreadable pattern stops the element at its first
  // piece.
  params.settings = tartan_settings_of(element);
  params.starting_point = piece.start;
  params.ending_point = piece.end;

  std::vector<TartanSection> sections;
  try {
    sections = tartan_fill(piece.piece, params);
  } catch (const graph::NotConnected&) {
    element.fatal(_("Fill: This shape cannot be stitched out. Please try to repair it with the \"Break Apart Fill "
                    "Objects\" extension."),
                  true);
  } catch (const std::invalid_argument& error) {
    element.fatal(error.what());
  } catch (const ExitThread&) {
    throw;
  } catch (const VelundaException& error) {
    element.fatal(error.what());
  }

  std::vector<StitchGroup> groups;
  // Groups follow the order in which tartan_fill returns its sections; to_stitch_groups reorders
  // them only when the shape has several polygons.
  for (auto& section : sections) {
    groups.push_back(
        coloured_section_group(element, section.color, std::move(section.stitches), {"tartan_fill", "auto_fill_top"}));
  }
  return groups;
}

}  // namespace velunda
