// Documents: loading and syntax errors, serialisation that keeps what was
// not changed, ids, selection, XPath, named view, layers and units.
#include "host/document.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <typeindex>

#include <sys/stat.h>
#include <unistd.h>

#include "host/namespaces.hpp"
#include "host/utils.hpp"

namespace velunda::host {
namespace {

constexpr const char* kDrawing = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<!-- made by hand -->
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
     xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
     xmlns:foo="urn:foo" width="210mm" height="297mm" viewBox="0 0 210 297">
  <sodipodi:namedview id="view" inkscape:current-layer="layer2" inkscape:document-units="mm"/>
  <?app keep me?>
  <g id="layer1" inkscape:groupmode="layer" inkscape:label="One">
    <path id="p1" d="M 0 0 L 10 0" foo:x="1" z="2" a="3"/>
    <rect id="r1" x="1" y="2" width="3" height="4"/>
  </g>
  <g id="layer2" inkscape:groupmode="layer" inkscape:label="Two">
    <foo:thing id="t1"><![CDATA[a < b]]></foo:thing>
    <use id="u1" xlink:href="#r1"/>
    <use id="u2" href="#p1"/>
  </g>
</svg>
)svg";

TEST(Document, SyntaxErrorCarriesTheParserMessage) {
  try {
    Document::load_string("<svg xmlns=\"http://www.w3.org/2000/svg\">\n<g>\n</svg>");
    FAIL();
  } catch (const XmlSyntaxError& e) {
    EXPECT_NE(std::string(e.what()).find("mismatch"), std::string::npos) << e.what();
    EXPECT_EQ(e.line(), 3);
  }
  EXPECT_THROW(Document::load_string(""), XmlSyntaxError);
  EXPECT_THROW(Document::load_string("<svg><path d='1'/></svg> trailing"), XmlSyntaxError);
  EXPECT_THROW(Document::load_file("/nonexistent/file.svg"), HostError);
}

TEST(Document, NoExternalEntitiesAndNoEntityBlowUp) {
  const auto external = Document::load_string(
      "<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><svg><text>&x;</text></svg>");
  EXPECT_EQ(external->to_string().find("root:"), std::string::npos);
  // Nested entities are kept as references in the tree, not expanded.
  std::string laughs = "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'j'; ++c) {
    laughs += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) laughs += std::string("&") + static_cast<char>(c - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><svg><text>&j;</text></svg>";
  try {
    const auto doc = Document::load_string(laughs);
    EXPECT_LT(doc->root().first_child().text_content().size(), 1000000u);
  } catch (const XmlSyntaxError&) {
    // Refusing the document is fine too.
  }
}

// Ten levels of ten references each: 21 characters become 2.1e11 when one
// attribute uses the last entity.
std::string entity_fan_out(const std::string& use_in_attribute) {
  std::string text = "<!DOCTYPE svg [<!ENTITY a0 \"lolololololololololol\">";
  for (int level = 1; level <= 10; ++level) {
    text += "<!ENTITY a" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) text += "&a" + std::to_string(level - 1) + ";";
    text += "\">";
  }
  return text + "]><svg xmlns=\"http://www.w3.org/2000/svg\"><path id=\"p\" d=\"M 0 0 L 1 1\" title=\"" +
         use_in_attribute + "\"/></svg>";
}

TEST(Document, EntityFanOutInAnAttributeIsRefusedAsExpansion) {
  try {
    Document::load_string(entity_fan_out("&a10;"));
    FAIL() << "the fan-out was loaded";
  } catch (const DocumentLimitError& e) {
    EXPECT_EQ(e.limit(), DocumentLimitError::Limit::entity_expansion) << e.what();
  }
}

TEST(Document, SmallEntitiesStillWork) {
  // A few levels stay well inside the expansion budget.
  const auto doc = Document::load_string(entity_fan_out("&a1;"));
  ASSERT_TRUE(doc->get_element_by_id("p"));
  EXPECT_EQ(doc->get_element_by_id("p").get("d").value_or(""), "M 0 0 L 1 1");
}

