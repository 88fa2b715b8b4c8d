#include "extensions/png_realistic.hpp"

// PngRealistic is fully described by its header; this file keeps the
// one-file-per-command layout.
