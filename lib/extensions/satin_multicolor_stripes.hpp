// The stripes of a multicolour satin: coloured copies of a satin column,
// each keeping one band of its width through negative pull compensation,
// neighbours interleaving at random in the bicolour margin between them.
// The dialog of the satin_multicolor command edits these settings and
// previews and applies the copies.
#pragma once

#include <string>
#include <vector>

#include "elements/satin_column.hpp"
#include "host/element.hpp"

namespace velunda {

struct MulticolorStripe {
  std::string color = "#000000";  // # and six hexadecimal digits
  double width = 100;             // percent of the column's width
  double margin = 0;              // percent, towards the next stripe
};

struct SatinMulticolorSettings {
  bool equidistant = true;
  double monochrome_width = 100;  // percent
  double overflow_left = 0;       // percent
  double overflow_right = 0;      // percent
  double pull_compensation_mm = 0;
  std::string random_seed;
  bool keep_original = true;
  bool adjust_underlay_per_color = false;
  std::vector<MulticolorStripe> stripes;
};

// With equidistant colours: every stripe gets the monochrome width (at most
// 100 / n) and the margins share what is left. Returns that maximum width.
double apply_equidistant_widths(SatinMulticolorSettings& settings);

// The sum of all widths and margins but the last margin, to 2 decimals.
double total_width(const SatinMulticolorSettings& settings);

// The coloured copies of one satin, in sewing order (not yet in the tree).
std::vector<host::OwnedElement> make_multicolor_copies(const SatinColumn& satin,
                                                       const SatinMulticolorSettings& settings);

}  // namespace velunda
