// Encoder state machine. Thread changes and stops are held back until the
// next needle penetration so that none is written before the first stitch
// or after the last; trims are dropped when nothing was sewn since the last.
#include "embroidery/encoder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velunda::embroidery {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// 100 m in 0.1 mm: far beyond any hoop, small enough that splitting a move
// into records stays cheap.
constexpr double MAX_COORDINATE = 1e6;

std::int64_t file_units(double v, double translate, double scale) {
    const double t = (v + translate) * scale;
    if (!std::isfinite(t) || std::abs(t) > MAX_COORDINATE)
        throw FormatError("coordinate out of range: " + std::to_string(t));
    return std::llround(t);
}

class Encoder {
public:
    Encoder(const Pattern& in, const WriteSettings& s, const EncoderProfile& p) : in_(in), s_(s), p_(p) {
        max_stitch_ = limit(p.max_stitch, s.max_stitch);
        max_jump_ = limit(p.max_jump, s.max_jump);
        out_.metadata = in.metadata;
        out_.stitches.reserve(in.stitches.size() + in.stitches.size() / 8 + 16);
    }

    Pattern run() {
        for (const Stitch& rec : in_.stitches) {
            if (rec.command == Command::END) break;
            auto [x, y] = place(rec);
            switch (rec.command) {
            case Command::STITCH: stitch(x, y); break;
            case Command::JUMP: jump(x, y); break;
            case Command::TRIM: trim(); break;
            case Command::STOP:
                if (block_sewn_ && pending_ == Pending::NONE) pending_ = Pending::STOP;
                break;
            case Command::NEEDLE_SET:
                // an explicit needle starts a new block only once something was sewn
                if (rec.needle > 0) next_needle_ = rec.needle;
                if (block_sewn_ && pending_ != Pending::CHANGE) color_change();
                break;
            case Command::COLOR_CHANGE:
            case Command::COLOR_BREAK: color_change(); break;
            default: break;  // sequin and speed codes are not carried
            }
        }
        if (pending_trim_) zero_net_jumps();
        emit(Command::END, px_, py_);
        if (p_.thread_change == ThreadChange::NEEDLE_SET) assign_needles(out_, std::max(1, s_.needles));
        if (p_.max_color_blocks > 0 && static_cast<int>(out_.threads.size()) > p_.max_color_blocks)
            throw TooManyColorChangesError(static_cast<int>(out_.threads.size()) - 1, p_.max_color_blocks - 1);
        return std::move(out_);
    }

private:
    enum class Pending { NONE, CHANGE, STOP };

    static double limit(double format_max, const std::optional<double>& wanted) {
        double v = format_max;
        if (wanted) v = std::min(v, *wanted);
        return std::max(std::floor(v), 1.0);  // whole units, so rounded steps stay within it
    }

    std::pair<std::int64_t, std::int64_t> place(const Stitch& rec) const {
        return {file_units(rec.x, s_.translate_x, s_.scale_x), file_units(rec.y, s_.translate_y, s_.scale_y)};
    }

    void emit(Command c, std::int64_t x, std::int64_t y, int needle = 0) {
        out_.stitches.push_back({static_cast<double>(x), static_cast<double>(y), c, needle});
        px_ = x;
        py_ = y;
    }

    Thread thread_at(std::size_t i) const { return i < in_.threads.size() ? in_.threads[i] : default_thread(i); }

    // The needle the design names for the block, or 0 when it is left to
    // assign_needles().
    int needle_for() {
        const int n = next_needle_;
        next_needle_ = 0;
        return n;
    }

    void begin_design() {
        if (started_) return;
        started_ = true;
        out_.threads.push_back(thread_at(thread_index_));
        if (p_.thread_change == ThreadChange::NEEDLE_SET) emit(Command::NEEDLE_SET, px_, py_, needle_for());
    }

    // Moves to (x, y) in equal steps of at most `max` per axis; all steps but
    // the last are `between`, the last is `last`. At least `min_steps` records.
    void split_move(std::int64_t x, std::int64_t y, double max, Command between, Command last, int min_steps = 1) {
        const std::int64_t x0 = px_, y0 = py_;
        const double dx = static_cast<double>(x - x0), dy = static_cast<double>(y - y0);
        const double longest = std::max(std::abs(dx), std::abs(dy));
        std::int64_t n = 1;
        if (longest > max) n = static_cast<std::int64_t>(std::ceil(longest / max));
        if (n < min_steps) n = min_steps;
        if (longest == 0 && min_steps > 1) {
            zero_net_jumps();
            if (last != Command::JUMP) emit(last, x, y);
            return;
        }
        for (std::int64_t i = 1; i <= n; ++i) {
            std::int64_t ix = x0 + std::llround(dx * static_cast<double>(i) / static_cast<double>(n));
            std::int64_t iy = y0 + std::llround(dy * static_cast<double>(i) / static_cast<double>(n));
            emit(i == n ? last : between, ix, iy);
        }
    }

