// The Wayland window's pixels without a compositor: random frames (rows and spans changed, nothing
// changed, everything changed, the buffer's or the frame's size changed) drawn through one to three
// buffers taken in turn as a compositor releases them. After every draw the buffer drawn, and an
// image that takes only each commit's damage from the buffers as a compositor does, are the
// frame's full rendering: the frame enlarged at its fit's scale, centred on black.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/desktop/winfit.h"
#include "platform/wayland/wlpaint.h"

namespace {

using Pixels = std::vector<uint32_t>;

// The frame's rendering in a buffer of width x height, pixel by pixel.
Pixels rendering(const Image& frame, int32_t width, int32_t height) {
  const WinFit fit = winfit_layout(width, height, frame.width, frame.height);
  Pixels out(std::size_t(width) * std::size_t(height), kWlPaintOpaque);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (x < fit.x || x >= fit.x + fit.width || y < fit.y || y >= fit.y + fit.height) continue;
      const uint32_t v = frame.pixels[std::size_t((y - fit.y) / fit.scale) * std::size_t(frame.width) +
                                      std::size_t((x - fit.x) / fit.scale)];
      out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = v | kWlPaintOpaque;
    }
  }
  return out;
}

// "" when equal, else the first pixel that differs: its position and both values.
std::string first_difference(const uint32_t* got, const Pixels& want, int32_t width) {
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (got[i] == want[i]) continue;
    char line[128];
    std::snprintf(line, sizeof line, "pixel (%zu, %zu) is 0x%08" PRIx32 ", the rendering 0x%08" PRIx32,
                  i % std::size_t(width), i / std::size_t(width), got[i], want[i]);
    return line;
  }
  return "";
}

struct Size {
  int32_t width, height;
};

struct Session {
  const char* what;
  Size frames[2];        // the frame's sizes, taken in turn now and then
  Size buffers[5];       // the buffer's sizes, one chosen at each layout change; 0 x 0 ends the list
  int32_t steps;
};

// One buffer slot as the presents keep it: its memory is made when first needed (holding what
// memory happens to hold) and lost at a new buffer size.
struct Slot {
  Pixels memory;
  WlPaintBuffer paint;
  bool busy;
};

class WlPaintFrames : public ::testing::TestWithParam<int32_t> {};

void run(const Session& s, int32_t slots, uint32_t seed) {
  std::mt19937 rng(seed);
  auto below = [&](int32_t n) { return int32_t(rng() % uint32_t(n)); };
  int32_t buffer_count = 0;
  while (buffer_count < 5 && s.buffers[buffer_count].width > 0) ++buffer_count;

  Size fsize = s.frames[0];
  Pixels pixels(std::size_t(fsize.width) * std::size_t(fsize.height));
  for (uint32_t& p : pixels) p = rng();
  Image frame = {};
  auto frame_of = [&]() {
    frame.width = fsize.width;
    frame.height = fsize.height;
    frame.pixels = pixels.data();
  };
  frame_of();

  Size bsize = s.buffers[0];
  std::vector<Slot> slot(std::size_t(slots), Slot{});
  std::vector<Pixels> earlier;  // the last frames, for a picture that goes back (a blink, a toggle)
  Pixels screen;             // the compositor's copy of the surface
  Pixels committed;          // empty: no commit to compare with
  WlPaintChanges changes = {};
  bool reshaped = true;      // a buffer size not committed yet: the whole buffer is damage
  auto forget = [&]() {
    for (Slot& b : slot) {
      wlpaint_forget(&b.paint);
      b = Slot{};
    }
  };

  for (int32_t step = 0; step < s.steps; ++step) {
    SCOPED_TRACE(std::string(s.what) + ", " + std::to_string(slots) + " buffers, step " + std::to_string(step));
    const int32_t kind = below(20);
    if (kind == 0) {
      // A new buffer size: the buffers of the old one are let go.
      bsize = s.buffers[below(buffer_count)];
      forget();
      reshaped = true;
    } else if (kind == 1) {
      // A new frame size: the last commit is of the old size.
      fsize = s.frames[below(2)];
      pixels.assign(std::size_t(fsize.width) * std::size_t(fsize.height), 0);
      for (uint32_t& p : pixels) p = rng();
      frame_of();
      committed.clear();
      earlier.clear();
    } else if (kind == 2) {
      for (uint32_t& p : pixels) p = rng();
    } else if (kind == 5 && !earlier.empty()) {
      pixels = earlier[std::size_t(below(int32_t(earlier.size())))];
      frame_of();
    } else if (kind == 6 && !earlier.empty()) {
      // A span goes back to what an earlier frame had there.
      const Pixels& back = earlier[std::size_t(below(int32_t(earlier.size())))];
      const std::size_t y = std::size_t(below(fsize.height)), a = std::size_t(below(fsize.width)),
                        b = std::size_t(below(fsize.width));
      for (std::size_t x = std::min(a, b); x <= std::max(a, b); ++x)
        pixels[y * std::size_t(fsize.width) + x] = back[y * std::size_t(fsize.width) + x];
    } else if (kind >= 4) {
      // Some rows, a span of each; now and then the top byte alone, which the picture does not show.
      for (int32_t n = 1 + below(fsize.height); n > 0; --n) {
        const int32_t y = below(fsize.height), a = below(fsize.width), b = below(fsize.width);
        for (int32_t x = std::min(a, b); x <= std::max(a, b); ++x) {
          uint32_t& p = pixels[std::size_t(y) * std::size_t(fsize.width) + std::size_t(x)];
          p = kind == 4 ? p ^ 0x5a000000u : rng();
        }
      }
    }
    // kind 3: the same frame again.
    earlier.push_back(pixels);
    if (earlier.size() > 4) earlier.erase(earlier.begin());

    // The compositor releases buffers it has read, at its own pace.
    for (Slot& b : slot)
      if (b.busy && below(3) != 0) b.busy = false;

    const Pixels want = rendering(frame, bsize.width, bsize.height);
    const bool changed = wlpaint_changes(&changes, &frame, committed.empty() ? nullptr : committed.data());
    if (!reshaped && !changed) {
      // Nothing to send: what the compositor shows is the frame already.
      ASSERT_EQ(first_difference(screen.data(), want, bsize.width), "") << "on the screen, nothing sent";
      continue;
    }
    for (Slot& other : slot) wlpaint_note(&other.paint, changes);
    Slot* b = nullptr;
    for (Slot& candidate : slot) {
      if (!candidate.busy) {
        b = &candidate;
        break;
      }
    }
    // None free: the frame is left out.
    if (!b) continue;
    if (!b->paint.pixels) {
      b->memory.resize(std::size_t(bsize.width) * std::size_t(bsize.height));
      for (uint32_t& p : b->memory) p = rng();
      b->paint.pixels = b->memory.data();
      b->paint.width = bsize.width;
      b->paint.height = bsize.height;
    }
    const bool anew = wlpaint_draw(&b->paint, &frame);
    ASSERT_EQ(first_difference(b->paint.pixels, want, bsize.width), "") << "in the buffer drawn";

    // The commit: the compositor takes the damage from the buffer into its copy.
    if (reshaped) screen.assign(want.size(), 0x00123456u);
    WlPaintRect damage = {0, 0, bsize.width, bsize.height};
    if (!anew && !reshaped && !committed.empty()) damage = wlpaint_band(b->paint, changes.first, changes.last);
    for (int32_t y = damage.y; y < damage.y + damage.height; ++y)
      for (int32_t x = damage.x; x < damage.x + damage.width; ++x)
        screen[std::size_t(y) * std::size_t(bsize.width) + std::size_t(x)] =
            b->paint.pixels[std::size_t(y) * std::size_t(bsize.width) + std::size_t(x)];
    ASSERT_EQ(first_difference(screen.data(), want, bsize.width), "")
        << "on the screen after a damage of " << damage.width << " x " << damage.height << " at (" << damage.x
        << ", " << damage.y << ")";
    b->busy = true;
    committed = pixels;
    reshaped = false;
  }
  forget();
  wlpaint_free_changes(&changes);
}

