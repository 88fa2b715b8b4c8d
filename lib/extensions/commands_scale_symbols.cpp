/*
 * Turns the size option into one scale factor, writes it as the transform of every symbol
 * definition whose id starts with velunda_, and writes half of it as the markerWidth of every
 * marker whose id starts with velunda.
 */
#include "extensions/commands_scale_symbols.hpp"

#include "host/numbers.hpp"

namespace velunda {

CommandsScaleSymbols::CommandsScaleSymbols() {
  arg_parser.add_integer("size", 100)
      .label("Size")
      .unit("%")
      .range(1, 1000)
      .description("Size of every command symbol in the document; 100% is the size new symbols get.");
}

void CommandsScaleSymbols::effect() {
  // Symbols are drawn at four times their default size.
  double scale = 0.25 * static_cast<double>(options.integer("size")) / 100.0;
  std::string factor = host::format_number(scale);
  for (host::Element symbol : document->xpath("//svg:symbol[starts-with(@id, 'velunda_')]")) {
    // The attribute is replaced, not combined with the old one, so the result depends only on the
    // option and running it twice at one size changes nothing.
    symbol.set("transform", "scale(" + factor + ")");
  }
  for (host::Element marker : document->xpath("//svg:marker[starts-with(@id, 'velunda')]")) {
    marker.set("markerWidth", host::format_number(scale / 2.0));
  }
}

}  // namespace velunda
