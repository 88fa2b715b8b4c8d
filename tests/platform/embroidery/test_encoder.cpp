// The encoder: limits, thread changes, stops, trims and transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "embroidery/embroidery.hpp"
#include "embroidery/encoder.hpp"
#include "test_support.hpp"

namespace velunda::embroidery {
namespace {

// Lists the command of each entry in order, for checks on where trims and changes fall.
std::vector<Command> commands(const Pattern& p) {
    std::vector<Command> out;
    for (const auto& s : p.stitches) out.push_back(s.command);
    return out;
}

// Two sewn blocks of two stitches with one colour change between them and an END. The threads are
// red then green.
Pattern two_colours() {
    Pattern p;
    p.add_thread(testing::make_thread(0xFF0000, "a", ""));
    p.add_thread(testing::make_thread(0x00FF00, "b", ""));
    p.add_stitch_absolute(Command::STITCH, 0, 0);
    p.add_stitch_absolute(Command::STITCH, 10, 0);
    p.add_command(Command::COLOR_CHANGE);
    p.add_stitch_absolute(Command::STITCH, 20, 0);
    p.add_stitch_absolute(Command::STITCH, 30, 0);
    p.add_command(Command::END);
    return p;
}

// The largest step per axis that the format allows, in encoded units.
struct LimitCase {
    const char* format;
    double limit;
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

// Every case has a jump of (1000,-400) and a 400-unit stitch, both beyond every limit except
// pec's.
TEST_P(Limits, EveryMoveFitsAndLongMovesAreSplitEvenly) {
    const auto& c = GetParam();
    Pattern p;
    p.add_stitch_absolute(Command::STITCH, 0, 0);
    p.add_stitch_absolute(Command::JUMP, 1000, -400);
    p.add_stitch_absolute(Command::STITCH, 1000, -400);
    p.add_stitch_absolute(Command::STITCH, 1000, 0);  // long stitch
    p.add_command(Command::END);
    const Pattern e = encode_for(p, c.format);
    // px and py track the previous position from the origin. smallest and largest cover nonzero
    // jumps only.
    double px = 0, py = 0, smallest = 1e9, largest = 0;
    for (const auto& s : e.stitches) {
        const double dx = std::abs(s.x - px), dy = std::abs(s.y - py);
        EXPECT_LE(dx, c.limit);
        EXPECT_LE(dy, c.limit);
        // Encoded coordinates must be whole numbers; only x is checked.
        EXPECT_EQ(s.x, std::round(s.x));
        if (s.command == Command::JUMP && std::max(dx, dy) > 0) {
            smallest = std::min(smallest, std::max(dx, dy));
            largest = std::max(largest, std::max(dx, dy));
        }
        px = s.x;
        py = s.y;
    }
    // equal steps, never one tiny remainder
    EXPECT_LE(largest - smallest, largest / 2) << c.format;
    // the long stitch becomes jumps and one final needle penetration there
    const auto pts = testing::needle_points(e);
    // The needle goes down only at the origin, at (1000,-400) and at (1000,0).
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[2].x, 1000);
    EXPECT_EQ(pts[2].y, 0);
}

// The name generator uses the format, so each instance is named after the format it tests.
INSTANTIATE_TEST_SUITE_P(Formats, Limits,
                         ::testing::Values(LimitCase{"dst", 121}, LimitCase{"exp", 127}, LimitCase{"jef", 127},
                                           LimitCase{"xxx", 124}, LimitCase{"u01", 127}, LimitCase{"tbf", 127},
                                           LimitCase{"pec", 2047}),
                         [](const auto& info) { return std::string(info.param.format); });

TEST(Encoder, ColourChangesOnlyBetweenSewnBlocksWithOneThreadPerBlock) {
    Pattern p = two_colours();
    // leading and trailing changes are meaningless and must vanish
    p.stitches.insert(p.stitches.begin(), Stitch{0, 0, Command::COLOR_CHANGE, 0});
    p.stitches.insert(p.stitches.end() - 1, Stitch{30, 0, Command::COLOR_CHANGE, 0});
    p.threads.insert(p.threads.begin(), testing::make_thread(0x0000FF, "unused", ""));
    const Pattern e = encode_for(p, "exp");
    // One change remains, and the threads are cut down to one per sewn block.
    EXPECT_EQ(e.count(Command::COLOR_CHANGE), 1u);
    ASSERT_EQ(e.threads.size(), 2u);
    EXPECT_EQ(e.threads[0].color, 0xFF0000u);
    EXPECT_EQ(e.threads[1].color, 0x00FF00u);
    EXPECT_EQ(e.stitches.back().command, Command::END);
    // explicit trim before the change
    auto cmds = commands(e);
    auto cc = std::find(cmds.begin(), cmds.end(), Command::COLOR_CHANGE);
    // Asserting that the change is not first makes cc - 1 a valid position.
    ASSERT_NE(cc, cmds.begin());
    EXPECT_EQ(*(cc - 1), Command::TRIM);
}

TEST(Encoder, ExplicitTrimOffLeavesOnlyTheDesignsTrims) {
    WriteSettings s;
    s.explicit_trim = false;
    // two_colours has no trims of its own, so with explicit trims off none appear.
    const Pattern e = encode_for(two_colours(), "exp", s);
    EXPECT_EQ(e.count(Command::TRIM), 0u);
}

TEST(Encoder, StopDuplicatesTheThreadWhereTheFormatHasNoStopCode) {
    Pattern p = two_colours();
    // The STOP is placed after (20,0) in the second block. dst has no stop code and writes another
    // colour change that repeats the current thread, giving three threads with the last two equal.
    // u01 keeps the STOP.
    p.stitches.insert(p.stitches.begin() + 4, Stitch{20, 0, Command::STOP, 0});
    const Pattern dst = encode_for(p, "dst");
    EXPECT_EQ(dst.count(Command::COLOR_CHANGE), 2u);
    ASSERT_EQ(dst.threads.size(), 3u);
    EXPECT_EQ(dst.threads[1], dst.threads[2]);
    const Pattern u01 = encode_for(p, "u01");
    EXPECT_EQ(u01.count(Command::STOP), 1u);
}

TEST(Encoder, NeedleFormatsSelectANeedleForEveryBlockIncludingTheFirst) {
    WriteSettings s;
    s.needles = 1;  // round robin over one needle
    // By default u01 gets a NEEDLE_SET for each block, needles 1 and 2, and the very first entry
    // is one of them.
    const Pattern e = encode_for(two_colours(), "u01");
    std::vector<int> needles;
    for (const auto& st : e.stitches)
        if (st.command == Command::NEEDLE_SET) needles.push_back(st.needle);
    EXPECT_EQ(needles, (std::vector<int>{1, 2}));
    EXPECT_EQ(e.stitches.front().command, Command::NEEDLE_SET);
    const Pattern one = encode_for(two_colours(), "u01", s);
    needles.clear();
    for (const auto& st : one.stitches)
        if (st.command == Command::NEEDLE_SET) needles.push_back(st.needle);
    EXPECT_EQ(needles, (std::vector<int>{1, 1}));
}

TEST(Encoder, TrimInDstIsAJumpRunOfTheConfiguredLength) {
    // dst has no trim code. The test expects no TRIM and exactly jpt jumps in the whole encoded
    // pattern.
    for (int jpt : {2, 3, 5}) {
        Pattern p;
        p.add_stitch_absolute(Command::STITCH, 0, 0);
        p.add_stitch_absolute(Command::STITCH, 10, 0);
        p.add_command(Command::TRIM);
        p.add_stitch_absolute(Command::JUMP, 30, 0);  // short move, still trimmed
        p.add_stitch_absolute(Command::STITCH, 30, 0);
        p.add_command(Command::END);
        WriteSettings s;
        s.jumps_per_trim = jpt;
        const Pattern e = encode_for(p, "dst", s);
        EXPECT_EQ(e.count(Command::TRIM), 0u);
        EXPECT_EQ(static_cast<int>(e.count(Command::JUMP)), jpt);
        // and the reader turns the run back into a trim
        const Pattern back = read(write_bytes(p, "dst", s), "dst", ReadSettings{jpt});
        EXPECT_EQ(back.count(Command::TRIM), 1u) << jpt;
    }
}

TEST(Encoder, UntrimmedJumpsStayBelowTheTrimThresholdWhenShort) {
    Pattern p;
    p.add_stitch_absolute(Command::STITCH, 0, 0);
    p.add_stitch_absolute(Command::JUMP, 100, 0);
    p.add_stitch_absolute(Command::STITCH, 100, 0);
    p.add_command(Command::END);
    // One 100-unit jump fits within dst's step of 121, and reading it back finds no trim.
    const Pattern back = read(write_bytes(p, "dst"), "dst");
    EXPECT_EQ(back.count(Command::TRIM), 0u);
}

TEST(Encoder, Vp3CutsTheThreadBeforeEveryMoveAwayFromSewing) {
    // VP3 has no jump code: a move is an 80 01 record, which some readers
    // take for a stitch. Short and long moves away from sewn stitches get a
    // trim first; long stitches split into move + stitch and moves before
    // anything was sewn do not.
    Pattern p;
    p.add_stitch_absolute(Command::JUMP, 10, 10);
    p.add_stitch_absolute(Command::STITCH, 10, 10);
    p.add_stitch_absolute(Command::STITCH, 20, 10);
    p.add_stitch_absolute(Command::JUMP, 110, 10);  // 9 mm
    p.add_stitch_absolute(Command::STITCH, 110, 10);
    p.add_stitch_absolute(Command::STITCH, 120, 10);
    p.add_stitch_absolute(Command::JUMP, 3820, 10);  // 370 mm
    p.add_stitch_absolute(Command::STITCH, 3820, 10);
    p.add_stitch_absolute(Command::STITCH, 3820, 200);  // a 19 mm stitch
    p.add_command(Command::END);
    WriteSettings s;
    s.full_jump = true;
    // full_jump keeps each move as written, so the trims placed before the moves can be checked.
    const Pattern encoded = encode_for(p, "vp3", s);
    std::vector<Command> before_moves;
    for (std::size_t i = 1; i < encoded.stitches.size(); ++i)
        if (encoded.stitches[i].command == Command::JUMP) before_moves.push_back(encoded.stitches[i - 1].command);
    // Moves follow, in order, a trim for the 9 mm move, a trim for the 370 mm move, and a stitch
    // for the move the 19 mm stitch is split into. The move before any sewing gets no trim.
    const std::vector<Command> expected = {Command::TRIM, Command::TRIM, Command::STITCH};
    EXPECT_EQ(before_moves, expected);

    // In the file, every move that follows sewing follows an 80 03.
    const auto bytes = write_bytes(p, "vp3", s);
    const Pattern back = read(bytes, "vp3");
    // For each move of at least 90 units in x that is followed by a stitch, the entry before it
    // must read back as a trim.
    for (std::size_t i = 1; i + 1 < back.stitches.size(); ++i) {
        if (back.stitches[i].command != Command::JUMP || back.stitches[i + 1].command != Command::STITCH) continue;
        const double length = std::abs(back.stitches[i].x - back.stitches[i - 1].x);
        if (length >= 90) {
            EXPECT_EQ(back.stitches[i - 1].command, Command::TRIM) << "record " << i;
        }
    }
    // Six stitches were sewn; none of the moves may read back as an extra stitch.
    EXPECT_EQ(back.count(Command::STITCH), 6u);
}

TEST(Encoder, TranslateThenScale) {
    Pattern p;
    p.add_stitch_absolute(Command::STITCH, 1, 2);
    WriteSettings s;
    // Translation comes before scaling: x becomes (1+9)*2.5 = 25 and y becomes (2-2)*3 = 0. An
    // infinite max_stitch disables splitting.
    s.translate_x = 9;
    s.translate_y = -2;
    s.scale_x = 2.5;
    s.scale_y = 3;
    s.max_stitch = std::numeric_limits<double>::infinity();
    const Pattern e = encode_for(p, "csv", s);
    const auto pts = testing::needle_points(e);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].x, 25);
    EXPECT_EQ(pts[0].y, 0);
}

