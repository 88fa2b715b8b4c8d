// unlink_clone: replaces the selected clones by real copies of what they
// show, keeping the clone's id and the commands of the cloned object.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class UnlinkClone : public VelundaExtension {
  VELUNDA_COMMAND(UnlinkClone)
 public:
  UnlinkClone();
  void effect() override;
};

}  // namespace velunda