    // A run of jumps that returns to the current position, long enough for
    // Tajima-style machines to cut the thread.
    void zero_net_jumps() {
        pending_trim_ = false;
        const int n = std::max(2, s_.jumps_per_trim);
        const std::int64_t x0 = px_, y0 = py_;
        int done = 0;
        if (n % 2 == 1) {
            emit(Command::JUMP, x0 + 2, y0 + 2);
            emit(Command::JUMP, x0 - 2, y0 - 2);
            emit(Command::JUMP, x0, y0);
            done = 3;
        }
        for (; done < n; done += 2) {
            emit(Command::JUMP, x0 + 2, y0 + 2);
            emit(Command::JUMP, x0, y0);
        }
    }

    void travel_to(std::int64_t x, std::int64_t y) {
        int min_steps = 1;
        if (pending_trim_ && p_.trim == TrimStyle::JUMP_RUN) min_steps = std::max(1, s_.jumps_per_trim);
        if (x == px_ && y == py_ && min_steps == 1) return;
        if (p_.trim_before_travel && p_.trim == TrimStyle::COMMAND && !out_.stitches.empty() &&
            out_.stitches.back().command == Command::STITCH) {
            trim_now();
            sewn_since_trim_ = false;
        }
        split_move(x, y, max_jump_, Command::JUMP, Command::JUMP, min_steps);
        pending_trim_ = false;
    }

    void trim_now() {
        switch (p_.trim) {
        case TrimStyle::COMMAND:
            if (out_.stitches.empty() || out_.stitches.back().command != Command::TRIM) emit(Command::TRIM, px_, py_);
            break;
        case TrimStyle::JUMP_RUN: zero_net_jumps(); break;
        case TrimStyle::NONE: break;
        }
    }

    void flush_thread_change() {
        if (pending_ == Pending::NONE) return;
        if (pending_ == Pending::CHANGE) {
            if (pending_trim_ || s_.explicit_trim) trim_now();
            pending_trim_ = false;
            ++thread_index_;
            out_.threads.push_back(thread_at(thread_index_));
            if (p_.thread_change == ThreadChange::NEEDLE_SET)
                emit(Command::NEEDLE_SET, px_, py_, needle_for());
            else
                emit(Command::COLOR_CHANGE, px_, py_);
        } else if (p_.has_stop) {
            if (pending_trim_) trim_now();
            emit(Command::STOP, px_, py_);
        } else {
            // a stop keeps its thread: no automatic trim
            if (pending_trim_) trim_now();
            pending_trim_ = false;
            out_.threads.push_back(out_.threads.back());
            emit(Command::COLOR_CHANGE, px_, py_);
        }
        // after a stop the thread is still in the needle: sewing continues
        if (pending_ == Pending::CHANGE) need_travel_ = true;
        pending_ = Pending::NONE;
        block_sewn_ = false;
    }

    void stitch(std::int64_t x, std::int64_t y) {
        begin_design();
        flush_thread_change();
        if (jump_target_) {
            auto [jx, jy] = *jump_target_;
            jump_target_.reset();
            travel_to(jx, jy);
            need_travel_ = false;
        }
        if (need_travel_) {
            travel_to(x, y);
            need_travel_ = false;
        }
        const double longest = std::max(std::abs(static_cast<double>(x - px_)), std::abs(static_cast<double>(y - py_)));
        if (longest > max_stitch_ && s_.long_stitch == LongStitch::SUBDIVIDE)
            split_move(x, y, max_stitch_, Command::STITCH, Command::STITCH);
        else
            split_move(x, y, max_stitch_, Command::JUMP, Command::STITCH);
        block_sewn_ = true;
        sewn_since_trim_ = true;
    }

    void jump(std::int64_t x, std::int64_t y) {
        if (!s_.full_jump) {
            jump_target_ = {x, y};
            return;
        }
        begin_design();
        flush_thread_change();
        travel_to(x, y);
        need_travel_ = false;
    }

    void trim() {
        if (!sewn_since_trim_) return;
        sewn_since_trim_ = false;
        need_travel_ = true;
        if (p_.trim == TrimStyle::COMMAND && pending_ == Pending::NONE) {
            trim_now();
        } else {
            pending_trim_ = p_.trim != TrimStyle::NONE;
        }
    }

