// The effect command run loop.
#include "host/effect.hpp"

#include <ostream>

namespace velunda::host {

// Loading is delegated to Document::load_file; a subclass that overrides load() and calls this
// base gets the parsed document first and can then adjust it.
std::unique_ptr<Document> EffectExtension::load(const std::filesystem::path& path) {
  return Document::load_file(path);
}

void EffectExtension::save(std::ostream& out) {
  document->write(out);
}

bool EffectExtension::run(const std::vector<std::string>& args, std::ostream& out) {
  // Reset on every run, so a skip_output() from an earlier run does not suppress this run's
  // output.
  write_output_ = true;
  options = arg_parser.parse(args);
  if (!options.input_file()) throw UsageError("no document file given");
  document = load(*options.input_file());
  // The --id selection is applied only after the new document is loaded, so the ids refer to that
  // document.
  document->selection().set(options.ids());
  try {
    effect();
  } catch (const SkipOutput&) {
    return false;
  }
  if (!write_output_) return false;
  save(out);
  out.flush();
  return true;
}

}  // namespace velunda::host
