// The per-thread GEOS context and the error plumbing shared by the wrapper
// sources. Only the .cpp files of this folder include it: everything else
// sees GEOS through geometry.hpp, prepared.hpp and strtree.hpp.
#pragma once

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <memory>
#include <string>
#include <string_view>

#include "geos/errors.hpp"

namespace velunda::geos::detail {

struct ContextState;

// A lease on the calling thread's GEOS context. Each thread gets its own
// context on first use, so the reentrant API is never shared between threads.
// After the thread's context has been torn down (destructors of static or
// thread-local geometries at exit) a lease opens a short-lived private one.
class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  GEOSContextHandle_t handle() const;
  operator GEOSContextHandle_t() const { return handle(); }

  // The message GEOS reported for the last failing call on this context.
  std::string last_error() const;

  // Throws GeosError naming the operation and carrying GEOS's own message.
  [[noreturn]] void fail(std::string_view operation) const;

  template <class T>
  T* check(T* result, std::string_view operation) const {
    if (result == nullptr) fail(operation);
    return result;
  }
  // GEOS predicates answer 0 or 1, and 2 on failure.
  bool check_predicate(char result, std::string_view operation) const {
    if (result != 0 && result != 1) fail(operation);
    return result == 1;
  }
  // Functions that return 0 on failure (measures, extents).
  void check_status(int status, std::string_view operation) const {
    if (status == 0) fail(operation);
  }

 private:
  ContextState* state_;
  std::unique_ptr<ContextState> private_;
};

// Deleters for GEOS-owned objects, usable from any thread.
struct GeometryDeleter {
  void operator()(GEOSGeometry* g) const;
};
struct CoordSeqDeleter {
  void operator()(GEOSCoordSequence* s) const;
};
struct BufferParamsDeleter {
  void operator()(GEOSBufferParams* p) const;
};
struct PreparedDeleter {
  void operator()(const GEOSPreparedGeometry* p) const;
};
struct STRtreeDeleter {
  void operator()(GEOSSTRtree* t) const;
};
struct WKTReaderDeleter {
  void operator()(GEOSWKTReader* r) const;
};
struct WKTWriterDeleter {
  void operator()(GEOSWKTWriter* w) const;
};
struct GeosFreeDeleter {
  void operator()(void* p) const;
};

using GeometryPtr = std::unique_ptr<GEOSGeometry, GeometryDeleter>;
using CoordSeqPtr = std::unique_ptr<GEOSCoordSequence, CoordSeqDeleter>;
using BufferParamsPtr = std::unique_ptr<GEOSBufferParams, BufferParamsDeleter>;
using PreparedPtr = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;
using STRtreePtr = std::unique_ptr<GEOSSTRtree, STRtreeDeleter>;
using WKTReaderPtr = std::unique_ptr<GEOSWKTReader, WKTReaderDeleter>;
using WKTWriterPtr = std::unique_ptr<GEOSWKTWriter, WKTWriterDeleter>;

// Takes a GEOS-allocated C string and returns it as std::string.
std::string take_string(const Context& ctx, char* s, std::string_view operation);

}  // namespace velunda::geos::detail
