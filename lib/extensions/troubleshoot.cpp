/*
 * Validates every collected element and, when any problem turns up, draws a "Troubleshoot" layer
 * that marks each problem and explains it. Validation errors and warnings are gathered for each
 * element. If the checks themselves throw, one UncheckableElement is recorded for that element
 * instead. create_layer must run first, because it sets layer_, correction_transform_ and one
 * KindGroup for each entry of KIND_ORDER, all of which insert_pointer and add_descriptions rely
 * on. Each problem then gets a pointer and a label inside a subgroup named after the problem.
 * Finally a panel to the right of the viewBox lists each problem type once, with its text wrapped
 * by wrap_text.
 */
#include "extensions/troubleshoot.hpp"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "commands.hpp"
#include "exceptions.hpp"
#include "host/document.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "utils/string_utils.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

using Kind = ValidationMessage::Kind;

// The order of the kinds in the layer and in the explanation panel.
constexpr Kind KIND_ORDER[] = {Kind::error, Kind::warning, Kind::object_type_warning};

// An element whose checks themselves failed: the troubleshooting layer still
// marks it, with the failure's message, instead of the command failing.
class UncheckableElement : public ValidationError {
 public:
  // The name is the same for every element that could not be checked, so insert_pointer puts all
  // of them in one type group and the panel shows only the first one's description.
  UncheckableElement(Point position, std::string message)
      : ValidationError(position), message_(std::move(message)) {}
  std::string name() const override { return _("Object cannot be checked"); }
  std::string description() const override { return message_; }

 private:
  std::string message_;
};

// Each kind has a fixed group id inside the layer. The trailing return only covers values outside
// the enum.
const char* kind_group_id(Kind kind) {
  switch (kind) {
    case Kind::error:
      return VALIDATION_ERRORS_ID;
    case Kind::warning:
      return VALIDATION_WARNINGS_ID;
    case Kind::object_type_warning:
      return VALIDATION_IGNORED_ID;
  }
  return VALIDATION_ERRORS_ID;
}

// The group's label in the layers panel. For object_type_warning it is shorter than the panel
// heading from kind_heading.
std::string kind_group_label(Kind kind) {
  switch (kind) {
    case Kind::error:
      return _("Errors");
    case Kind::warning:
      return _("Warnings");
    case Kind::object_type_warning:
      return _("Type Warnings");
  }
  return {};
}

std::string kind_heading(Kind kind) {
  switch (kind) {
    case Kind::error:
      return _("Errors");
    case Kind::warning:
      return _("Warnings");
    case Kind::object_type_warning:
      return _("Object Type Warnings");
  }
  return {};
}

// The paragraph shown under each kind's heading in the panel.
std::string kind_explanation(Kind kind) {
  switch (kind) {
    case Kind::error:
      return _("Problems that will prevent the shape from being embroidered.");
    case Kind::warning:
      return _("These are problems that won't prevent the shape from being embroidered. You should consider to fix "
               "the warning, but if you don't, Velunda will do its best to process the object.");
    case Kind::object_type_warning:
      return _("These objects may not work properly with Velunda. Follow the instructions to correct unwanted "
               "behaviour.");
  }
  return {};
}

// Writes the coordinates and sizes that go into SVG attributes.
std::string number(double value) { return shortest_number_text(value); }

// Bytes of the UTF-8 sequence that starts with `lead`.
std::size_t sequence_length(unsigned char lead) {
  // Continuation bytes and invalid lead bytes (0x80–0xBF, 0xF8 and up) count as one byte, so the
  // scan always moves forward. For example, 0xC3 >> 5 is 6, giving a two-byte sequence.
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

// The text split into code points (each as its UTF-8 bytes).
std::vector<std::string> code_points(const std::string& text) {
  std::vector<std::string> points;
  for (std::size_t i = 0; i < text.size();) {
    // The min cuts a sequence that is truncated at the end of the text, so substr never reads past
    // it. A lone trailing 0xE2 becomes a one-byte point.
    const std::size_t n = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
    points.push_back(text.substr(i, n));
    i += n;
  }
  return points;
}

// Only these four ASCII characters split words; other Unicode spaces stay inside a word.
bool is_blank(const std::string& point) { return point == " " || point == "\t" || point == "\n" || point == "\r"; }

// Where the element's checks could not run: its first point, else the origin.
Point first_point(const EmbroideryElement& element) {
  // paths() may throw for the same broken element whose checks failed, so any exception falls back
  // to the origin.
  try {
    const auto& paths = element.paths();
    // Both a first path and a first point in that path are required.
    if (!paths.empty() && !paths.front().empty()) return paths.front().front();
  } catch (const std::exception&) {
  }
  return {0, 0};
}

// The root's viewBox width; 800 when there is none or it does not read.
double viewbox_width(host::Element root) {
  // viewBox values may be separated by commas or spaces; turning commas into spaces lets the
  // stream read both. For example, "0 0 210 297" gives 210.
  std::string text = root.get("viewBox", "");
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream in(text);
  double values[4];
  for (double& value : values) {
    // If any of the four numbers is missing or unreadable, the fallback of 800 is returned.
    if (!(in >> value)) return 800.0;
  }
  return values[2];
}

}  // namespace

