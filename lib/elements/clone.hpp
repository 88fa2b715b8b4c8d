// Clone: an svg:use that points at another object, embroidered as if it were
// an unlinked copy of that object. The copy is made in the document for the
// time of one stitching (or one query), with the clone's position, transform
// and style applied and the fill angles turned with it, and removed again
// afterwards, also when stitching fails.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "elements/element.hpp"
#include "i18n.hpp"

namespace velunda {

VELUNDA_VALIDATION_MESSAGE(CloneWarning, ValidationWarning, "Clone Object",
                           "There are one or more clone objects in this document.  Velunda can work with clones, but "
                           "you are limited to set a very few parameters. ",
                           "If you want to convert the clone into a real element, follow these steps:",
                           "* Select the clone", "* Run: Extensions > Velunda > Edit > Unlink Clone")

VELUNDA_VALIDATION_MESSAGE(RecursiveCloneError, ValidationError, "Recursive clone",
                           "This clone refers to itself or to a group that contains it, so it would never end.",
                           "* Point the clone at another object, or move it out of the group it clones.")

class Clone : public EmbroideryElement {
 public:
  explicit Clone(host::Element node);

  std::string type_name() const override { return "Clone"; }
  std::string element_name() const override { return _("Clone"); }

  std::vector<Param> get_params() const override;
  static std::vector<Param> clone_params();

  // ------------------------------------------------------------ parameters
  bool clone_enabled() const;                  // velunda:clone, true when missing
  std::optional<double> clone_fill_angle() const;  // velunda:angle in degrees
  bool flip_angle() const;

  // ------------------------------------------------------------ the copy
  // The elements of a resolved copy. The copy and the command copies stay in
  // the document while this object lives and are deleted with it.
  class ClonedElements {
   public:
    ClonedElements() = default;
    explicit ClonedElements(std::vector<host::Element> nodes);
    ClonedElements(ClonedElements&& other) noexcept;
    ClonedElements& operator=(ClonedElements&& other) noexcept;
    ClonedElements(const ClonedElements&) = delete;
    ClonedElements& operator=(const ClonedElements&) = delete;
    ~ClonedElements();

    ElementList elements;

   private:
    void release();
    std::vector<host::Element> nodes_;
  };
  ClonedElements clone_elements() const;

  // The copy of the source placed beside the clone, followed by the copies
  // of the commands attached to the source. With `recursive` the clones
  // inside the copy are resolved too. The caller owns the new nodes.
  std::vector<host::Element> resolve_clone(bool recursive = true) const;
  // Turns the fill angles of the embroiderable nodes of `copy` by the linear
  // part of `transform` (or sets the clone's own angle).
  void apply_angles(host::Element copy, const host::Transform& transform) const;

  // ------------------------------------------------------------ geometry
  // The centre of the clone's bounding box in document coordinates.
  Point center() const;
  // The outline of the clone's bounding box as a closed line (a use has no
  // path of its own); used to find the nearest point for the previous
  // element.
  const geos::Geometry& shape() const override;
  std::optional<Point> first_stitch() const override;

  // ------------------------------------------------------------ stitching
  std::vector<StitchGroup> to_stitch_groups(const StitchGroup* last_stitch_group,
                                            const EmbroideryElement* next_element) override;
  bool uses_previous_stitch() const override;
  bool uses_next_element() const override;
  void add_cache_key_data(CacheKeyGenerator& key, const std::optional<Point>& previous_stitch,
                          const EmbroideryElement* next_element) const override;

  ValidationMessages validation_errors() const override;
  ValidationMessages validation_warnings() const override;

  // Clones inside clones resolve at most this deep, and one clone makes at
  // most this many copies (clones of groups of clones multiply).
  static constexpr int MAX_CLONE_DEPTH = 32;
  static constexpr std::size_t MAX_CLONE_COPIES = 1000;

 private:
  struct Summary {
    std::optional<Point> first_stitch;
    bool uses_previous_stitch = false;
    bool uses_next_element = false;
  };
  const Summary& summary() const;
  // True when the source is the clone or one of its ancestors.
  bool refers_to_itself() const;
  // Problems are reported in the name of `reporter`, the clone the user sees.
  struct Resolution {
    std::vector<host::Element> active_sources;  // the sources being copied, outermost first
    std::size_t copies = 0;
  };
  std::vector<host::Element> resolve(bool recursive, Resolution& state, const Clone& reporter) const;

  mutable std::optional<Summary> summary_;
  mutable std::optional<geos::Geometry> shape_;
};

}  // namespace velunda
