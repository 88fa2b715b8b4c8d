// about: the About window (version, website, licence text). The document is
// never written back.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class About : public VelundaExtension {
  VELUNDA_COMMAND(About)
 public:
  void effect() override;
};

}  // namespace velunda
