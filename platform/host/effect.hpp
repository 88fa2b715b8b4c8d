// The run of one effect command: parse the options, load the document
// named last on the command line, select the --id elements, call effect(),
// and write the document to the output stream. Exit codes are left to the
// program's entry.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "host/document.hpp"
#include "host/options.hpp"

namespace velunda::host {

// Thrown by a command to end its run without writing the document.
class SkipOutput : public std::exception {
 public:
  const char* what() const noexcept override { return "the command leaves the document unchanged"; }
};

class EffectExtension {
 public:
  EffectExtension() = default;
  EffectExtension(const EffectExtension&) = delete;
  EffectExtension& operator=(const EffectExtension&) = delete;
  virtual ~EffectExtension() = default;

  // Parses `args` (UsageError for bad ones), loads the document
  // (XmlSyntaxError when it is not well-formed), selects the --id
  // elements, runs effect() and writes the document to `out` unless the
  // command skipped the output. Returns whether the document was written.
  bool run(const std::vector<std::string>& args, std::ostream& out);

  // The command's work.
  virtual void effect() = 0;

  // Loads the document; override to update it after loading (call the base).
  virtual std::unique_ptr<Document> load(const std::filesystem::path& path);
  // Writes the document; override for other output.
  virtual void save(std::ostream& out);

  // After this the run ends without writing the document.
  void skip_output() { write_output_ = false; }

  // The root element of the loaded document.
  Element svg() const { return document->root(); }

  OptionParser arg_parser;
  Options options;
  std::unique_ptr<Document> document;

 private:
  bool write_output_ = true;
};

}  // namespace velunda::host
