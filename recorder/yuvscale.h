// YUVSCALE: enlarges a picture's 4:4:4 planes (one Y, U and V sample per show pixel) into the
// 4:2:0 planes of a video frame `scale` times as wide and high, with no smoothing: every pixel
// becomes a scale x scale block of its luma, and each chroma sample is the mean of the four show
// pixels its 2 x 2 block of output pixels comes from (for an even scale one pixel, so every block
// keeps its exact colour). Plain planes and strides, so that it is tested without FFmpeg. Used by
// the video writer on the frame the encoder takes.
#pragma once
#include <cstdint>

// Three planes with their row strides in bytes.
struct YuvPlanes {
  uint8_t* data[3];
  int32_t stride[3];
};

// in: width x height per plane; out: (width * scale) x (height * scale) luma, half that chroma
// (rounded down). scale: 1 .. 8.
void yuvscale_enlarge(const YuvPlanes& in, int32_t width, int32_t height, int32_t scale, const YuvPlanes& out);
// The same, sample by sample from the definition: the reference for the tests.
void yuvscale_enlarge_reference(const YuvPlanes& in, int32_t width, int32_t height, int32_t scale,
                                const YuvPlanes& out);
