#pragma once
// Graphs and every draw operation of the platform layer. Everything is drawn in software into the
// back buffer (compositor.h); the host presents it. All calls come from the engine's one thread.
//
// Graphs are pictures ready for drawing: 32-bit B, G, R, A pixels. Handles are int, -1 for none;
// every handle is used once only (a deleted handle is rejected by every later call and never
// names another graph, also across delete_all_graphs).
//
// Results: 0 = done, -1 = bad handle, bad argument or lost graphics device (while
// kit_graphics_lost() of kit.h reports a loss every draw returns -1 and draws nothing).
//
// Pixel rules of every draw (documented here once; the tests check them in table form):
// - Blend mode 1 with parameter p (0..255) is the only blend mode. For each drawn texel with
//   colour s and alpha t: effective alpha a = R(T * p), where T = t with transparency (trans 1)
//   and T = 255 without (trans 0, "opaque"); R(x) = x / 255 rounded to nearest (no ties occur).
//   With draw brightness (br, bg, bb) the colour first becomes s' = R(s * b) per channel.
//   Out colour = R(s' * a + d * (255 - a)) per channel; the back buffer's alpha stays 255.
//   p = 0 or a = 0 leaves the pixel as it was; a = 255 writes s' exactly.
// - Unscaled draws (draw_graph, draw_graph_part) copy texels to integer positions exactly.
// - Scaled draws (stretched, rotated, quad) sample bilinearly at texel centres with clamp to edge:
//   the destination pixel (X, Y) takes the picture at its centre (X + 0.5, Y + 0.5) mapped into the
//   picture, minus 0.5 texel, in 16.16 fixed point (rounded down). With the fractions fx, fy as
//   8-bit weights (0..255): v = (top * (256 - fy) + bottom * fy) >> 1 per channel, then
//   c = (v_left * (256 - fx) + v_right * fx + 16384) >> 15. Colour and alpha are interpolated
//   alike (not premultiplied), then blended as above. A stretch to the picture's own size copies
//   exactly. Rotated and quad draws take the position of the first covered pixel of each row and
//   step it along the row by the map's change per pixel, rounded to 1/65536.
// - Coverage: a destination pixel is drawn when its centre maps inside the picture (rotated) or
//   lies inside the quad (quad: two triangles top-left/top-right/bottom-left and
//   top-right/bottom-right/bottom-left; pixels on the shared diagonal belong to the second).
// - Rule draw: level g of the rule at the texel (see make_rule_graph_from_soft_image), border p,
//   range r: coverage c = 255 where g >= p else 0 for r <= 1; otherwise
//   c = clamp(f * g - (f + 1) * p + 255, 0, 255) with f = 4 for r <= 64, 2 for r <= 128, else 1.
//   The texel's effective alpha becomes R(a * c).
// - Clipping: every draw is clipped to the back buffer; nothing outside it is read or written.
#include <cstdint>
#include <string>

// ---- graphs ----------------------------------------------------------------------------------
// An empty w x h graph (all pixels 0: black, alpha 0). -1 for sizes outside 1..kMaxImageSide.
int make_graph(int w, int h);
// A graph with the soft image's pixels. ARGB: as stored; XRGB: alpha 255 whatever the fourth byte
// says; palette: each index through the palette (r, g, b, a). -1 for a bad image.
int make_graph_from_soft_image(int image);
// A rule graph for draw_graph_with_rule. Level of a pixel: (R + G + B) / 3 (integer division) of
// an ARGB/XRGB pixel, of the palette entry of a palette pixel; alpha is ignored. As a picture the
// rule graph shows its levels as opaque grey. -1 for a bad image.
int make_rule_graph_from_soft_image(int image);
// Loads a PNG, JPEG or BMP picture (kit path, read through image_decode.h's picture reader).
int load_graph(const std::string& kit_path);
int load_graph_from_memory(const void* data, size_t size);
// 1 when the picture the graph was loaded from decoded with damage (a JPEG whose data the decoder
// found corrupt: the graph holds what it made of it), 0 otherwise, -1 for a bad handle.
int get_graph_decode_damage(int graph);
// 0 = freed, -1 for -1 or a bad handle.
int delete_graph(int graph);
// Every graph becomes invalid (also rule graphs and graphs made from files). Returns 0.
int delete_all_graphs();
// 0 = done (*w, *h set), -1 for a bad handle (then 0, 0).
int get_graph_size(int graph, int* w, int* h);
// Direct access for producers of pictures (movies, the compositor's own tests): the graph's
// pixels, B G R A, pitch width x 4; nullptr for a bad handle. For a rule graph, changing the
// pixels does not change its levels.
uint8_t* get_graph_pixels(int graph);
// 1 for a live graph handle, 0 otherwise.
int is_graph_valid(int graph);

