// Translation through gettext catalogues in the locales/<lang>/LC_MESSAGES
// layout, and the catalogue template extracted from the sources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "i18n.hpp"
#include "utils/paths.hpp"

namespace fs = std::filesystem;
using namespace velunda;

// Builds a bundle folder whose locales/de/LC_MESSAGES holds a catalogue compiled from a one-entry
// .po file, so msgfmt must be on the search path.
TEST(Translation, CatalogueInTheResourceLocalesFolderIsUsed) {
  fs::path bundle = fs::temp_directory_path() / ("velunda-i18n-" + std::to_string(::getpid()));
  fs::path messages = bundle / "locales" / "de" / "LC_MESSAGES";
  fs::create_directories(messages);
  // The header entry under the empty msgid declares UTF-8, so the umlaut in the translation is
  // compiled as UTF-8 text.
  std::ofstream(bundle / "de.po") << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                     "msgid \"Please select at least two elements to reorder.\"\n"
                                     "msgstr \"Bitte mindestens zwei Elemente zum Umordnen auswählen.\"\n";
  std::string cmd = "msgfmt " + (bundle / "de.po").string() + " -o " + (messages / "velunda.mo").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  // The override points catalogue lookup at the temporary bundle; it is reset to empty before the
  // folder is removed.
  set_bundle_dir_override(bundle);
  ::setenv("LANGUAGE", "de", 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  // LANGUAGE chooses German and LC_ALL a UTF-8 locale; both are set before translation is
  // initialised.
  init_translation();
  EXPECT_EQ(_("Please select at least two elements to reorder."),
            "Bitte mindestens zwei Elemente zum Umordnen auswählen.");
  // Texts the catalogue lacks stay in English.
  EXPECT_EQ(_("Velunda is an Inkscape extension."), "Velunda is an Inkscape extension.");
  // In gettext the empty msgid maps to the catalogue header, so this checks that _ returns "" for
  // it rather than the header text.
  EXPECT_EQ(_(""), "");
  set_bundle_dir_override({});
  fs::remove_all(bundle);
}

// Runs the extraction script from the source tree into a per-process .pot file and looks for two
// texts from the sources.
TEST(Translation, TemplateExtractionFindsMarkedTexts) {
  fs::path pot = fs::temp_directory_path() / ("velunda-" + std::to_string(::getpid()) + ".pot");
  std::string cmd = std::string(VELUNDA_SOURCE_DIR) + "/scripts/extract-messages.sh " + pot.string() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(pot);
  std::stringstream text;
  text << in.rdbuf();
  // Searched with its msgid prefix, the first text must appear as an entry; the second is only
  // searched as a substring.
  EXPECT_NE(text.str().find("msgid \"No arguments given, exiting!\""), std::string::npos);
  EXPECT_NE(text.str().find("Velunda cannot read your SVG file."), std::string::npos);
  fs::remove(pot);
}

TEST(Translation, FormatTextFillsPlaceholdersInOrder) {
  // "%%" yields one "%" and each %s takes the next argument; with no argument left, %s becomes
  // empty.
  EXPECT_EQ(format_text("%s of %s (100%%)", {"3", "7"}), "3 of 7 (100%)");
  EXPECT_EQ(format_text("missing %s", {}), "missing ");
}
