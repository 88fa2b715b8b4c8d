// Validation messages: named problems of an element with a description,
// steps to solve them and a position in stitch coordinates.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "i18n.hpp"
#include "utils/point.hpp"

namespace velunda {

// A message carries a position in stitch coordinates and an optional label. Subclasses fix only
// the kind, and the VELUNDA_VALIDATION_MESSAGE macro below adds the name, description and steps.
class ValidationMessage {
 public:
  // Lets callers sort messages into errors, warnings and object-type warnings without knowing the
  // concrete class.
  enum class Kind { error, warning, object_type_warning };

  ValidationMessage(Point position, std::string label = "") : position(position), label(std::move(label)) {}
  // Virtual because messages live in ValidationMessages as unique_ptr to this base and are deleted
  // through it.
  virtual ~ValidationMessage() = default;

  virtual Kind kind() const = 0;
  // Translated texts of the message type.
  virtual std::string name() const = 0;
  virtual std::string description() const = 0;
  // Empty by default; macro-declared types return their listed steps, each one translated.
  virtual std::vector<std::string> steps_to_solve() const { return {}; }

  Point position;
  std::string label;
};

// Each of the three bases only binds a kind. The using-declaration inherits the (position, label)
// constructor, so message types built on them take the same arguments.
class ValidationError : public ValidationMessage {
 public:
  using ValidationMessage::ValidationMessage;
  Kind kind() const override { return Kind::error; }
};

class ValidationWarning : public ValidationMessage {
 public:
  using ValidationMessage::ValidationMessage;
  Kind kind() const override { return Kind::warning; }
};

class ObjectTypeWarning : public ValidationMessage {
 public:
  using ValidationMessage::ValidationMessage;
  Kind kind() const override { return Kind::object_type_warning; }
};

using ValidationMessages = std::vector<std::unique_ptr<ValidationMessage>>;

// Declares a message type with fixed texts (untranslated literals, shown
// translated).
#define VELUNDA_VALIDATION_MESSAGE(ClassName, Base, Name, Description, ...)              \
  class ClassName : public Base {                                                        \
   public:                                                                                \
    using Base::Base;                                                                     \
    std::string name() const override { return ::velunda::_(Name); }                      \
    std::string description() const override { return ::velunda::_(Description); }        \
    std::vector<std::string> steps_to_solve() const override {                            \
      std::vector<std::string> steps;                                                     \
      for (const char* step : std::initializer_list<const char*>{__VA_ARGS__}) {          \
        steps.push_back(::velunda::_(step));                                              \
      }                                                                                   \
      return steps;                                                                       \
    }                                                                                     \
  };

}  // namespace velunda