TEST(Encoder, FullJumpKeepsEveryJumpOtherwiseTheyCollapse) {
    Pattern p;
    p.add_stitch_absolute(Command::STITCH, 0, 0);
    p.add_stitch_absolute(Command::JUMP, 50, 0);
    p.add_stitch_absolute(Command::JUMP, 50, 50);
    p.add_stitch_absolute(Command::STITCH, 60, 50);
    WriteSettings full;
    full.full_jump = true;
    // With full_jump both jumps stay, so entry 1 is the first jump at (50,0). Without it they
    // collapse into one jump straight to (50,50).
    const Pattern kept = encode_for(p, "csv", full);
    ASSERT_GE(kept.count(Command::JUMP), 2u);
    EXPECT_EQ(kept.stitches[1].x, 50);
    EXPECT_EQ(kept.stitches[1].y, 0);
    const Pattern collapsed = encode_for(p, "csv");
    EXPECT_EQ(collapsed.count(Command::JUMP), 1u);
    EXPECT_EQ(collapsed.stitches[1].x, 50);
    EXPECT_EQ(collapsed.stitches[1].y, 50);
}

TEST(Encoder, MaxStitchSettingTightensButNeverLoosensTheFormatLimit) {
    Pattern p;
    p.add_stitch_absolute(Command::STITCH, 0, 0);
    p.add_stitch_absolute(Command::STITCH, 100, 0);
    WriteSettings s;
    s.max_stitch = 30;
    s.long_stitch = LongStitch::SUBDIVIDE;
    // A max_stitch of 30 lowers exp's limit. 100 then becomes four steps of 25, plus the start. A
    // max_stitch of 1000 still leaves each step at most exp's 127.
    EXPECT_EQ(encode_for(p, "exp", s).count(Command::STITCH), 5u);  // 0 + four steps of 25
    s.max_stitch = 1000;
    p.stitches[1].x = 300;
    const Pattern e = encode_for(p, "exp", s);
    for (std::size_t i = 1; i < e.stitches.size(); ++i) EXPECT_LE(std::abs(e.stitches[i].x - e.stitches[i - 1].x), 127);
}

