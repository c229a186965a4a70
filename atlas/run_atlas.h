#pragma once

#include <string>
#include <vector>

// The program ATLAS_CWM, given the arguments after its name. Returns the exit status: 0,
// 1 when the atlas file (or standard output) could not be written, 2 for bad arguments.
int runAtlas(const std::vector<std::string>& arguments);
