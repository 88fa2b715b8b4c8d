// Exceptions of the host document model. Every failure the model reports is a
// HostError; callers that want to show a message to the user catch that.
#pragma once

#include <stdexcept>
#include <string>

namespace velunda::host {

class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The document text is not well-formed XML; what() is the parser's message.
class XmlSyntaxError : public HostError {
 public:
  XmlSyntaxError(const std::string& message, int line, int column)
      : HostError(message), line_(line), column_(column) {}
  int line() const { return line_; }
  int column() const { return column_; }

 private:
  int line_;
  int column_;
};

// The document is refused before it is read whole: it is beyond what the
// parser may take (its entities expand without bound, or it is too large).
// what() says which limit.
class DocumentLimitError : public XmlSyntaxError {
 public:
  enum class Limit { entity_expansion, size };
  DocumentLimitError(Limit limit, const std::string& message, int line = 0, int column = 0)
      : XmlSyntaxError(message, line, column), limit_(limit) {}
  Limit limit() const { return limit_; }

 private:
  Limit limit_;
};

// Elements nested deeper than MAX_NESTING_DEPTH levels. Every walk over a
// document may then rely on a bounded depth (several, such as bounding
// boxes, recurse).
class NestingTooDeepError : public HostError {
 public:
  NestingTooDeepError(const std::string& message, std::size_t limit) : HostError(message), limit_(limit) {}
  std::size_t limit() const { return limit_; }

 private:
  std::size_t limit_;
};

// A value (transform, path data, length, XPath expression ...) cannot be read.
class ValueError : public HostError {
 public:
  using HostError::HostError;
};

// Path data that breaks the grammar; position() is the byte offset of the fault.
class PathError : public ValueError {
 public:
  PathError(const std::string& message, std::size_t position) : ValueError(message), position_(position) {}
  std::size_t position() const { return position_; }

 private:
  std::size_t position_;
};

// A command line that the option parser refuses.
class UsageError : public HostError {
 public:
  using HostError::HostError;
};

}  // namespace velunda::host
