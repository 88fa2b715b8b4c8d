// remove_embroidery_settings: strips the program's parameters, command
// symbols and metadata from the document or the selection.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class RemoveEmbroiderySettings : public VelundaExtension {
  VELUNDA_COMMAND(RemoveEmbroiderySettings)
 public:
  RemoveEmbroiderySettings();
  void effect() override;

 private:
  // Each returns whether it changed the document.
  bool remove_params(const std::string& which);
  bool remove_commands(const std::string& which);
  bool remove_metadata();
};

}  // namespace velunda