const Session kSessions[] = {
    {"a frame of odd size at scales 1 to 6, centred with margins",
     {{13, 7}, {6, 11}},
     {{13, 7}, {29, 17}, {41, 22}, {70, 30}, {80, 50}},
     300},
    {"a buffer smaller than the frame: the picture cut on each side",
     {{13, 7}, {9, 9}},
     {{10, 7}, {13, 5}, {9, 4}, {14, 6}, {8, 12}},
     300},
    {"rows longer than the piece an enlarged row is built in",
     {{600, 3}, {301, 2}},
     {{600, 3}, {1201, 7}, {1805, 10}, {0, 0}},
     120},
    {"blocks wider than the piece", {{2, 1}, {1, 1}}, {{2100, 1050}, {2, 1}, {0, 0}}, 12},
};

TEST_P(WlPaintFrames, BufferAndScreenAreTheRendering) {
  for (std::size_t i = 0; i < std::size(kSessions); ++i) run(kSessions[i], GetParam(), 7316u + uint32_t(i));
}

INSTANTIATE_TEST_SUITE_P(Buffers, WlPaintFrames, ::testing::Values(1, 2, 3));

// The rows and spans that changed, and the damage band cut to a buffer smaller than the picture.
TEST(WlPaintBand, RowsThatChangedAndTheirPixels) {
  uint32_t a[12] = {}, b[12] = {};
  Image frame = {};
  frame.width = 3;
  frame.height = 4;
  frame.pixels = a;
  WlPaintChanges c = {};
  EXPECT_FALSE(wlpaint_changes(&c, &frame, b));
  b[4] = 1;   // row 1, column 1
  b[9] = 1;   // row 3, columns 0 and 2
  b[11] = 1;
  ASSERT_TRUE(wlpaint_changes(&c, &frame, b));
  EXPECT_EQ(c.first, 1);
  EXPECT_EQ(c.last, 3);
  EXPECT_EQ(c.rows[1].left, 1);
  EXPECT_EQ(c.rows[1].right, 1);
  EXPECT_GT(c.rows[2].left, c.rows[2].right);
  EXPECT_EQ(c.rows[3].left, 0);
  EXPECT_EQ(c.rows[3].right, 2);
  ASSERT_TRUE(wlpaint_changes(&c, &frame, nullptr));
  EXPECT_EQ(c.first, 0);
  EXPECT_EQ(c.last, 3);
  wlpaint_free_changes(&c);

  WlPaintBuffer buffer = {};
  buffer.width = 20;
  buffer.height = 9;
  buffer.framed = winfit_layout(20, 9, 3, 4);  // scale 2 at (7, 0)
  const WlPaintRect r = wlpaint_band(buffer, 1, 2);
  EXPECT_EQ(r.x, 7);
  EXPECT_EQ(r.y, 2);
  EXPECT_EQ(r.width, 6);
  EXPECT_EQ(r.height, 4);
  buffer.width = 2;
  buffer.height = 3;
  buffer.framed = winfit_layout(2, 3, 3, 4);  // scale 1 at (-1, -1): cut
  const WlPaintRect cut = wlpaint_band(buffer, 0, 3);
  EXPECT_EQ(cut.x, 0);
  EXPECT_EQ(cut.y, 0);
  EXPECT_EQ(cut.width, 2);
  EXPECT_EQ(cut.height, 3);
}

}  // namespace