TEST(Encoder, TooManyColourChangesNamesTheCountFirst) {
    Pattern p;
    for (int i = 0; i < 300; ++i) {
        p.add_stitch_absolute(Command::STITCH, i % 10, 0);
        p.add_command(Command::COLOR_CHANGE);
    }
    try {
        write_bytes(p, "pes");
        FAIL() << "expected TooManyColorChangesError";
    } catch (const TooManyColorChangesError& e) {
        EXPECT_EQ(e.color_changes, 299);
        EXPECT_EQ(std::string(e.what()).substr(0, 4), "299 ");
    }
    EXPECT_NO_THROW(write_bytes(p, "dst"));
}

TEST(Encoder, EmptyPatternGivesJustAnEnd) {
    for (const char* fmt : {"dst", "exp", "jef", "pes", "pec", "vp3", "xxx", "u01", "tbf", "csv"}) {
        // An empty pattern encodes to a lone END, and it can be written and read back in every
        // format listed.
        const Pattern e = encode_for(Pattern{}, fmt);
        ASSERT_EQ(e.stitches.size(), 1u) << fmt;
        EXPECT_EQ(e.stitches[0].command, Command::END);
        EXPECT_NO_THROW(read(write_bytes(Pattern{}, fmt), fmt)) << fmt;
    }
}