// One entity of `entity_size` characters (or, with `nested`, of ten
// references to such an entity) used `uses` times in an attribute or in a
// text.
std::string multiplied_entity(std::size_t entity_size, std::size_t uses, bool in_attribute, bool nested) {
  std::string text = "<!DOCTYPE svg [<!ENTITY e \"" + std::string(entity_size, 'x') + "\">";
  text += nested ? "<!ENTITY n \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>" : "]>";
  std::string references;
  for (std::size_t i = 0; i < uses; ++i) references += nested ? "&n;" : "&e;";
  text += "<svg xmlns=\"http://www.w3.org/2000/svg\">";
  if (in_attribute) return text + "<path id=\"p\" d=\"M 0 0 L 1 1\" class=\"" + references + "\"/></svg>";
  return text + "<text id=\"p\">" + references + "</text></svg>";
}

// The references of a document together may stand for at most 20 times the
// document plus a few MB: one large entity used many times (no nesting at
// all) is refused as well as nested ones, wherever it is used.
TEST(Document, EntitiesThatMultiplyAreRefusedAsExpansion) {
  struct Case {
    std::size_t entity_size, uses;
    bool in_attribute, nested, refused;
  } cases[] = {
      {100'000, 50'000, true, false, true},   // 250 kB standing for 5 GB
      {100'000, 50'000, false, false, true},  // the same in a text
      {1'000, 5'000, true, true, true},       // 50 MB through one level of nesting
      {40, 100, true, false, false},          // a namespace name used now and then
      {1'000'000, 2, false, false, false},    // within the allowance
      {10, 30'000, true, true, false},        // 3 MB from a 90 kB file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entity_size) + " x " + std::to_string(c.uses) + (c.nested ? " nested" : "") +
                 (c.in_attribute ? " in an attribute" : " in a text"));
    const std::string text = multiplied_entity(c.entity_size, c.uses, c.in_attribute, c.nested);
    if (!c.refused) {
      const auto doc = Document::load_string(text);
      EXPECT_TRUE(doc->get_element_by_id("p"));
      continue;
    }
    try {
      Document::load_string(text);
      ADD_FAILURE() << "loaded";
    } catch (const DocumentLimitError& e) {
      EXPECT_EQ(e.limit(), DocumentLimitError::Limit::entity_expansion) << e.what();
    }
  }
}

