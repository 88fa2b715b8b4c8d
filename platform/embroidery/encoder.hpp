// The encoder: turns a pattern of high-level commands into records a format
// can hold. Output coordinates are whole file units (still y-down, absolute);
// every move fits the format's per-record limits, thread changes use the
// format's vocabulary, and `threads` holds exactly one thread per colour
// block in sewing order. Writers only serialise its result.
#pragma once

#include "embroidery/pattern.hpp"
#include "embroidery/settings.hpp"

namespace velunda::embroidery {

enum class TrimStyle {
    COMMAND,   // the format has a trim record: TRIM is kept
    JUMP_RUN,  // machines trim on a run of jumps (DST, TAP)
    NONE,      // no trim at all: TRIM only forces the next move to be a jump
};

enum class ThreadChange {
    COLOR_CHANGE,  // one COLOR_CHANGE record between blocks
    NEEDLE_SET,    // a NEEDLE_SET at the start of every block, the first one too
};

struct EncoderProfile {
    double max_stitch = 121;  // per axis; infinity for no limit
    double max_jump = 121;
    TrimStyle trim = TrimStyle::COMMAND;
    ThreadChange thread_change = ThreadChange::COLOR_CHANGE;
    bool has_stop = false;       // false: STOP becomes a change to the same thread
    int max_color_blocks = 0;    // 0: no limit
    // The format's only move record is one that some readers take for a
    // stitch (VP3): the thread is cut before every travel away from sewn
    // stitches, so that a move never drags thread, whoever reads it.
    bool trim_before_travel = false;
};

// Throws TooManyColorChangesError when the result has more colour blocks
// than the profile allows.
Pattern encode(const Pattern& pattern, const WriteSettings& settings, const EncoderProfile& profile);

// Only translate, scale and round (the `encode` = false path).
Pattern transform_only(const Pattern& pattern, const WriteSettings& settings);

}  // namespace velunda::embroidery
