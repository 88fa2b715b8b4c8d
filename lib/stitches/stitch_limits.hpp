// Safety limits shared by the line stitchers, so that absurd input (a stitch
// length of a billionth of the path, coordinates near the limits of a double)
// still gives a bounded result in bounded time.
#pragma once

#include <cstddef>

namespace velunda {

// No single call of a running stitch or segment splitter produces more
// stitches than this (plus one per path node). When the requested length
// would need more, the stitches are made longer so that they fit. Real
// designs stay far below it: a million 2.5 mm stitches are 2.5 km of thread.
inline constexpr std::size_t MAX_STITCHES_PER_CALL = 1'000'000;

// The budget of one embroidery object and of a whole design. Each object's
// stitch count is estimated from its lengths, spacings and repeats before
// any stitch is made; beyond the budget the object stops with a message
// that names it and the parameters to change. The largest hoops take a few
// hundred thousand stitches; these limits keep a run within about a
// gigabyte of memory whatever the parameters say.
inline constexpr std::size_t MAX_STITCHES_PER_ELEMENT = MAX_STITCHES_PER_CALL;
inline constexpr std::size_t MAX_STITCHES_PER_PLAN = 3'000'000;

}  // namespace velunda
