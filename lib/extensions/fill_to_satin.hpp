// fill_to_satin: turns the selected fills into satin columns along the
// rungs (selected strokes) drawn across them.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class FillToSatin : public VelundaExtension {
  VELUNDA_COMMAND(FillToSatin)
 public:
  FillToSatin();
  void effect() override;
};

}  // namespace velunda
