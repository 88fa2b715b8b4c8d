// Every graph algorithm of the library in one include.
#pragma once

#include "graph/components.hpp"
#include "graph/euler.hpp"
#include "graph/graph.hpp"
#include "graph/paths.hpp"
#include "graph/spanning.hpp"
#include "graph/traversal.hpp"