// A FIFO or a device in a drawing's place is refused at once instead of
// blocking the reader or feeding it without end.
TEST(Document, OnlyRegularFilesAreLoaded) {
  const std::filesystem::path fifo =
      std::filesystem::temp_directory_path() / ("velunda-document-fifo-" + std::to_string(::getpid()));
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& path : {fifo, std::filesystem::path("/dev/zero"), std::filesystem::path("/tmp")}) {
    try {
      Document::load_file(path);
      ADD_FAILURE() << path << " was loaded";
    } catch (const HostError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove(fifo);
}

// Without entities nothing can expand: an attribute beyond libxml2's 10 MB
// text limit still loads, as a single very long path of a large design does.
TEST(Document, HugeAttributeWithoutEntitiesLoads) {
  std::string d = "M 0,0";
  d.reserve(12'500'000);
  while (d.size() < 12'000'000) d += " L 123.456,654.321";
  const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path id=\"long\" d=\"" + d + "\"/></svg>";
  const auto doc = Document::load_string(text);
  EXPECT_EQ(doc->get_element_by_id("long").get("d").value_or("").size(), d.size());
}

std::string nested_groups(std::size_t depth) {
  std::string text = "<svg xmlns='http://www.w3.org/2000/svg'>";
  for (std::size_t i = 1; i < depth; ++i) text += "<g>";
  for (std::size_t i = 1; i < depth; ++i) text += "</g>";
  return text + "</svg>";
}

// Deeper nesting than the documented limit is refused at loading, before
// any recursive walk can overflow the stack; the limit itself loads.
TEST(Document, NestingBeyondTheLimitIsRefused) {
  auto deepest = Document::load_string(nested_groups(MAX_NESTING_DEPTH));
  EXPECT_TRUE(deepest->root().first_child());
  try {
    Document::load_string(nested_groups(MAX_NESTING_DEPTH + 1));
    FAIL() << "a document nested too deeply was loaded";
  } catch (const NestingTooDeepError& error) {
    EXPECT_EQ(error.limit(), MAX_NESTING_DEPTH);
  }
  EXPECT_THROW(Document::load_string(nested_groups(100'000)), NestingTooDeepError);
}

// Derived data lives until any edit except naming an element.
TEST(Document, DerivedDataIsDroppedOnEdits) {
  auto doc = Document::load_string("<svg xmlns='http://www.w3.org/2000/svg'><g id='g'><path id='p'/></g></svg>");
  const std::type_index key(typeid(int));
  auto keep = [&] { doc->keep_derived_data(key, std::make_shared<const int>(1)); };
  keep();
  EXPECT_TRUE(doc->derived_data(key));
  doc->get_element_by_id("p").set_id("q");
  EXPECT_TRUE(doc->derived_data(key)) << "a new id keeps derived data";
  struct Edit {
    const char* what;
    std::function<void()> apply;
  } edits[] = {
      {"attribute", [&] { doc->get_element_by_id("q").set("d", "M 0,0 1,1"); }},
      {"removed attribute", [&] { doc->get_element_by_id("q").remove_attribute("d"); }},
      {"text", [&] { doc->get_element_by_id("g").set_text("x"); }},
      {"new element", [&] { doc->get_element_by_id("g").add_child("svg:path"); }},
      {"removed element", [&] { doc->get_element_by_id("q").remove(); }},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.what);
    keep();
    const auto before = doc->generation();
    edit.apply();
    EXPECT_GT(doc->generation(), before);
    EXPECT_FALSE(doc->derived_data(key));
  }
}

TEST(Document, SerialisationKeepsUnchangedContent) {
  const auto doc = Document::load_string(kDrawing);
  const std::string out = doc->to_string();
  for (const char* kept : {"<!-- made by hand -->", "<?app keep me?>", "<![CDATA[a < b]]>",
                           "xmlns:foo=\"urn:foo\"", "foo:x=\"1\" z=\"2\" a=\"3\"", "<foo:thing id=\"t1\">"})
    EXPECT_NE(out.find(kept), std::string::npos) << kept;
  const auto again = Document::load_string(out);
  EXPECT_EQ(again->to_string(), out);
}

// Writing streams the document: the stream gets what to_string() holds
// (declaration included), and a stream that refuses the bytes is an error
// rather than a silently truncated document.
TEST(Document, WritingStreamsTheSerialisationAndReportsAFailedStream) {
  const auto doc = Document::load_string(kDrawing);
  std::ostringstream out;
  doc->write(out);
  EXPECT_EQ(out.str(), doc->to_string());
  EXPECT_TRUE(out.str().starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  EXPECT_THROW(doc->write(broken), HostError);
  EXPECT_THROW(doc->save("/nonexistent-folder/x.svg"), HostError);
}

TEST(Document, LookupByIdFollowsEdits) {
  const auto doc = Document::load_string(kDrawing);
  EXPECT_EQ(doc->get_element_by_id("p1").tag(), Tag::Path);
  EXPECT_EQ(doc->get_element_by_id("#r1").tag(), Tag::Rect);
  EXPECT_EQ(doc->get_element_by_id("url(#r1)").tag(), Tag::Rect);
  EXPECT_FALSE(doc->get_element_by_id("nope"));
  Element p = doc->get_element_by_id("p1");
  EXPECT_EQ(doc->get_element_by_id("u2").href_target(), p);
  EXPECT_EQ(doc->get_element_by_id("u1").href_target(), doc->get_element_by_id("r1"));
  p.set_id("renamed");
  EXPECT_FALSE(doc->get_element_by_id("p1"));
  EXPECT_EQ(doc->get_element_by_id("renamed"), p);
  doc->get_element_by_id("r1").remove();
  EXPECT_FALSE(doc->get_element_by_id("r1"));
  Element added = doc->root().add_child("svg:circle");
  added.set("id", "c9");
  EXPECT_EQ(doc->get_element_by_id("c9"), added);
  EXPECT_FALSE(doc->get_element_by_id("u1").href_target());  // its target was removed
}

TEST(Document, LookupByIdFollowsInsertedSubtreesAndReplacements) {
  const auto doc = Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg'><g id='g1'/><path id='dup'/></svg>");
  ASSERT_TRUE(doc->get_element_by_id("g1"));  // the index is built
  // Ids of an inserted subtree are found, and fresh ids never repeat one.
  OwnedElement group = doc->create_element("svg:g");
  group->set("id", "sub");
  group->add_child("svg:path").set("id", "deep");
  Element inserted = doc->root().append(std::move(group));
  EXPECT_EQ(doc->get_element_by_id("deep"), inserted.first_child());
  std::set<std::string> fresh;
  for (int i = 0; i < 50; ++i) {
    Element e = doc->root().add_child("svg:path");
    e.set("id", doc->unique_id("path"));
    EXPECT_TRUE(fresh.insert(e.get_id()).second);
    EXPECT_EQ(doc->get_element_by_id(e.get_id()), e);
  }
  // A second element with a taken id, inserted before the first: the first
  // in document order is the one found.
  OwnedElement twin = doc->create_element("svg:rect");
  twin->set("id", "dup");
  Element early = doc->get_element_by_id("g1").add_previous(std::move(twin));
  EXPECT_EQ(doc->get_element_by_id("dup"), early);
  // A replaced subtree's ids are gone.
  inserted.replace_with(doc->create_element("svg:circle"));
  EXPECT_FALSE(doc->get_element_by_id("deep"));
  EXPECT_FALSE(doc->get_element_by_id("sub"));
}

TEST(Document, UniqueIdsAvoidDocumentAndBlocklist) {
  const auto doc = Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg'><path id='path1'/><path id='path3'/></svg>");
  const std::string first = doc->unique_id("path", {"path2"});
  EXPECT_EQ(first, "path4");
  const std::string second = doc->unique_id("path");
  EXPECT_NE(second, first);
  EXPECT_TRUE(second.starts_with("path"));
  EXPECT_TRUE(std::all_of(second.begin() + 4, second.end(), ::isdigit));
  // A missing id is assigned on request.
  Element bare = doc->root().add_child("svg:rect");
  const std::string assigned = bare.get_id();
  EXPECT_TRUE(assigned.starts_with("rect"));
  EXPECT_EQ(bare.get_id(), assigned);
  EXPECT_EQ(doc->get_element_by_id(assigned), bare);
}

// Ids are XML names without a colon whatever prefix a caller passes.
TEST(Document, UniqueIdsAreXmlNames) {
  const auto doc = Document::load_string("<svg xmlns='http://www.w3.org/2000/svg'><path id='path1'/></svg>");
  const std::pair<const char*, const char*> cases[] = {
      {"svg:path", "path2"}, {"Knockdown ", "Knockdown_1"}, {"3d", "id3d1"}, {"", "id1"}, {"a/b", "a_b1"}};
  for (const auto& [prefix, id] : cases) EXPECT_EQ(doc->unique_id(prefix), id) << prefix;
}

// A copy of an element that is not in the tree keeps the document's own
// namespace declarations: no made-up "default:" prefix for an SVG element of
// a document that binds SVG as its default namespace, and no attribute that
// loses its namespace.
TEST(Document, CopiesOfDetachedElementsKeepTheirNamespaces) {
  const auto doc = Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace'><g id='g'/></svg>");
  OwnedElement original = doc->create_element("svg:path");
  original->set("velunda:satin_column", "true");
  original->set("d", "M 0 0 L 1 1");
  original->add_child("svg:title");
  OwnedElement copy = original->copy();
  Element placed = doc->get_element_by_id("g").append(std::move(copy));
  EXPECT_EQ(placed.tag_name(), "svg:path");
  EXPECT_EQ(placed.get("velunda:satin_column"), "true");
  const std::string out = doc->to_string();
  EXPECT_EQ(out.find("default"), std::string::npos) << out;
  EXPECT_EQ(out.find(" satin_column"), std::string::npos) << out;
  EXPECT_NE(out.find("<path velunda:satin_column=\"true\" d=\"M 0 0 L 1 1\"><title/></path>"), std::string::npos)
      << out;
}

TEST(Document, SelectionKeepsUserOrder) {
  const auto doc = Document::load_string(kDrawing);
  Selection& selection = doc->selection();
  selection.set({"u1", "p1", "missing", "r1", "p1"});
  EXPECT_EQ(selection.ids(), (std::vector<std::string>{"u1", "p1", "r1"}));
  EXPECT_EQ(selection.missing_ids(), std::vector<std::string>{"missing"});
  EXPECT_EQ(selection.first().get_id(), "u1");
  std::vector<std::string> order;
  for (Element e : selection.rendering_order()) order.push_back(e.get_id());
  EXPECT_EQ(order, (std::vector<std::string>{"p1", "r1", "u1"}));
  EXPECT_EQ(selection.filter({Tag::Rect, Tag::Use}).size(), 2u);
  doc->get_element_by_id("layer1").remove();
  EXPECT_EQ(selection.ids(), std::vector<std::string>{"u1"});
  selection.clear();
  EXPECT_TRUE(selection.empty());
  EXPECT_FALSE(selection.first());
}

TEST(Document, XPathWithTheNamespaceMap) {
  const auto doc = Document::load_string(kDrawing);
  EXPECT_EQ(doc->xpath("//svg:g[@inkscape:groupmode='layer']").size(), 2u);
  EXPECT_EQ(doc->xpath("//svg:use[@xlink:href]").size(), 1u);
  const auto relative = doc->xpath("./svg:path", doc->get_element_by_id("layer1"));
  ASSERT_EQ(relative.size(), 1u);
  EXPECT_EQ(relative[0].get_id(), "p1");
  EXPECT_THROW(doc->xpath("//svg:g[", {}), ValueError);
  EXPECT_THROW(doc->xpath("//nope:g"), ValueError);
}

TEST(Document, NamedViewLayerMetadataDefs) {
  const auto doc = Document::load_string(kDrawing);
  EXPECT_EQ(doc->named_view().get_id(), "view");
  EXPECT_EQ(doc->current_layer().label(), "Two");
  EXPECT_TRUE(doc->current_layer().is_layer());
  Element defs = doc->defs();
  EXPECT_EQ(defs.tag(), Tag::Defs);
  EXPECT_EQ(doc->defs(), defs);
  EXPECT_EQ(doc->metadata().tag(), Tag::Metadata);
  EXPECT_EQ(doc->xpath("/svg:svg/svg:defs").size(), 1u);

  const auto bare = Document::create();
  EXPECT_FALSE(bare->named_view());
  EXPECT_EQ(bare->current_layer(), bare->root());
  EXPECT_TRUE(bare->named_view(true).is(Tag::NamedView));
}

TEST(Document, UnitsAndPage) {
  struct Case {
    const char* attributes;
    const char* unit;
    double scale;
    double page_width;
  } cases[] = {
      {R"(width="210mm" height="297mm" viewBox="0 0 210 297")", "mm", 3.7795275590551185, 210},
      {R"(width="100" height="50")", "px", 1.0, 100},
      {R"(width="2in" height="1in" viewBox="0 0 192 96")", "px", 1.0, 192},
      {R"(width="1in" height="1in" viewBox="0 0 1 1")", "in", 96.0, 1},
      {R"(width="100%" height="100%" viewBox="0 0 40 30")", "px", 1.0, 40},
      {R"(width="10mm" height="10mm" viewBox="0 0 0 0")", "px", 1.0, 37.795275590551185},
  };
  for (const auto& c : cases) {
    const auto doc =
        Document::load_string(std::string("<svg xmlns='http://www.w3.org/2000/svg' ") + c.attributes + "/>");
    EXPECT_EQ(doc->document_unit(), c.unit) << c.attributes;
    EXPECT_NEAR(doc->scale(), c.scale, 1e-9) << c.attributes;
    EXPECT_NEAR(doc->page_box().width(), c.page_width, 1e-9) << c.attributes;
  }
  const auto mm = Document::load_string(kDrawing);
  EXPECT_NEAR(mm->to_user_units("10mm"), 10.0, 1e-9);
  EXPECT_NEAR(mm->to_user_units("1in"), 25.4, 1e-9);
  EXPECT_NEAR(mm->from_user_units(25.4, "in"), 1.0, 1e-9);
  EXPECT_NEAR(mm->document_unit_to_user_units(3), 3.0, 1e-9);
  EXPECT_THROW(mm->to_user_units("3furlongs"), ValueError);
}

TEST(Document, WritesNamespacedAttributesWithRegisteredPrefix) {
  const auto doc = Document::create();
  Element p = doc->root().add_child("svg:path");
  p.set("velunda:angle", "45");
  p.set(add_ns("label", "inkscape"), "x");
  EXPECT_EQ(p.get("velunda:angle"), "45");
  EXPECT_EQ(p.get("{" + std::string(DEFAULT_VELUNDA_NAMESPACE) + "}angle"), "45");
  EXPECT_EQ(p.label(), "x");
  const std::string out = doc->to_string();
  EXPECT_NE(out.find("xmlns:velunda=\"http://velunda.org/namespace\""), std::string::npos);
  EXPECT_NE(out.find("velunda:angle=\"45\""), std::string::npos);
  EXPECT_THROW(p.set("nosuchprefix:a", "1"), ValueError);
}

TEST(Document, TemporaryFileHoldsTheDocument) {
  const auto doc = Document::load_string(kDrawing);
  std::filesystem::path path;
  {
    TemporaryFile file = write_temporary_file(*doc);
    path = file.path();
    EXPECT_EQ(Document::load_file(path)->to_string(), doc->to_string());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace velunda::host
