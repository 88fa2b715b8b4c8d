/*
 * Builds the text shown when an exception escapes. The text holds a request for a bug report, the
 * OS name, the program version, a trace of the frames recorded at the last throw, and the
 * exception's demangled type and message. format_uncaught_exception puts these together in that
 * order. The version and licence are read from bundled files, the OS name from the *-release files
 * of a directory, and the frames from last_throw_frames.
 */
#include "bug_report.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <fstream>
#include <regex>
#include <typeinfo>

#include "i18n.hpp"
#include "utils/paths.hpp"

namespace velunda {

int last_throw_frames(void** out, int max);

namespace fs = std::filesystem;

// Only the first line of the VERSION file is used, with trailing carriage returns and spaces
// removed; a file that is missing or empty gives "unknown".
std::string get_velunda_version() {
  std::ifstream in(get_bundled_dir("VERSION"));
  std::string line;
  if (in && std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return format_text(_("Velunda Version: %s"), {line}) + "\n";
  }
  return format_text(_("Velunda Version: %s"), {"unknown"}) + "\n";
}

std::string get_velunda_license() {
  std::ifstream in(get_bundled_dir("LICENSE"));
  // A file that cannot be opened reads as nothing, so the result is then an empty string.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text;
}

// Files whose names end in "-release" and are longer than that suffix are read in sorted order.
// The first PRETTY_NAME line found wins, with its quotes removed; for example PRETTY_NAME="Example
// OS 1.0" gives Example OS 1.0. If the directory cannot be read, the error code leaves the list
// empty and the fallback text is returned.
std::string get_os_version(const fs::path& etc_dir) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(etc_dir, ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() > 8 && name.compare(name.size() - 8, 8, "-release") == 0) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      std::string value = line.substr(12);
      value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
      return value;
    }
  }
  return "Cannot get Linux distro version";
}

namespace {

std::string demangle(const char* name) {
  int status = 0;
  // The demangled name is allocated with malloc, so it is released with free; if demangling fails,
  // the mangled name is returned unchanged.
  char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = status == 0 && out != nullptr ? out : name;
  std::free(out);
  return result;
}

// Rethrowing recovers the dynamic type. A std::exception gives "Type: message"; anything else
// gives only its type name from the ABI.
std::string describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return demangle(typeid(e).name()) + ": " + e.what();
  } catch (...) {
    auto* type = abi::__cxa_current_exception_type();
    return type != nullptr ? demangle(type->name()) : std::string("unknown exception");
  }
}

// "binary(mangled+0x12) [0x...]" as "binary: demangled".
std::string demangle_frame(const char* symbol) {
  std::string text(symbol);
  auto open = text.find('(');
  auto plus = text.find('+', open == std::string::npos ? 0 : open);
  // The line is returned unchanged when it has no '(', has no '+' after it, or has an empty name
  // between them, as in "binary(+0x12)".
  if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return text;
  return text.substr(0, open) + ": " + demangle(text.substr(open + 1, plus - open - 1).c_str());
}

}  // namespace

std::string last_throw_stack_trace() {
  void* frames[64];
  // At most 64 frames are used; when none were recorded the result is empty, and the caller prints
  // "(no stack recorded)" instead.
  int n = last_throw_frames(frames, 64);
  if (n <= 0) return std::string();
  // backtrace_symbols returns one block holding every string, so a single free after the loop
  // releases all of them.
  char** symbols = ::backtrace_symbols(frames, n);
  if (symbols == nullptr) return std::string();
  std::string out;
  for (int i = 0; i < n; ++i) out += "  " + demangle_frame(symbols[i]) + "\n";
  std::free(symbols);
  return out;
}

std::string format_uncaught_exception(const std::exception_ptr& failure) {
  std::string text;
  text += _("Velunda experienced an unexpected error. This means it is a bug in Velunda.") + "\n";
  text += "\n";
  text += _("If you'd like to help please\n- copy the entire error message below\n- save your SVG file and\n"
            "- create a new issue at") +
          " " + ISSUE_TRACKER_URL + "\n\n";
  text += _("Include the error description and also (if possible) the svg file.") + "\n\n";
  text += get_os_version() + "\n\n";
  text += get_velunda_version() + "\n";
  text += "Traceback (most recent call first):\n";
  std::string stack = last_throw_stack_trace();
  text += stack.empty() ? std::string("  (no stack recorded)\n") : stack;
  text += describe(failure) + "\n";
  return text;
}

}  // namespace velunda
