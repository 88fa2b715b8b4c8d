// Fill method: meander fill with the tile named by meander_pattern.
#include "elements/fill_method.hpp"
#include "elements/fill_stitch.hpp"
#include "exceptions.hpp"
#include "stitches/meander_fill.hpp"
#include "tiles.hpp"
#include "utils/prng.hpp"

namespace velunda {

std::vector<StitchGroup> do_meander_fill(const FillStitch& element, const FillPiece& piece) {
  // An unknown id (a tile removed since, or a typing error) sews with the
  // default tile; the element's warnings name the id.
  const Tile* tile = find_tile(element.meander_pattern());
  if (tile == nullptr) tile = default_tile();
  if (tile == nullptr) return {};
  MeanderGraph graph = tile->to_graph(piece.piece, element.meander_scale(), element.meander_angle());
  if (graph.node_count() == 0) {
    element.fatal(_("Could not build graph for meander stitching. Try to enlarge your shape or scale your meander "
                    "pattern down."));
  }
  ensure_connected(graph);
  auto [start, end] = meander_end_nodes(graph, piece.piece, piece.start, piece.end);
  UniformFloats rng = iter_uniform_floats(element.random_seed(), "meander-fill", piece.index);
  std::vector<Point> path = generate_meander_path(std::move(graph), start, end, rng);

  MeanderStitchParams params;
  params.smoothness = element.smoothness();
  params.zigzag_spacing = element.zigzag_spacing();
  params.zigzag_width = element.zigzag_width();
  params.running_stitch_length = element.running_stitch_length();
  params.running_stitch_tolerance = element.running_stitch_tolerance();
  params.clip = element.clip();
  params.bean_stitch_repeats = element.bean_stitch_repeats();
  params.repeats = element.repeats();

  StitchGroup group;
  group.stitches = meander_post_process(path, piece.unexpanded, params);
  return top_stitch_group(element, std::move(group), {"meander_fill", "meander_fill_top"});
}

}  // namespace velunda
