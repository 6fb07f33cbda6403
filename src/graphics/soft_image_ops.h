#pragma once
// CPU-side operations on soft images (B, G, R, A bytes, pitch width x 4). Every routine
// accepts -1 and stale handles safely and clips to both pictures: nothing is read or written
// outside them.
#include <cstdint>

// New ARGB (or XRGB) copy of the source; -1 when the source is bad.
int DuplicateSoftImage(int source);
int DuplicateSoftImageNoAlpha(int source);
// Plain copies (alpha included), clipped.
int BlitSoftImage(int dest, int x, int y, int source);
int BlitSoftImageRect(int dest, int x, int y, int source, int x1, int y1, int x2, int y2);
// d := (d * (255 - a) + s * a) >> 8 for B, G, R; destination alpha unchanged. 1 for a bad handle.
int BlendSoftImage(int dest, int x, int y, int source);
// As BlendSoftImage, skipping transparent source pixels; destination alpha := max of both.
int BlendSoftImageMaxAlpha(int dest, int x, int y, int source);
// As BlendSoftImage (the engine calls these where the source should lie inside; they clip too).
int BlendSoftImageNoClip(int dest, int x, int y, int source);
int BlendSoftImageRect(int dest, int x, int y, int source, int sx, int sy, int w, int h);
// Where the 8-bit mask m is not 0, all four bytes: d := ((255 - m) * d + m * s) >> 8. The
// pictures are walked over their common size.
int BlendSoftImageByMask(int dest, int source, int mask);
// flag 0: destination B, G, R := (B + G + R) / 3 of the source; alpha unchanged.
int CopySoftImageAsGrey(int dest, int x, int y, int source, int flag);
// Fills x1 <= x < x2, y1 <= y < y2 with 0xAARRGGBB (corners ordered, clipped).
int FillSoftImageRect(int image, int x1, int y1, int x2, int y2, uint32_t colour);
// One-pixel border of that rectangle.
int OutlineSoftImageRect(int image, int x1, int y1, int x2, int y2, uint32_t colour);
// The pixels of an ARGB or XRGB image as 32-bit words 0xAARRGGBB (pitch width words), with its
// size in *w, *h (either may be null). nullptr and a size of 0 x 0 for -1, a bad handle or a
// palette image.
uint32_t* SoftImagePixels32(int image, int* w, int* h);
