// The thread-local GEOS context, its message handlers and the deleters of
// GEOS-owned objects.
#include "geos/context.hpp"

#include <new>

namespace velunda::geos::detail {

// Owns one GEOS handle. The error handler writes into this object through its pointer, so copies
// are deleted to keep that pointer valid.
struct ContextState {
  GEOSContextHandle_t handle = nullptr;
  std::string error;

  ContextState() {
    handle = GEOS_init_r();
    // A failed GEOS_init_r is reported as std::bad_alloc.
    if (handle == nullptr) throw std::bad_alloc();
    GEOSContext_setErrorMessageHandler_r(handle, &on_error, this);
    GEOSContext_setNoticeMessageHandler_r(handle, &on_notice, nullptr);
  }
  ~ContextState() { GEOS_finish_r(handle); }
  ContextState(const ContextState&) = delete;
  ContextState& operator=(const ContextState&) = delete;

  static void on_error(const char* message, void* userdata) {
    // A null message is stored as an empty string.
    static_cast<ContextState*>(userdata)->error = message ? message : "";
  }
  // Notices (e.g. the reason an isValid check failed) are not errors; the
  // caller asks for what it needs explicitly.
  static void on_notice(const char*, void*) {}
};

namespace {

// Both are trivially destructible, so they stay readable while the thread's
// other thread-local objects are being destroyed.
thread_local ContextState* t_current = nullptr;
// Set once this thread's owner is destroyed, so later Contexts in the thread use a private state
// instead of the dead one.
thread_local bool t_finished = false;

// Built on the first Context in a thread, and registers its state in t_current.
struct ThreadContextOwner {
  ContextState state;
  ThreadContextOwner() { t_current = &state; }
  ~ThreadContextOwner() {
    t_current = nullptr;
    t_finished = true;
  }
};

}  // namespace

// Reuses the thread's state. The first use creates the thread_local owner, and after teardown a
// private state lives and dies with this Context.
Context::Context() : state_(t_current) {
  if (state_ == nullptr) {
    if (!t_finished) {
      thread_local ThreadContextOwner owner;
      state_ = &owner.state;
    } else {
      private_ = std::make_unique<ContextState>();
      state_ = private_.get();
    }
  }
  // Clears the shared error, so a message seen by fail comes from calls made after this Context
  // was built.
  state_->error.clear();
}

Context::~Context() = default;

GEOSContextHandle_t Context::handle() const { return state_->handle; }

std::string Context::last_error() const { return state_->error; }

// Throws GeosError with "<operation> failed", plus ": <message>" when GEOS reported one, and
// clears the error first.
void Context::fail(std::string_view operation) const {
  std::string message(operation);
  message += " failed";
  if (!state_->error.empty()) {
    message += ": ";
    message += state_->error;
  }
  state_->error.clear();
  throw GeosError(message);
}

// Each deleter builds a Context, so the destroy call uses the calling thread's handle.
void GeometryDeleter::operator()(GEOSGeometry* g) const {
  Context ctx;
  GEOSGeom_destroy_r(ctx, g);
}
void CoordSeqDeleter::operator()(GEOSCoordSequence* s) const {
  Context ctx;
  GEOSCoordSeq_destroy_r(ctx, s);
}
void BufferParamsDeleter::operator()(GEOSBufferParams* p) const {
  Context ctx;
  GEOSBufferParams_destroy_r(ctx, p);
}
void PreparedDeleter::operator()(const GEOSPreparedGeometry* p) const {
  Context ctx;
  GEOSPreparedGeom_destroy_r(ctx, p);
}
void STRtreeDeleter::operator()(GEOSSTRtree* t) const {
  Context ctx;
  GEOSSTRtree_destroy_r(ctx, t);
}
void WKTReaderDeleter::operator()(GEOSWKTReader* r) const {
  Context ctx;
  GEOSWKTReader_destroy_r(ctx, r);
}
void WKTWriterDeleter::operator()(GEOSWKTWriter* w) const {
  Context ctx;
  GEOSWKTWriter_destroy_r(ctx, w);
}
void GeosFreeDeleter::operator()(void* p) const {
  Context ctx;
  GEOSFree_r(ctx, p);
}

std::string take_string(const Context& ctx, char* s, std::string_view operation) {
  // The string is held by GeosFreeDeleter while it is copied, so GEOSFree_r runs even if building
  // the std::string throws.
  std::unique_ptr<char, GeosFreeDeleter> owned(ctx.check(s, operation));
  return std::string(owned.get());
}

}  // namespace velunda::geos::detail
