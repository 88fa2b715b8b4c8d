// apply_threadlist: re-colours the document's elements in sewing order from
// a thread list (one written by thread_list, or another list read by
// catalogue numbers of a palette) or a machine colour file.
#pragma once

#include <vector>

#include "extensions/base.hpp"
#include "extensions/thread_list.hpp"

namespace velunda {

class ApplyThreadlist : public VelundaExtension {
  VELUNDA_COMMAND(ApplyThreadlist)
 public:
  ApplyThreadlist();
  void effect() override;

 private:
  std::vector<ThreadListEntry> read_entries(const std::string& path);
};

// Walks the elements in order and gives each run of one colour the next
// entry's colour (and cutwork needle); elements after the last entry keep
// theirs, and so does a run whose entry names no colour. Clones, which
// take their colours from what they clone, are passed over.
void apply_threadlist_entries(const ElementList& elements, const std::vector<ThreadListEntry>& entries);

}  // namespace velunda