// The colour of each kind's pointers and labels, also used for its headings in the panel.
std::string troubleshoot_kind_color(Kind kind) {
  switch (kind) {
    case Kind::error:
      return "#ff0000";
    case Kind::warning:
      return "#ffdd00";
    case Kind::object_type_warning:
      return "#ff9900";
  }
  return "#ff0000";
}

// First splits the text into words of code points, then fills lines greedily. Long words are cut
// so that no line exceeds `width` code points.
std::vector<std::string> wrap_text(const std::string& text, std::size_t width) {
  // Words as code point lists, long words already cut to the width.
  std::vector<std::vector<std::string>> words;
  std::vector<std::string> word;
  for (std::string& point : code_points(text)) {
    // A blank ends the current word. Runs of blanks add no empty words, because only non-empty
    // words are pushed.
    if (is_blank(point)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    word.push_back(std::move(point));
  }
  if (!word.empty()) words.push_back(std::move(word));

  std::vector<std::string> lines;
  std::string line;
  std::size_t line_length = 0;
  auto flush = [&] {
    if (line_length > 0) lines.push_back(line);
    line.clear();
    line_length = 0;
  };
  for (const std::vector<std::string>& w : words) {
    std::size_t start = 0;
    while (start < w.size()) {
      // Room for the word after its separating space: the full width on an empty line, otherwise
      // width minus length minus one. With width 10 and a line of 4, the room is 5. It is 0 once
      // only a space would fit.
      const std::size_t room = line_length == 0 ? width : (line_length + 1 < width ? width - line_length - 1 : 0);
      const std::size_t remaining = w.size() - start;
      // The rest of the word fits, so it goes on this line, with a space first unless it starts
      // the line.
      if (remaining <= room) {
        if (line_length > 0) {
          line += ' ';
          ++line_length;
        }
        for (std::size_t i = start; i < w.size(); ++i) line += w[i];
        line_length += remaining;
        start = w.size();
      } else if (line_length > 0) {
        // A word that fits a line of its own starts one; a longer one fills
        // what is left of this line first.
        if (remaining <= width || room == 0) {
          flush();
          continue;
        }
        // With width 10, the line "abcd" and a 15-letter word, this makes "abcd " plus 5 letters
        // (length 10) and flushes it. The remaining 10 letters then fit a fresh line.
        line += ' ';
        for (std::size_t i = start; i < start + room; ++i) line += w[i];
        line_length += room + 1;
        start += room;
        flush();
      } else {
        // A word longer than the width on an empty line: exactly `width` code points are cut off
        // and that line is closed.
        for (std::size_t i = start; i < start + width; ++i) line += w[i];
        line_length = width;
        start += width;
        flush();
      }
    }
  }
  // Emits the last line. flush skips empty lines, so text with no words returns no lines at all.
  flush();
  return lines;
}

// Both sizes are entered in millimetres; effect converts them to pixels.
Troubleshoot::Troubleshoot() {
  arg_parser.add_decimal("pointer-size", 5)
      .label("Pointer size")
      .unit("mm")
      .range(0.1, 100)
      .precision(1)
      .description("Height of the triangle that points at each problem.");
  arg_parser.add_decimal("font-size", 2)
      .label("Font size")
      .unit("mm")
      .range(0.1, 100)
      .precision(1)
      .description("Size of the label under each pointer.");
}

void Troubleshoot::effect() {
  pointer_size_ = options.decimal("pointer-size") * PIXELS_PER_MM;
  font_size_ = options.decimal("font-size") * PIXELS_PER_MM;
  // The negated comparisons also reject NaN.
  if (!(pointer_size_ > 0) || !(font_size_ > 0)) {
    throw UsageError(_("The pointer size and the font size must be positive."));
  }
  // An earlier Troubleshoot layer is removed so that running again replaces the pointers instead
  // of stacking them.
  if (host::Element old = document->get_element_by_id(VALIDATION_LAYER_ID)) old.remove();

  ValidationMessages found;
  if (get_elements(true)) {
    for (const ElementPtr& element : elements) {
      ValidationMessages problems;
      // Errors come first, then warnings. If either call throws, the partial list is dropped and
      // one UncheckableElement, labelled with the display name and the failure text, takes its
      // place.
      try {
        problems = element->validation_errors();
        for (auto& warning : element->validation_warnings()) problems.push_back(std::move(warning));
      } catch (const std::exception& failure) {
        problems.clear();
        problems.push_back(std::make_unique<UncheckableElement>(first_point(*element),
                                                                 element->display_name() + ": " + failure.what()));
      }
      for (auto& problem : problems) found.push_back(std::move(problem));
    }
  }

  // A design without problems is left as it was: no layer, no symbol.
  if (found.empty()) {
    std::cerr << _("All selected shapes are valid! ") << "\n\n"
              << _("If you are still having trouble with a shape not being embroidered, check if it is in a layer "
                   "with an ignore command.")
              << "\n";
    return;
  }
  create_layer();
  // Each problem goes into the group for its kind. Problems of kinds missing from KIND_ORDER would
  // fall back to the first group.
  for (const auto& problem : found) insert_pointer(group_of(problem->kind()), *problem);
  add_descriptions();
  // A kind group has types exactly when insert_pointer created a type subgroup in it, so this
  // removes only the groups that got no pointer.
  for (KindGroup& kind_group : kinds_) {
    if (kind_group.types.empty()) kind_group.group.remove();
  }
}

void Troubleshoot::create_layer() {
  // The correction transform is taken from the layer once it is in the tree. insert_pointer puts
  // it on every pointer and label.
  layer_ = svg().add_child(SVG_GROUP_TAG);
  layer_.set("id", VALIDATION_LAYER_ID);
  layer_.set(INKSCAPE_LABEL, _("Troubleshoot"));
  layer_.set(INKSCAPE_GROUPMODE, "layer");
  add_layer_commands(layer_, {"ignore_layer"});
  correction_transform_ = get_correction_transform(layer_, true);

  // Clearing first keeps exactly one KindGroup per KIND_ORDER entry; their order sets the panel's
  // order.
  kinds_.clear();
  for (Kind kind : KIND_ORDER) {
    host::Element group = layer_.add_child(SVG_GROUP_TAG);
    group.set("id", kind_group_id(kind));
    group.set(INKSCAPE_LABEL, kind_group_label(kind));
    kinds_.push_back({kind, group, {}});
  }
}

// A linear search over the three groups. Falls back to the errors group for a kind that is not
// listed.
Troubleshoot::KindGroup& Troubleshoot::group_of(Kind kind) {
  for (KindGroup& kind_group : kinds_) {
    if (kind_group.kind == kind) return kind_group;
  }
  return kinds_.front();
}

// Looks for a type subgroup whose label equals the problem's name. Only the first problem of a
// name creates one and records its description and steps, so later problems with the same name add
// pointers but no panel text.
void Troubleshoot::insert_pointer(KindGroup& kind_group, const ValidationMessage& problem) {
  const std::string name = problem.name();
  host::Element type_group;
  for (host::Element child : kind_group.group.children()) {
    if (child.is(host::Tag::Group) && child.label() == name) {
      type_group = child;
      break;
    }
  }
  if (!type_group) {
    type_group = kind_group.group.add_child(SVG_GROUP_TAG);
    type_group.set("id", document->unique_id("group"));
    type_group.set(INKSCAPE_LABEL, name);
    kind_group.types.push_back({name, problem.description(), problem.steps_to_solve()});
  }

  const std::string color = troubleshoot_kind_color(kind_group.kind);
  const double x = problem.position.x;
  const double y = problem.position.y;
  const double s = pointer_size_;
  const double f = font_size_;

  // The new path is moved to the front of the type group, so all pointers come before the labels
  // and the labels draw on top.
  host::Element pointer = type_group.insert(0, type_group.add_child(SVG_PATH_TAG));
  pointer.set("id", document->unique_id("velunda__invalid_pointer__"));
  pointer.set(INKSCAPE_LABEL, _("Invalid Pointer"));
  if (!correction_transform_.empty()) pointer.set("transform", correction_transform_);
  pointer.set("style", "stroke:#000000;stroke-width:0.1;fill:" + color);
  // A triangle with its tip at the problem: from (x,y) down to (x+s/5, y+s), left by 2s/5, then
  // back to the tip. With s = 10 the corners are (x,y), (x+2,y+10) and (x-2,y+10).
  pointer.set("d", "m " + number(x) + "," + number(y) + " " + number(s / 5) + "," + number(s) + " h " +
                       number(-s / 2.5) + " l " + number(s / 5) + "," + number(-s));

  host::Element text = type_group.add_child(SVG_TEXT_TAG);
  text.set("id", document->unique_id("text"));
  text.set(INKSCAPE_LABEL, _("Description"));
  if (!correction_transform_.empty()) text.set("transform", correction_transform_);
  text.set("x", number(x));
  // The label's baseline sits one font size below the triangle's base, centred on x by
  // text-anchor:middle.
  text.set("y", number(y + s + f));
  text.set("style", "fill:" + color + ";stroke:#000000;stroke-width:0.1;font-size:" + number(f) +
                        "px;text-align:center;text-anchor:middle");
  host::Element span = text.add_child(SVG_TSPAN_TAG);
  // The problem's own label, when it has one, follows the type name in parentheses.
  span.set_text(problem.label.empty() ? name : name + " (" + problem.label + ")");
}

void Troubleshoot::add_descriptions() {
  // The panel starts 5 units right of the viewBox width, or right of 800 when there is no readable
  // viewBox.
  const double x0 = viewbox_width(svg()) + 5;

  host::Element panel = layer_.add_child(SVG_GROUP_TAG);
  panel.set("id", document->unique_id("group"));
  panel.set(INKSCAPE_LABEL, _("Problem descriptions"));

  host::Element background = panel.add_child(SVG_PATH_TAG);
  background.set("id", document->unique_id("path"));
  // A fixed 165 by 605 rectangle behind the panel. Its size does not follow the length of the
  // text.
  background.set("d", "M " + number(x0 - 5) + " -5, " + number(x0 + 160) + " -5, " + number(x0 + 160) + " 600, " +
                          number(x0 - 5) + " 600 Z");
  background.set("style", "fill: #51a888; stroke: red;");

  host::Element text = panel.add_child(SVG_TEXT_TAG);
  text.set("id", document->unique_id("text"));
  text.set("x", number(x0));
  text.set("y", "5");
  text.set("style", "fill:#000000;font-size:5px;line-height:1;");

  // Each line is a span of its own; the editor lays "line" spans out one
  // below the other, and the explicit positions keep other viewers right.
  double y = 5;
  // Even empty content adds a span, which is how the blank spacer lines are made. Every call moves
  // y down by `size`.
  auto add_line = [&](const std::string& content, const std::string& style, double size) {
    host::Element span = text.add_child(SVG_TSPAN_TAG);
    span.set(SODIPODI_ROLE, "line");
    span.set("x", number(x0));
    span.set("y", number(y));
    if (!style.empty()) span.set("style", style);
    if (!content.empty()) span.set_text(content);
    y += size;
  };
  auto add_text = [&](const std::string& content, const std::string& style, double size) {
    // Panel text is wrapped at 60 code points. Text with no words still takes one line, so the
    // spacing stays the same.
    const std::vector<std::string> lines = wrap_text(content, 60);
    if (lines.empty()) add_line("", style, size);
    for (const std::string& line : lines) add_line(line, style, size);
  };

  add_text(_("Troubleshoot"), "font-weight:bold;font-size:8px;", 8);
  add_line("", "", 5);
  // Kinds appear in KIND_ORDER; types appear in the order their first problem was met.
  for (const KindGroup& kind_group : kinds_) {
    if (kind_group.types.empty()) continue;
    const std::string color = troubleshoot_kind_color(kind_group.kind);
    add_text(kind_heading(kind_group.kind),
             "font-weight:bold;fill:" + color + ";text-decoration:underline;font-size:7px;", 7);
    add_line("", "", 5);
    add_text(kind_explanation(kind_group.kind), "fill:" + color + ";", 5);
    add_line("", "", 5);
    for (const ProblemType& type : kind_group.types) {
      add_text(type.name, "font-weight:bold;fill:" + color + ";", 5);
      add_text(type.description, "font-size:3px;", 3);
      add_line("", "", 5);
      if (!type.steps_to_solve.empty()) {
        add_text(_("Possible solutions"), "font-weight:bold;text-decoration:underline;font-size:4px;", 4);
        for (const std::string& step : type.steps_to_solve) add_text(step, "font-size:4px;", 4);
        add_line("", "", 5);
      }
    }
  }
  add_text(_("It is possible, that one object contains more than one error, yet there will be only one pointer per "
             "object.  Run this function again, when further errors occur.  Remove pointers by deleting the layer "
             "named \"Troubleshoot\" through the objects panel (Object -> Objects...)."),
           "font-style:italic;font-size:4px;", 4);
}

}  // namespace velunda