TEST(Settings, FromMapParsesKnownKeysAndKeepsTheRest) {
    // "translate" is split at the comma. A single "scale" sets both axes. The strings "inf" and
    // "false" are parsed. A key the settings do not know goes unchanged into extra.
    SettingsMap m{{"translate", std::string("1.5,-2")}, {"scale", 0.5},
                  {"max_stitch", std::string("inf")}, {"full_jump", true},
                  {"explicit_trim", std::string("false")}, {"dialog_option", std::string("x=y")}};
    const auto s = WriteSettings::from_map(m);
    EXPECT_DOUBLE_EQ(s.translate_x, 1.5);
    EXPECT_DOUBLE_EQ(s.translate_y, -2);
    EXPECT_DOUBLE_EQ(s.scale_x, 0.5);
    EXPECT_DOUBLE_EQ(s.scale_y, 0.5);
    EXPECT_TRUE(std::isinf(*s.max_stitch));
    EXPECT_TRUE(s.full_jump);
    EXPECT_FALSE(s.explicit_trim);
    ASSERT_EQ(s.extra.count("dialog_option"), 1u);
    EXPECT_EQ(std::get<std::string>(s.extra.at("dialog_option")), "x=y");
}

TEST(Settings, FromMapRejectsUnusableValues) {
    // An unparsable scale, an "encode" that is not a boolean, a max_jump of 0 and a pes_version of
    // 3 each throw std::invalid_argument.
    EXPECT_THROW(WriteSettings::from_map({{"scale", std::string("big")}}), std::invalid_argument);
    EXPECT_THROW(WriteSettings::from_map({{"encode", std::string("maybe")}}), std::invalid_argument);
    EXPECT_THROW(WriteSettings::from_map({{"max_jump", 0.0}}), std::invalid_argument);
    EXPECT_THROW(WriteSettings::from_map({{"pes_version", 3.0}}), std::invalid_argument);
}

}  // namespace
}  // namespace velunda::embroidery

namespace velunda::embroidery {
namespace {

TEST(Encoder, NonFiniteOrAbsurdCoordinatesAreRejectedNotLooped) {
    // NaN, infinity and 1e300 must throw FormatError. Splitting moves of such sizes into steps
    // would never finish.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
        Pattern p;
        p.add_stitch_absolute(Command::STITCH, 0, 0);
        p.add_stitch_absolute(Command::STITCH, bad, 0);
        EXPECT_THROW(write_bytes(p, "dst"), FormatError) << bad;
        WriteSettings raw;
        // With encode off, the csv writer still rejects these coordinates.
        raw.encode = false;
        EXPECT_THROW(write_bytes(p, "csv", raw), FormatError) << bad;
    }
}

}  // namespace
}  // namespace velunda::embroidery
