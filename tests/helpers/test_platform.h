// What the show presented on the unit-test platform (helpers/test_platform.cpp), for tests of
// the order and kinds of its presents.
#pragma once
#include <ostream>
#include <vector>

#include "platform/xdpy.h"

// A run of presents of one kind.
struct PresentRun {
  PresentKind kind;
  long count;
  bool operator==(const PresentRun&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PresentRun& run) {
  const char* names[] = {"loading", "fade", "frame"};
  return out << run.count << " x " << names[int(run.kind)];
}

// The runs presented since the last call, oldest first; the record starts again empty.
std::vector<PresentRun> test_platform_take_presents();
