// VERSION: the one place the package's version reaches the code.
#include "platform/version.h"

#ifndef KROM_VERSION
#error "KROM_VERSION is set by the build (CMakeLists.txt, beside the seam's library)"
#endif

const char* version_text() { return KROM_VERSION; }
