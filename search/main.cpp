#include "run_search.h"

// GA_CWM takes no arguments and reads no input.
int main() { return runSearch(); }
