#include <string>
#include <vector>

#include "run_atlas.h"

int main(int argc, char** argv) { return runAtlas(std::vector<std::string>(argv + 1, argv + argc)); }