// ---- draw state ------------------------------------------------------------------------------
// mode 1 (alpha blend) with parameter 0..255 (clamped). Other modes: -1, state unchanged.
int set_blend_mode(int mode, int param);
int get_blend_param();
// Per-channel colour multiply 0..255 (clamped) for every graph draw. (255, 255, 255) = none.
int set_draw_brightness(int r, int g, int b);
// 1 = bilinear (the only filter; recorded). Returns 0.
int set_texture_filter(int mode);

// ---- draws into the back buffer ------------------------------------------------------------
// Whole back buffer := black. Also returns -1 while the device is lost.
int clear_draw_target();
// Graph's top-left at (x, y).
int draw_graph(int x, int y, int graph, int trans);
// The w x h part at (sx, sy) of the graph, top-left at (x, y). w < 1 or h < 1 draws nothing
// (result 0); the part is clipped to the graph.
int draw_graph_part(int x, int y, int sx, int sy, int w, int h, int graph, int trans);
// The whole graph stretched onto x1 <= X < x2, y1 <= Y < y2. x2 <= x1 or y2 <= y1 draws nothing
// (result 0).
int draw_graph_stretched(int x1, int y1, int x2, int y2, int graph, int trans);
// The graph's centre (w / 2, h / 2) at (cx, cy), scaled by scale, turned by angle radians
// (clockwise on the screen: x' = x cos - y sin, y' = x sin + y cos with y down). A scale below
// 1e-6 or not finite draws nothing (result 0).
int draw_graph_rotated(int cx, int cy, double scale, double angle, int graph, int trans);
// The graph's corners top-left, top-right, bottom-right, bottom-left go to the four points given
// (any order: mirrored orders draw mirrored pictures).
int draw_graph_quad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph,
                    int trans);
// The graph at (x, y) masked by the rule graph with border 0..255 and range (pixel rules above).
// The rule is read at the same texel as the graph; a rule of another size is scaled to the graph
// (nearest texel). -1 for a bad graph or a bad rule graph.
int draw_graph_with_rule(int x, int y, int graph, int rule_graph, int border, int range, int trans);
// Box x1 <= X < x2, y1 <= Y < y2 (corners ordered) in colour 0xRRGGBB (the top byte is ignored),
// blended with the blend parameter; filled 0 draws the one-pixel outline only.
int draw_box(int x1, int y1, int x2, int y2, uint32_t colour, int filled);

// Shift-JIS text in the kit's default font (font.h: set_default_font_size, get_text_width) with
// its top-left at (x, y), colour 0xRRGGBB blended by the glyphs' coverage, no edge; clipped.
int draw_text(int x, int y, const std::string& text_sjis, uint32_t colour);

// ---- capture -----------------------------------------------------------------------------------
// Copies the rectangle x1 <= X < x2, y1 <= Y < y2 of the last composed frame to (0, 0) of the
// graph, clipped to the back buffer and the graph; copied pixels get alpha 255. The last composed
// frame is the back buffer as it was at the last present_frame when something was drawn since,
// else the back buffer as it is. -1 for a bad graph, an empty rectangle or a lost device.
int capture_screen_to_graph(int x1, int y1, int x2, int y2, int graph);
// The same into a 32-bit soft image (ARGB or XRGB).
int capture_screen_to_soft_image(int x1, int y1, int x2, int y2, int image);

// Program start for the graphs: every graph deleted, blend and brightness back to their
// defaults. Handles stay unique: none given before is given again.
void reset_graphs();
