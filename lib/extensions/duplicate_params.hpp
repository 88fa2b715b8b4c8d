// duplicate_params: copies every embroidery attribute of the first selected
// element to the rest of the selection.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class DuplicateParams : public VelundaExtension {
  VELUNDA_COMMAND(DuplicateParams)
 public:
  void effect() override;
};

}  // namespace velunda
