// Tallies of stitching the filled shapes of a corpus of drawings: a shape
// is stitched, gives no stitches, or is refused with a message for the
// user; anything else (a non-finite stitch, another exception) is a fault.
#pragma once

#include <cmath>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "elements/fill_stitch.hpp"
#include "exceptions.hpp"

namespace velunda {

struct FillCorpusTally {
  int stitched = 0, empty = 0, refused = 0, unreadable = 0;
  std::vector<std::string> faults;
  std::map<std::string, int> messages;

  // The element pipeline without the stitch cache, which lives in the
  // user's directory.
  void stitch(FillStitch& fill, const std::string& file) {
    try {
      fill.validate();
      bool any = false;
      for (const auto& group : fill.to_stitch_groups(nullptr, nullptr)) {
        for (const auto& stitch : group.stitches) {
          any = true;
          if (!std::isfinite(stitch.x) || !std::isfinite(stitch.y)) faults.push_back(file + ": non-finite stitch");
        }
      }
      any ? ++stitched : ++empty;
    } catch (const VelundaException& error) {
      ++refused;
      std::string message = error.what();
      auto colon = message.find(": ");
      messages[message.substr(colon == std::string::npos ? 0 : colon + 2, 80)]++;
    } catch (const std::exception& error) {
      faults.push_back(file + ": " + error.what());
    }
  }

  void print(std::ostream& out, const std::string& title, std::size_t files, const std::string& tail = "") const {
    out << title << " corpus: " << files << " files, " << stitched << " shapes stitched, " << empty
        << " without stitches, " << refused << " refused with a message, " << unreadable << " files unreadable, "
        << faults.size() << " faults" << tail << "\n";
    for (const auto& [message, count] : messages) out << "  " << count << " x " << message << "\n";
    for (const auto& fault : faults) out << "  fault: " << fault << "\n";
  }
};

}  // namespace velunda
