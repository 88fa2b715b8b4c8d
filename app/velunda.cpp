// The process entry: everything happens in run_velunda().
#include "extensions/entry.hpp"

int main(int argc, char** argv) { return velunda::run_velunda(argc, argv); }
