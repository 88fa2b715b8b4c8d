/*
 * Supplies the behaviour of the placeholder elements, which never stitch: they all share one empty
 * geometry and report a single validation message instead. The image and text warnings sit at the
 * centre of the node's bounding box, and the marker warning at the first point of its first path.
 * The empty-path warning sits at the origin and carries the node's label or id. UnavailableElement
 * reports an error rather than a warning, naming the kind it was built with.
 */
#include "elements/placeholders.hpp"

#include "host/document.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"

namespace velunda {

namespace {

// The four warning types used below; one<> builds each of them from a position and a label string.
VELUNDA_VALIDATION_MESSAGE(EmptyD, ObjectTypeWarning, "Empty Path",
                           "There is an invalid object in the document without geometry information.",
                           "* Run Extensions > Velunda > Troubleshoot > Cleanup Document...")
VELUNDA_VALIDATION_MESSAGE(ImageTypeWarning, ObjectTypeWarning, "Image", "Velunda can't work with objects like images.",
                           "* Convert your image into a path: Path > Trace Bitmap... (Shift+Alt+B) (further steps "
                           "might be required)",
                           "* Alternatively redraw the image with the pen (P) or bezier (B) tool")
VELUNDA_VALIDATION_MESSAGE(TextTypeWarning, ObjectTypeWarning, "Text", "Velunda cannot work with objects like text.",
                           "* Text: Create your own letters or try the lettering tool:", "- Extensions > Velunda > Lettering")
VELUNDA_VALIDATION_MESSAGE(MarkerWarning, ObjectTypeWarning, "Marker Element",
                           "This element will not be embroidered. It will be applied to objects in the same group. "
                           "Objects in sub-groups will be ignored.",
                           "Turn back to normal embroidery element mode, remove the marker:",
                           "* Open the Fill and Stroke panel (Objects > Fill and Stroke)", "* Go to the Stroke style tab",
                           "* Under \"Markers\" choose the first (empty) option in the first dropdown list.")

class UnavailableType : public ValidationError {
 public:
  UnavailableType(Point position, std::string kind) : ValidationError(position), kind_(std::move(kind)) {}
  std::string name() const override { return _("Not available"); }
  std::string description() const override {
    // The %s receives kind_. For example, "FillStitch" gives "FillStitch stitching is not
    // available in this version of Velunda."
    return format_text(_("%s stitching is not available in this version of Velunda."), {kind_});
  }

 private:
  std::string kind_;
};

// Centre of the node's bounding box, through its parent's node transform.
Point centre_of(host::Element node) {
  // The box is measured through the parent's node transform; a node without a parent uses a
  // default-constructed transform. An empty box yields the default point.
  host::Transform parent = node.parent() ? get_node_transform(node.parent()) : host::Transform();
  host::BoundingBox box = node.bounding_box(parent);
  if (box.empty()) return {};
  host::Vector2d c = box.center();
  return {c.x, c.y};
}

// Wraps a single warning in a message list; the label defaults to empty for warnings that name
// nothing.
template <class Warning>
ValidationMessages one(Point position, std::string label = "") {
  ValidationMessages out;
  out.push_back(std::make_unique<Warning>(position, std::move(label)));
  return out;
}

}  // namespace

const geos::Geometry& PlaceholderElement::shape() const {
  // One empty collection per thread, built on first use and returned by reference, so the
  // reference stays valid after the call.
  static thread_local const geos::Geometry empty = geos::Geometry::empty(geos::GeometryType::GeometryCollection);
  return empty;
}

std::string EmptyDObject::element_name() const { return _("Empty Path"); }
ValidationMessages EmptyDObject::validation_warnings() const {
  // An empty path has no geometry to place the warning on, so it sits at the origin and is named
  // by its label, or by its id when the label is empty.
  std::string label = node.get(INKSCAPE_LABEL, "");
  return one<EmptyD>({0, 0}, label.empty() ? node.get("id", "") : label);
}

std::string ImageObject::element_name() const { return _("Image"); }
ValidationMessages ImageObject::validation_warnings() const { return one<ImageTypeWarning>(centre_of(node)); }

std::string TextObject::element_name() const { return _("Text"); }
ValidationMessages TextObject::validation_warnings() const { return one<TextTypeWarning>(centre_of(node)); }

std::string MarkerObject::element_name() const { return _("Marker Element"); }
ValidationMessages MarkerObject::validation_warnings() const {
  Point position;
  const auto& p = paths();
  // Without a path, or with an empty first path, the position stays a default-constructed point.
  if (!p.empty() && !p.front().empty()) position = p.front().front();
  return one<MarkerWarning>(position);
}

ValidationMessages UnavailableElement::validation_errors() const {
  Point position;
  const auto& p = paths();
  if (!p.empty() && !p.front().empty()) position = p.front().front();
  ValidationMessages out;
  out.push_back(std::make_unique<UnavailableType>(position, kind_));
  return out;
}

}  // namespace velunda
