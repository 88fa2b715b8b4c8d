/*
 * Turns stitch groups into bytes and back for the stitch cache. Each group becomes a JSON object
 * of flat coordinate and flag arrays, optional colour, lock-stitch and minimum-length fields, and
 * deduplicated tag sets; the whole document carries FORMAT_VERSION, is encoded as CBOR and is
 * prefixed by an 8-byte checksum of that CBOR. Reading undoes each step and checks the checksum,
 * the version and every array size, turning any mismatch or parse exception into an empty
 * optional, so a stored entry yields either rebuilt groups or nothing. Writer and reader must
 * agree on the field names, the Flag bits and the version number.
 */
#include "elements/stitch_group_io.hpp"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace velunda {

namespace {

using json = nlohmann::json;
// 2: minimum lengths shared by every stitch and tag sets written once per
// group (a group's stitches share a handful of tag sets; version 1 wrote
// every stitch's tag texts and took three times the space).
// 3: a checksum before the CBOR.
constexpr int FORMAT_VERSION = 3;

// A value is the checksum of its CBOR (8 bytes, little-endian) followed by
// the CBOR. SQLite checks its pages, not what they hold: a flipped bit in a
// coordinate still reads as a valid number and would move a stitch.
constexpr std::size_t CHECKSUM_SIZE = 8;

// FNV-1a over 64 bits: each step is a bijection of the running value, so
// any change of a single byte always changes the result.
std::uint64_t checksum(std::string_view bytes) {
  // Offset basis and prime are fixed by the algorithm; changing either would make every stored
  // checksum mismatch.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    // Casting through unsigned char keeps bytes above 0x7f from sign-extending into the high bits
    // where char is signed.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string checksum_bytes(std::string_view payload) {
  std::uint64_t value = checksum(payload);
  std::string bytes(CHECKSUM_SIZE, '\0');
  // Byte i holds bits 8i to 8i+7, so the lowest byte comes first whatever the host byte order.
  for (std::size_t i = 0; i < CHECKSUM_SIZE; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes;
}

json color_to_json(const ThreadColor& c) {
  // Optional texts are written only when present, so an absent field and an empty string stay
  // distinct when read back.
  json j = {{"rgb", {c.rgb[0], c.rgb[1], c.rgb[2]}}};
  auto put = [&j](const char* key, const std::optional<std::string>& v) {
    if (v) j[key] = *v;
  };
  put("name", c.name);
  put("number", c.number);
  put("manufacturer", c.manufacturer);
  put("description", c.description);
  put("chart", c.chart);
  return j;
}

ThreadColor color_from_json(const json& j) {
  const auto& rgb = j.at("rgb");
  ThreadInfo info;
  // A missing key reads as absent; a present non-string value throws and is caught by the reader,
  // making the entry a miss.
  auto get = [&j](const char* key) -> std::optional<std::string> {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    return it->get<std::string>();
  };
  info.name = get("name");
  info.number = get("number");
  info.manufacturer = get("manufacturer");
  info.description = get("description");
  info.chart = get("chart");
  // rgb.at throws when fewer than three components are stored.
  return ThreadColor(rgb.at(0).get<double>(), rgb.at(1).get<double>(), rgb.at(2).get<double>(), info);
}

json lock_to_json(const std::optional<LockStitch>& lock) {
  // An absent lock is stored as JSON null, which lock_from_json maps back to absent.
  if (!lock) return nullptr;
  // The percent is stored times 100 and the reader passes the stored number to the LockStitch
  // constructor unchanged; the path is written for every lock but read back only for "custom".
  return {{"id", lock->definition().id()},
          {"percent", lock->scale().percent * 100.0},
          {"absolute", lock->scale().absolute},
          {"path", lock->definition().path()}};
}

std::optional<LockStitch> lock_from_json(const json& j, LockPosition position) {
  if (j.is_null()) return std::nullopt;
  std::string id = j.at("id").get<std::string>();
  LockStitch lock(position, id, j.at("percent").get<double>(), j.at("absolute").get<double>());
  // Other ids are rebuilt from their definition id alone.
  if (id == "custom") lock.set_path(j.at("path").get<std::string>());
  return lock;
}

// These bit values are part of the stored layout: changing them would misread entries carrying the
// same version.
enum Flag : unsigned { JUMP = 1, STOP = 2, TRIM = 4, COLOR_CHANGE = 8 };

}  // namespace

std::string stitch_groups_to_bytes(const std::vector<StitchGroup>& groups) {
  json list = json::array();
  for (const auto& g : groups) {
    json coords = json::array(), flags = json::array();
    // One minimum length for all stitches (the usual case) or one each.
    bool same_min = true;
    // The distinct tag sets in order of first use, and each stitch's.
    std::vector<StitchTags> tag_sets;
    // tag_index[i] is the position in tag_sets of stitch i's tags.
    std::vector<std::size_t> tag_index;
    tag_index.reserve(g.stitches.size());
    for (const auto& s : g.stitches) {
      coords.push_back(s.x);
      coords.push_back(s.y);
      flags.push_back((s.jump ? JUMP : 0u) | (s.stop ? STOP : 0u) | (s.trim ? TRIM : 0u) |
                      (s.color_change ? COLOR_CHANGE : 0u));
      // Compared with the first stitch, so a single differing value switches the group to a
      // per-stitch list.
      if (s.min_stitch_length != g.stitches.front().min_stitch_length) same_min = false;
      auto known = std::find(tag_sets.begin(), tag_sets.end(), s.tags);
      // Taken before any push, so a new set gets the size before the push, which is its position
      // after it; tags A, B, A give sets [A, B] and index [0, 1, 0].
      tag_index.push_back(static_cast<std::size_t>(known - tag_sets.begin()));
      if (known == tag_sets.end()) tag_sets.push_back(s.tags);
    }
    json jg = {{"coords", std::move(coords)},
               {"flags", std::move(flags)},
               {"trim_after", g.trim_after},
               {"stop_after", g.stop_after},
               {"force_lock_stitches", g.force_lock_stitches},
               {"lock_start", lock_to_json(g.lock_stitches.first)},
               {"lock_end", lock_to_json(g.lock_stitches.second)}};
    if (g.color) jg["color"] = color_to_json(*g.color);
    if (g.min_jump_stitch_length) jg["min_jump_stitch_length"] = *g.min_jump_stitch_length;
    // The per-stitch list stores null for an absent value; the shared case writes min_length only
    // when present, so a group with no minimums writes neither key.
    if (!g.stitches.empty()) {
      if (!same_min) {
        json min_lengths = json::array();
        for (const auto& s : g.stitches)
          min_lengths.push_back(s.min_stitch_length ? json(*s.min_stitch_length) : json(nullptr));
        jg["min_lengths"] = std::move(min_lengths);
      } else if (const auto& shared = g.stitches.front().min_stitch_length) {
        jg["min_length"] = *shared;
      }
    }
    // Tag keys are omitted when every stitch has empty tags; tag_index is omitted with a single
    // set, and the reader then gives set 0 to every stitch.
    if (tag_sets.size() > 1 || (tag_sets.size() == 1 && !tag_sets.front().empty())) {
      json sets = json::array();
      // Each set is stored as its sorted tag texts and rebuilt with add on reading.
      for (const StitchTags& tags : tag_sets) sets.push_back(tags.sorted());
      jg["tag_sets"] = std::move(sets);
      if (tag_sets.size() > 1) jg["tag_index"] = tag_index;
    }
    list.push_back(std::move(jg));
  }
  json doc = {{"version", FORMAT_VERSION}, {"groups", std::move(list)}};
  std::vector<std::uint8_t> cbor = json::to_cbor(doc);
  const std::string_view payload(reinterpret_cast<const char*>(cbor.data()), cbor.size());
  // The checksum covers only the CBOR and goes in front of it.
  return checksum_bytes(payload) + std::string(payload);
}

std::optional<std::vector<StitchGroup>> stitch_groups_from_bytes(std::string_view stored) {
  // Anything shorter than a checksum cannot be an entry.
  if (stored.size() < CHECKSUM_SIZE) return std::nullopt;
  const std::string_view bytes = stored.substr(CHECKSUM_SIZE);
  // The checksum is compared before decoding, so damaged bytes never reach the CBOR parser.
  if (stored.substr(0, CHECKSUM_SIZE) != checksum_bytes(bytes)) return std::nullopt;
  try {
    json doc = json::from_cbor(bytes.begin(), bytes.end());
    // Entries of any other version are misses, never converted.
    if (doc.at("version").get<int>() != FORMAT_VERSION) return std::nullopt;
    std::vector<StitchGroup> groups;
    for (const auto& jg : doc.at("groups")) {
      StitchGroup g;
      if (jg.contains("color")) g.color = color_from_json(jg.at("color"));
      if (jg.contains("min_jump_stitch_length")) g.min_jump_stitch_length = jg.at("min_jump_stitch_length").get<double>();
      g.trim_after = jg.at("trim_after").get<bool>();
      g.stop_after = jg.at("stop_after").get<bool>();
      g.force_lock_stitches = jg.at("force_lock_stitches").get<bool>();
      g.lock_stitches = {lock_from_json(jg.at("lock_start"), LockPosition::start),
                         lock_from_json(jg.at("lock_end"), LockPosition::end)};
      const auto& coords = jg.at("coords");
      const auto& flags = jg.at("flags");
      std::size_t n = flags.size();
      // coords holds x, y pairs, so it must be exactly twice the flag count.
      if (coords.size() != 2 * n) return std::nullopt;
      const json* min_lengths = jg.contains("min_lengths") ? &jg.at("min_lengths") : nullptr;
      if (min_lengths && min_lengths->size() != n) return std::nullopt;
      std::optional<double> shared_min;
      if (jg.contains("min_length")) shared_min = jg.at("min_length").get<double>();
      std::vector<StitchTags> tag_sets;
      if (jg.contains("tag_sets")) {
        for (const auto& set : jg.at("tag_sets")) {
          StitchTags tags;
          for (const auto& t : set) tags.add(t.get<std::string>());
          tag_sets.push_back(tags);
        }
      }
      const json* tag_index = jg.contains("tag_index") ? &jg.at("tag_index") : nullptr;
      if (tag_index && tag_index->size() != n) return std::nullopt;
      // Several sets without an index could not be assigned to stitches.
      if (!tag_index && tag_sets.size() > 1) return std::nullopt;
      g.stitches.reserve(n);
      for (std::size_t i = 0; i < n; ++i) {
        Stitch s(coords[2 * i].get<double>(), coords[2 * i + 1].get<double>());
        unsigned f = flags[i].get<unsigned>();
        // Each bit test becomes a bool on assignment.
        s.jump = f & JUMP;
        s.stop = f & STOP;
        s.trim = f & TRIM;
        s.color_change = f & COLOR_CHANGE;
        // A per-stitch list takes precedence; without one every stitch gets the shared value,
        // which may be absent.
        if (min_lengths) {
          if (!(*min_lengths)[i].is_null()) s.min_stitch_length = (*min_lengths)[i].get<double>();
        } else {
          s.min_stitch_length = shared_min;
        }
        if (!tag_sets.empty()) {
          // Without an index every stitch takes set 0; an index past the sets makes the entry a
          // miss.
          const std::size_t set = tag_index ? (*tag_index)[i].get<std::size_t>() : 0;
          if (set >= tag_sets.size()) return std::nullopt;
          s.tags = tag_sets[set];
        }
        g.stitches.push_back(std::move(s));
      }
      groups.push_back(std::move(g));
    }
    return groups;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace velunda
