// Records the call stack at every throw, so that the bug report can show
// where an unexpected failure came from (C++ exceptions carry no trace).
// Wraps the C++ runtime's __cxa_throw and forwards to the real one. The
// declaration below is the one the compiler itself assumes, which is why
// this file does not include <cxxabi.h>.
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int MAX_FRAMES = 64;
thread_local void* frames[MAX_FRAMES];
thread_local int frame_count = 0;

using CxaThrow = void (*)(void*, void*, void (*)(void*));

}  // namespace

extern "C" void __cxa_throw(void* thrown, void* type, void (*destructor)(void*)) {
  frame_count = ::backtrace(frames, MAX_FRAMES);
  static CxaThrow real = reinterpret_cast<CxaThrow>(::dlsym(RTLD_NEXT, "__cxa_throw"));
  real(thrown, type, destructor);
  std::abort();  // the runtime's __cxa_throw never returns
}

namespace velunda {

// The frames recorded at the last throw on this thread, without the wrapper.
int last_throw_frames(void** out, int max) {
  int n = std::max(0, std::min(frame_count - 1, max));
  std::copy(frames + 1, frames + 1 + n, out);
  return n;
}

}  // namespace velunda
