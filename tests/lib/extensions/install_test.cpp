// install copies the palettes and symbol libraries into the editor's
// profile folder (INKSCAPE_PROFILE_DIR here), and reports a failed copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <unistd.h>

#include "exceptions.hpp"
#include "export_test_support.hpp"
#include "extensions/install.hpp"
#include "render_test_support.hpp"
#include "utils/paths.hpp"

namespace velunda {
namespace {

namespace fs = std::filesystem;
using render_test::CaptureStderr;
using render_test::TempSvg;

// A minimal document, because install takes a file as its last argument.
const std::string DOCUMENT = "<svg xmlns='http://www.w3.org/2000/svg'/>";

// A scratch editor profile for the length of one test.
class ScratchProfile {
 public:
  // Leftovers from an earlier run with the same process id are removed first. INKSCAPE_PROFILE_DIR
  // then points at the empty folder, and its old value is kept for the destructor.
  ScratchProfile() {
    dir_ = fs::temp_directory_path() / ("velunda-profile-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const char* old = std::getenv("INKSCAPE_PROFILE_DIR");
    if (old) old_ = old;
    ::setenv("INKSCAPE_PROFILE_DIR", dir_.c_str(), 1);
  }
  // Restores or unsets the variable and deletes the scratch profile.
  ~ScratchProfile() {
    if (old_) {
      ::setenv("INKSCAPE_PROFILE_DIR", old_->c_str(), 1);
    } else {
      ::unsetenv("INKSCAPE_PROFILE_DIR");
    }
    fs::remove_all(dir_);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  std::optional<std::string> old_;
};

// out is what the command writes to its stream, messages is the captured standard error, and
// status stays 0 unless SystemExit is thrown.
struct Result {
  std::string out;
  std::string messages;
  int status = 0;
};

// Appends the scratch SVG as the last argument and runs Install in-process. SystemExit is caught
// so its status can be returned.
Result install(const std::vector<std::string>& options) {
  TempSvg file(DOCUMENT);
  std::vector<std::string> args = options;
  args.push_back(file.path());
  Install command;
  std::ostringstream out;
  // Standard error is captured for the whole run, and its text is read before the capture ends.
  CaptureStderr err;
  int status = 0;
  try {
    command.run(args, out);
  } catch (const SystemExit& exit) {
    status = exit.status();
  }
  return {out.str(), err.text(), status};
}

// A missing folder gives an empty set, so an absent folder compares equal to an empty one. Only
// names in the top level are listed.
std::set<std::string> file_names(const fs::path& dir) {
  std::set<std::string> names;
  if (!fs::is_directory(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

const std::string SUCCESS = "Successfully installed Addons.\n\nPlease restart Inkscape.\n";

// Palettes alone create no symbols folder. Running again with both options, over the existing
// palettes folder, still succeeds and adds the symbols.
TEST(Install, CopiesTheChosenAddonsIntoTheProfile) {
  ScratchProfile profile;
  const std::set<std::string> palettes = file_names(get_bundled_dir("palettes"));
  const std::set<std::string> symbols = file_names(get_bundled_dir("addons") / "symbols");
  ASSERT_FALSE(palettes.empty());
  ASSERT_FALSE(symbols.empty());

  Result only_palettes = install({"--install-palettes=true"});
  EXPECT_EQ(only_palettes.out, "");
  EXPECT_EQ(only_palettes.messages, SUCCESS);
  EXPECT_EQ(file_names(profile.dir() / "palettes"), palettes);
  EXPECT_FALSE(fs::exists(profile.dir() / "symbols"));

  Result both = install({"--install-palettes=true", "--install-symbol-libraries=true"});
  EXPECT_EQ(both.messages, SUCCESS);
  EXPECT_EQ(file_names(profile.dir() / "symbols"), symbols);
  // Real copies with the same content, not links into the bundle.
  for (const std::string& name : symbols) {
    const fs::path copy = profile.dir() / "symbols" / name;
    EXPECT_FALSE(fs::is_symlink(copy));
    EXPECT_EQ(fs::file_size(copy), fs::file_size(get_bundled_dir("addons") / "symbols" / name));
  }
}

// With no options, the success message is still printed and the profile stays empty.
TEST(Install, NothingRequestedStillSucceeds) {
  ScratchProfile profile;
  Result r = install({});
  EXPECT_EQ(r.messages, SUCCESS);
  EXPECT_TRUE(file_names(profile.dir()).empty());
}

// A regular file where the palettes folder belongs makes that step fail. The message then starts
// with the palette error, no success text follows, the status is 1, and the symbols step still
// runs.
TEST(Install, AFailedCopyIsReportedAndNotCalledASuccess) {
  ScratchProfile profile;
  // A file where the palettes folder should be.
  std::ofstream(profile.dir() / "palettes") << "in the way";
  Result r = install({"--install-palettes=true", "--install-symbol-libraries=true"});
  EXPECT_EQ(r.messages.rfind("Could not install color palettes. Please file an issue on https://velunda.org/issues\n\n", 0),
            0u)
      << r.messages;
  EXPECT_EQ(r.messages.find("Successfully"), std::string::npos);
  EXPECT_EQ(r.status, 1);
  // The other step still ran.
  EXPECT_FALSE(file_names(profile.dir() / "symbols").empty());
}

// Each step names itself when it fails.
TEST(Install, AFailedSymbolStepSaysSymbols) {
  // A file in place of the symbols folder fails only the symbol step, and the palette error does
  // not appear.
  ScratchProfile profile;
  std::ofstream(profile.dir() / "symbols") << "in the way";
  Result r = install({"--install-palettes=true", "--install-symbol-libraries=true"});
  EXPECT_NE(r.messages.find("Could not install the symbol libraries."), std::string::npos) << r.messages;
  EXPECT_EQ(r.messages.find("color palettes"), std::string::npos) << r.messages;
  EXPECT_EQ(r.status, 1);
}

// A link in the profile is replaced by the copy; its target stays as it was.
TEST(Install, LinksInTheProfileAreReplacedNotWrittenThrough) {
  // Links to victim.txt sit where one symbol and one palette will be copied. Afterwards victim.txt
  // still reads "keep me", and both paths are regular files larger than 100 bytes.
  ScratchProfile profile;
  const fs::path victim = profile.dir() / "victim.txt";
  std::ofstream(victim) << "keep me";
  // The first name in set order, which is sorted.
  const std::string symbol = *file_names(get_bundled_dir("addons") / "symbols").begin();
  const std::string palette = *file_names(get_bundled_dir("palettes")).begin();
  fs::create_directories(profile.dir() / "symbols");
  fs::create_directories(profile.dir() / "palettes");
  fs::create_symlink(victim, profile.dir() / "symbols" / symbol);
  fs::create_symlink(victim, profile.dir() / "palettes" / palette);

  Result r = install({"--install-palettes=true", "--install-symbol-libraries=true"});
  EXPECT_EQ(r.messages, SUCCESS);
  EXPECT_EQ(r.status, 0);
  std::ifstream in(victim);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me");
  for (const fs::path& copy : {profile.dir() / "symbols" / symbol, profile.dir() / "palettes" / palette}) {
    EXPECT_FALSE(fs::is_symlink(copy)) << copy;
    EXPECT_GT(fs::file_size(copy), 100u) << copy;
  }
}

// On a disk that fills up every file is whole or absent, and the program
// ends with a status other than 0 and the failed step's message.
TEST(Install, FullDiskLeavesNoHalfFileAndFails) {
  // The program runs on a full disk with the profile's "user" folder passed to the helper. It must
  // fail with the symbol step's message, and without the success text.
  ScratchProfile profile;
  const fs::path user = profile.dir() / "user";
  fs::create_directories(user);
  TempSvg file(DOCUMENT);
  testing::RunResult r = testing::run_executable_on_full_disk(
      "--extension=install --install-palettes=true --install-symbol-libraries=true " + file.path(), 1024, user);
  EXPECT_NE(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Could not install the symbol libraries."), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Successfully"), std::string::npos) << r.err;
  // Each file left in a step's folder must exist in the bundle and have the same size, which rules
  // out truncated or stray files.
  for (const char* step : {"palettes", "symbols"}) {
    const fs::path bundled = std::string(step) == "palettes" ? get_bundled_dir("palettes")
                                                             : get_bundled_dir("addons") / "symbols";
    // A step's folder may be missing when nothing could be written.
    if (!fs::is_directory(profile.dir() / step)) continue;
    for (const auto& entry : fs::directory_iterator(profile.dir() / step)) {
      const fs::path original = bundled / entry.path().filename();
      ASSERT_TRUE(fs::exists(original)) << "stray file " << entry.path();
      EXPECT_EQ(fs::file_size(entry.path()), fs::file_size(original)) << entry.path();
    }
  }
}

}  // namespace
}  // namespace velunda
