// Option parsing for effect commands.
#include "host/options.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "host/errors.hpp"
#include "host/numbers.hpp"

namespace velunda::host {

const Options::Value& Options::value(std::string_view name) const {
  auto it = values_.find(name);
  if (it == values_.end()) throw std::logic_error("option --" + std::string(name) + " was not declared");
  return it->second;
}

template <typename T>
static const T& typed(const Options::Value& value, std::string_view name) {
  if (const T* v = std::get_if<T>(&value)) return *v;
  throw std::logic_error("option --" + std::string(name) + " read with the wrong type");
}

const std::string& Options::string(std::string_view name) const {
  return typed<std::string>(value(name), name);
}
long long Options::integer(std::string_view name) const {
  return typed<long long>(value(name), name);
}
double Options::decimal(std::string_view name) const {
  return typed<double>(value(name), name);
}
bool Options::boolean(std::string_view name) const {
  return typed<bool>(value(name), name);
}

OptionParser::OptionParser() = default;

void OptionParser::add_string(std::string name, std::string default_value) {
  declarations_[std::move(name)] = {Kind::String, std::move(default_value)};
}
void OptionParser::add_integer(std::string name, long long default_value) {
  declarations_[std::move(name)] = {Kind::Integer, default_value};
}
void OptionParser::add_decimal(std::string name, double default_value) {
  declarations_[std::move(name)] = {Kind::Decimal, default_value};
}
void OptionParser::add_boolean(std::string name, bool default_value) {
  declarations_[std::move(name)] = {Kind::Boolean, default_value};
}
void OptionParser::ignore(std::string name) {
  ignored_.insert(std::move(name));
}

std::vector<OptionParser::DeclaredOption> OptionParser::declared_options() const {
  std::vector<DeclaredOption> declared;
  for (const auto& [name, declaration] : declarations_)
    declared.push_back({name, declaration.kind, declaration.default_value});
  return declared;
}

Options::Value OptionParser::convert(const std::string& name, const Declaration& declaration,
                                     const std::string& text) const {
  auto bad = [&](const char* expected) -> UsageError {
    return UsageError("option --" + name + ": invalid " + expected + " value '" + text + "'");
  };
  switch (declaration.kind) {
    case Kind::String:
      return text;
    case Kind::Integer: {
      const std::string_view t = trim(text);
      long long value = 0;
      const char* begin = t.data() + (t.starts_with('+') ? 1 : 0);
      auto result = std::from_chars(begin, t.data() + t.size(), value);
      if (t.empty() || result.ec != std::errc() || result.ptr != t.data() + t.size()) throw bad("integer");
      return value;
    }
    case Kind::Decimal: {
      auto value = parse_number(text);
      if (!value) throw bad("decimal");
      return *value;
    }
    case Kind::Boolean:
      if (text == "true") return true;
      if (text == "false") return false;
      throw bad("boolean (expected 'true' or 'false')");
  }
  throw std::logic_error("unreachable");
}

Options OptionParser::parse(const std::vector<std::string>& args) const {
  Options options;
  for (const auto& [name, declaration] : declarations_) options.values_[name] = declaration.default_value;
  bool only_positionals = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_positionals || !arg.starts_with("--") || arg == "--") {
      if (arg == "--" && !only_positionals) {
        only_positionals = true;
        continue;
      }
      if (options.input_file_) throw UsageError("unexpected argument '" + arg + "'");
      options.input_file_ = arg;
      continue;
    }
    std::string name, value;
    bool has_value = false;
    if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(2, eq - 2);
      value = arg.substr(eq + 1);
      has_value = true;
    } else {
      name = arg.substr(2);
    }
    const bool known = name == "id" || name == "selected-nodes" || declarations_.contains(name);
    if (!known && !ignored_.contains(name)) throw UsageError("unknown option --" + name);
    if (!has_value) {
      if (i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
      value = args[++i];
    }
    if (name == "id") {
      options.ids_.push_back(value);
    } else if (name == "selected-nodes") {
      options.selected_nodes_.push_back(value);
    } else if (known) {
      options.values_[name] = convert(name, declarations_.find(name)->second, value);
      options.given_.insert(name);
    }
  }
  return options;
}

}  // namespace velunda::host
