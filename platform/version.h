// VERSION: the package's version as the build names it (CMakeLists.txt's project version), for
// the programs' --version.
#pragma once

// "1.0"
const char* version_text();
