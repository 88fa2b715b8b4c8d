// auto_run: replaces the selected running stitch strokes by strokes sewn in
// one continuous path, travel sewn as underpath.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class AutoRun : public VelundaExtension {
  VELUNDA_COMMAND(AutoRun)
 public:
  AutoRun();
  void effect() override;
};

}  // namespace velunda
