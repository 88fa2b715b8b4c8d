// The whole host document interface in one include.
#pragma once

#include "host/bounding_box.hpp"
#include "host/document.hpp"
#include "host/effect.hpp"
#include "host/element.hpp"
#include "host/errors.hpp"
#include "host/namespaces.hpp"
#include "host/numbers.hpp"
#include "host/options.hpp"
#include "host/path.hpp"
#include "host/style.hpp"
#include "host/transform.hpp"
#include "host/units.hpp"
#include "host/utils.hpp"
#include "host/vector.hpp"
