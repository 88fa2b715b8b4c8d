// select_elements: selects, in the running editor, every element of the
// chosen stitch types. The program computes the matching ids; the selection
// itself is made by the script dbus/select_elements, which asks the editor
// over D-Bus. The document is not changed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "extensions/base.hpp"

namespace velunda {

class FillStitch;
class SatinColumn;
class Stroke;

class SelectElements : public VelundaExtension {
  VELUNDA_COMMAND(SelectElements)
 public:
  SelectElements();
  void effect() override;

  // The ids of the matching elements of the selection or the document, in
  // document order, each once.
  std::vector<std::string> matching_ids();

 private:
  bool stroke_matches(const Stroke& stroke) const;
  bool satin_matches(const SatinColumn& satin) const;
  bool fill_matches(const FillStitch& fill) const;
  // The script interpreter to run; empty when none could be found.
  std::filesystem::path interpreter() const;
};

}  // namespace velunda
