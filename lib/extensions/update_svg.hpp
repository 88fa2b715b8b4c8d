// update_svg: runs the document version update again, from a version the
// user names, for the selected objects or the whole document.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class UpdateSvg : public VelundaExtension {
  VELUNDA_COMMAND(UpdateSvg)
 public:
  UpdateSvg();
  void effect() override;
};

}  // namespace velunda