    void color_change() {
        if (pending_ == Pending::CHANGE) {
            ++thread_index_;  // the block in between is empty: skip its thread
            return;
        }
        if (!started_ || (!block_sewn_ && pending_ == Pending::NONE)) {
            if (started_) {
                // nothing sewn in the current block: replace its thread
                ++thread_index_;
                out_.threads.back() = thread_at(thread_index_);
            } else {
                ++thread_index_;
            }
            return;
        }
        pending_ = Pending::CHANGE;
        sewn_since_trim_ = true;
    }

    // Needles by thread: a thread keeps the needle it was given, a new
    // thread takes a free needle, and when every needle holds a thread the
    // one whose thread is needed again latest (or never) is re-threaded.
    // The machine has to stop for the operator to re-thread, so a STOP goes
    // before that block's needle selection. Needles named by the design are
    // kept and count as threaded with their block's thread.
    static void assign_needles(Pattern& p, int needles) {
        const std::size_t blocks = p.threads.size();
        std::vector<std::size_t> next_use(blocks, blocks);  // blocks = never again
        for (std::size_t i = 0; i < blocks; ++i)
            for (std::size_t j = i + 1; j < blocks; ++j)
                if (p.threads[j] == p.threads[i]) {
                    next_use[i] = j;
                    break;
                }
        std::vector<std::optional<std::size_t>> loaded(static_cast<std::size_t>(needles));  // block last sewn
        auto load = [&](int needle, std::size_t block) {
            if (needle >= 1 && needle <= needles) loaded[static_cast<std::size_t>(needle - 1)] = block;
        };
        std::vector<Stitch> out;
        out.reserve(p.stitches.size() + 8);
        std::size_t block = 0;
        for (Stitch s : p.stitches) {
            if (s.command != Command::NEEDLE_SET || block >= blocks) {
                out.push_back(s);
                continue;
            }
            const Thread& thread = p.threads[block];
            if (s.needle > 0) {
                load(s.needle, block);
            } else {
                int chosen = 0;
                for (int n = 1; n <= needles && !chosen; ++n)
                    if (const auto& held = loaded[static_cast<std::size_t>(n - 1)]; held && p.threads[*held] == thread)
                        chosen = n;
                for (int n = 1; n <= needles && !chosen; ++n)
                    if (!loaded[static_cast<std::size_t>(n - 1)]) chosen = n;
                if (!chosen) {
                    std::size_t latest = 0;
                    for (int n = 1; n <= needles; ++n) {
                        const std::size_t use = next_use[*loaded[static_cast<std::size_t>(n - 1)]];
                        if (!chosen || use > latest) {
                            chosen = n;
                            latest = use;
                        }
                    }
                    if (block > 0) out.push_back({s.x, s.y, Command::STOP, 0});
                }
                s.needle = chosen;
                load(chosen, block);
            }
            out.push_back(s);
            ++block;
        }
        p.stitches = std::move(out);
    }

    const Pattern& in_;
    const WriteSettings& s_;
    const EncoderProfile& p_;
    Pattern out_;
    double max_stitch_ = INF, max_jump_ = INF;
    std::int64_t px_ = 0, py_ = 0;
    std::size_t thread_index_ = 0;
    bool started_ = false;
    bool block_sewn_ = false;
    bool sewn_since_trim_ = false;
    bool need_travel_ = true;
    bool pending_trim_ = false;
    int next_needle_ = 0;
    Pending pending_ = Pending::NONE;
    std::optional<std::pair<std::int64_t, std::int64_t>> jump_target_;
};

}  // namespace

Pattern encode(const Pattern& pattern, const WriteSettings& settings, const EncoderProfile& profile) {
    return Encoder(pattern, settings, profile).run();
}

Pattern transform_only(const Pattern& pattern, const WriteSettings& s) {
    Pattern out;
    out.metadata = pattern.metadata;
    out.threads = pattern.threads;
    out.stitches.reserve(pattern.stitches.size() + 1);
    for (const Stitch& rec : pattern.stitches) {
        Stitch t = rec;
        t.x = static_cast<double>(file_units(rec.x, s.translate_x, s.scale_x));
        t.y = static_cast<double>(file_units(rec.y, s.translate_y, s.scale_y));
        out.stitches.push_back(t);
    }
    if (out.stitches.empty() || out.stitches.back().command != Command::END)
        out.add_command(Command::END);
    if (out.count(Command::STITCH) > 0) {
        const std::size_t blocks = static_cast<std::size_t>(out.count_color_changes()) + 1;
        while (out.threads.size() < blocks) out.threads.push_back(default_thread(out.threads.size()));
    }
    return out;
}

}  // namespace velunda::embroidery
