/*
 * Lays out the stripes of a multicolour satin and turns one satin column into one coloured copy
 * per stripe. apply_equidistant_widths and total_width work on percentages of the column width.
 * make_multicolor_copies walks the stripes in order, carrying the running position and the
 * previous stripe's margin, and writes each copy's attributes from them. Copies at odd indexes get
 * their rails swapped, so every two-valued attribute is written mirrored for them.
 */
#include "extensions/satin_multicolor_stripes.hpp"

#include <algorithm>
#include <cmath>

#include "utils/string_utils.hpp"

namespace velunda {

namespace {

// -0 is written as 0.
std::string number(double value) { return shortest_number_text(value == 0 ? 0.0 : value); }
// Two numbers joined by a space, the form every two-valued attribute below takes.
std::string pair(double a, double b) { return number(a) + " " + number(b); }
const char* boolean(bool value) { return value ? "True" : "False"; }

}  // namespace

// n is taken as at least 1, so an empty list does not divide by zero. Example: three stripes with
// monochrome width 30 give a maximum of 33.33 and a margin of (100 - 90) / 2 = 5, so 30+5+30+5+30
// = 100. With width 40, each stripe gets 33.33 and no margin.
double apply_equidistant_widths(SatinMulticolorSettings& settings) {
  const std::size_t n = settings.stripes.size();
  const double maximum = 100.0 / static_cast<double>(std::max<std::size_t>(1, n));
  if (!settings.equidistant) return maximum;
  if (settings.monochrome_width > maximum) {
    for (auto& stripe : settings.stripes) {
      stripe.width = maximum;
      stripe.margin = 0;
    }
  } else {
    const double margin =
        (100 - settings.monochrome_width * static_cast<double>(n)) / static_cast<double>(std::max<std::size_t>(1, n - 1));
    for (auto& stripe : settings.stripes) {
      stripe.width = settings.monochrome_width;
      stripe.margin = margin;
    }
  }
  return maximum;
}

double total_width(const SatinMulticolorSettings& settings) {
  double total = 0;
  for (std::size_t i = 0; i < settings.stripes.size(); ++i) {
    total += settings.stripes[i].width;
    if (i + 1 < settings.stripes.size()) total += settings.stripes[i].margin;
  }
  // Rounded so that, for example, three widths of 33.333 sum to 100 rather than 99.999.
  return std::round(total * 100) / 100;
}

std::vector<host::OwnedElement> make_multicolor_copies(const SatinColumn& satin,
                                                       const SatinMulticolorSettings& settings) {
  std::vector<host::OwnedElement> copies;
  double position = 0;
  double previous_margin = settings.overflow_left;
  const auto reversed = satin.reverse_rails_option() == "automatic" ? satin.rails_to_reverse()
                                                                   : std::pair<bool, bool>{false, false};
  for (std::size_t i = 0; i < settings.stripes.size(); ++i) {
    const MulticolorStripe& stripe = settings.stripes[i];
    const bool even = i % 2 == 0;
    const bool last = i + 1 == settings.stripes.size();
    const double w = stripe.width;
    // The last stripe's own margin is ignored and overflow_right takes its place.
    const double m = last ? settings.overflow_right : stripe.margin;
    const double p = position;

    host::OwnedElement copy = satin.node.copy();
    host::Style style = copy->style();
    style.set("stroke", stripe.color);
    copy->set_style(style);
    copy->set("velunda:pull_compensation_mm", number(settings.pull_compensation_mm));
    copy->set("velunda:random_seed", settings.random_seed);
    if (reversed.first || reversed.second) {
      const bool first = (reversed.first && even) || (reversed.second && !even);
      copy->set("velunda:reverse_rails", first ? "first" : "second");
    }
    copy->set("velunda:swap_satin_rails", boolean(!even));
    copy->set("velunda:random_width_increase_percent", even ? pair(m, 0) : pair(0, m));
    copy->set("velunda:random_width_decrease_percent", even ? pair(0, -previous_margin) : pair(-previous_margin, 0));
    // Example: two stripes of width 40 with margin 20. Copy 0 (p = 0) gets pull compensation "-60
    // 0" and centre 80. Copy 1 (p = 60, rails swapped) also gets "-60 0" and centre 80.
    copy->set("velunda:pull_compensation_percent", even ? pair(p + w - 100, -p) : pair(-p, p + w - 100));
    const double centre = even ? 100 - p - w / 2 : p + w / 2;
    copy->set("velunda:running_stitch_position", number(centre));
    if (settings.adjust_underlay_per_color) {
      copy->set("velunda:center_walk_underlay_position", number(centre));
      const std::string inset = even ? pair(100 - p - w, p) : pair(p, 100 - p - w);
      copy->set("velunda:contour_underlay_inset_percent", inset);
      copy->set("velunda:zigzag_underlay_inset_percent", inset);
    } else if (i > 0) {
      copy->set("velunda:center_walk_underlay", boolean(false));
      copy->set("velunda:contour_underlay", boolean(false));
      copy->set("velunda:zigzag_underlay", boolean(false));
    }
    previous_margin = m;
    position += w + m;
    copies.push_back(std::move(copy));
  }
  return copies;
}

}  // namespace velunda
