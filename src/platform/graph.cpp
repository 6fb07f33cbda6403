// Graphs and the draw operations of the software compositor. The pixel rules are written in
// graph.h; the row loops are in compositor_kernels_*.cpp.
#include "platform/graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/compositor_internal.h"
#include "platform/font.h"
#include "platform/image_decode.h"
#include "platform/image_store.h"
#include "platform/kit.h"
#include "platform/movie.h"
#include "platform/movie_internal.h"

namespace {

struct Graph {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // B G R A bytes, pitch width * 4
  std::vector<uint8_t> levels;   // rule graphs only: one level per pixel
  bool decode_damage = false;    // loaded from a picture that decoded with damage
};

// Graph handles count up from 1, one per graph, never reused (also not after
// delete_all_graphs); soft-image handles start above this range.
constexpr int kLastGraphHandle = 0x3fffffff;
int g_next_graph = 1;
std::unordered_map<int, std::unique_ptr<Graph>> g_graphs;

struct DrawState {
  int param = 255;
  int bright[3] = {255, 255, 255};  // b, g, r
} g_state;

// Scratch rows reused by every draw.
std::vector<uint32_t> g_row;
std::vector<uint16_t> g_vrow;
std::vector<int32_t> g_index;
std::vector<uint16_t> g_weight;
std::vector<uint8_t> g_levels;

Graph* find_graph(int graph) {
  if (graph < 1 || graph > kLastGraphHandle) return nullptr;
  auto it = g_graphs.find(graph);
  return it == g_graphs.end() ? nullptr : it->second.get();
}

int add_graph(std::unique_ptr<Graph> g) {
  if (g_next_graph > kLastGraphHandle) return -1;  // every handle used once: none left
  int handle = g_next_graph++;
  g_graphs.emplace(handle, std::move(g));
  return handle;
}

std::unique_ptr<Graph> new_graph(int w, int h) {
  if (!image_size_ok(w, h)) return nullptr;
  auto g = std::make_unique<Graph>();
  g->width = w;
  g->height = h;
  g->pixels.assign(size_t(w) * size_t(h), 0);
  return g;
}

// Rule level of a pixel: (R + G + B) / 3.
inline uint8_t grey_level(uint32_t c) {
  return uint8_t((((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3);
}

BlendRowParams blend_params(int trans) {
  BlendRowParams p;
  p.param = g_state.param;
  p.trans = trans ? 1 : 0;
  for (int c = 0; c < 3; ++c) p.bright[c] = g_state.bright[c];
  p.has_bright = g_state.bright[0] != 255 || g_state.bright[1] != 255 || g_state.bright[2] != 255;
  return p;
}

uint32_t* scratch_row(int n) {
  if (int(g_row.size()) < n) g_row.resize(size_t(n));
  return g_row.data();
}

// Clips a w x h rectangle drawn at (x, y) from (sx, sy) against the back buffer. false when
// nothing is left.
bool clip_to_back_buffer(int64_t& x, int64_t& y, int64_t& sx, int64_t& sy, int64_t& w, int64_t& h) {
  int bw, bh;
  compositor_size(&bw, &bh);
  if (x < 0) { sx -= x; w += x; x = 0; }
  if (y < 0) { sy -= y; h += y; y = 0; }
  if (x + w > bw) w = bw - x;
  if (y + h > bh) h = bh - y;
  return w > 0 && h > 0;
}

// 16.16 source position of destination pixel k of n spanning a picture side of size s
// (texel-centre mapping): floor(((k + 0.5) * s / n - 0.5) * 65536).
inline int64_t stretch_coord(int64_t k, int64_t n, int64_t s) {
  return ((2 * k + 1) * s * 65536) / (2 * n) - 32768;
}

int64_t to_fixed(double u) {
  double f = std::floor(u * 65536.0);
  if (f < -1e15) return int64_t(-1e15);
  if (f > 1e15) return int64_t(1e15);
  return int64_t(f);
}

// A per-pixel step in 16.16 fixed point, bounded so that a row of any length stays far from
// overflowing (2^40 is a step of 16 million texels per pixel, far beyond any picture).
int64_t step_fixed(double d) {
  double f = d * 65536.0;
  if (!(f > -1099511627776.0)) return -1099511627776;
  if (!(f < 1099511627776.0)) return 1099511627776;
  return std::llround(f);
}

// Samples n pixels of a row whose 16.16 source positions start at (u, v) and step by (du, dv).
void sample_row(const Graph& g, int64_t u, int64_t v, int64_t du, int64_t dv, int n, uint32_t* out) {
  compositor_kernels().sample_row(out, g.pixels.data(), g.width, g.height, u, v, du, dv, n);
}

// Columns [xa, xb) of a row inside a convex region: a first guess from the region's linear
// bounds, then corrected by the exact test inside(X), so that the result is the exact test's.
template <typename Inside>
bool find_span(int x0, int x1, double guess_lo, double guess_hi, Inside inside, int* xa, int* xb) {
  if (!(guess_lo <= guess_hi)) return false;
  double lo = std::max<double>(x0, std::floor(guess_lo)), hi = std::min<double>(x1, std::ceil(guess_hi) + 1);
  if (hi <= lo) {
    // The guess may miss a sliver by a rounding step: look at its neighbours.
    lo = std::max<double>(x0, std::floor(guess_lo) - 1);
    hi = std::min<double>(x1, lo + 3);
    if (hi <= lo) return false;
  }
  int a = int(lo), b = int(hi);
  while (a < b && !inside(a)) ++a;
  if (a == b) return false;
  while (a > x0 && inside(a - 1)) --a;
  int e = a + 1;
  // b is at most a few pixels past the end: walk back, then forward.
  e = std::max(e, std::min(b, x1));
  while (e > a + 1 && !inside(e - 1)) --e;
  while (e < x1 && inside(e)) ++e;
  *xa = a;
  *xb = e;
  return true;
}

// Bounds of X where lo <= f0 + fd * X <= hi (a guess; find_span makes it exact).
void linear_bounds(double f0, double fd, double lo, double hi, double* xlo, double* xhi) {
  if (fd == 0) {
    if (f0 < lo || f0 > hi) { *xlo = 1; *xhi = 0; }
    return;
  }
  double a = (lo - f0) / fd, b = (hi - f0) / fd;
  if (a > b) std::swap(a, b);
  *xlo = std::max(*xlo, a);
  *xhi = std::min(*xhi, b);
}

// Blends a sampled run at columns [xa, xb) of row y.
void blend_run(int y, int xa, int xb, const uint32_t* row, const BlendRowParams& p) {
  int bw, bh;
  compositor_size(&bw, &bh);
  compositor_kernels().blend_row(compositor_target(false) + size_t(y) * bw + xa, row, xb - xa, p);
}

}  // namespace

// ---- graphs ----------------------------------------------------------------------------------

int make_graph(int w, int h) {
  auto g = new_graph(w, h);
  return g ? add_graph(std::move(g)) : -1;
}

int make_graph_from_soft_image(int image) {
  SoftImageData* img = soft_image_data(image);
  if (!img) return -1;
  auto g = new_graph(img->width, img->height);
  if (!g) return -1;
  size_t n = size_t(img->width) * img->height;
  if (img->format == kSoftImagePalette) {
    for (size_t i = 0; i < n; ++i) g->pixels[i] = img->palette[img->pixels[i]];
  } else {
    std::memcpy(g->pixels.data(), img->pixels.data(), n * 4);
    if (img->format == kSoftImageXrgb)
      for (size_t i = 0; i < n; ++i) g->pixels[i] |= 0xff000000u;
  }
  return add_graph(std::move(g));
}

int make_rule_graph_from_soft_image(int image) {
  SoftImageData* img = soft_image_data(image);
  if (!img) return -1;
  auto g = new_graph(img->width, img->height);
  if (!g) return -1;
  size_t n = size_t(img->width) * img->height;
  g->levels.resize(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c;
    if (img->format == kSoftImagePalette)
      c = img->palette[img->pixels[i]];
    else
      std::memcpy(&c, img->pixels.data() + i * 4, 4);
    uint8_t level = grey_level(c);
    g->levels[i] = level;
    g->pixels[i] = 0xff000000u | (uint32_t(level) << 16) | (uint32_t(level) << 8) | level;
  }
  return add_graph(std::move(g));
}

int load_graph_from_memory(const void* data, size_t size) {
  DecodedImage pic;
  if (!decode_image(data, size, &pic)) return -1;
  auto g = new_graph(pic.width, pic.height);
  if (!g) return -1;
  std::memcpy(g->pixels.data(), pic.bgra.data(), pic.bgra.size());
  g->decode_damage = pic.damage_warnings > 0;
  return add_graph(std::move(g));
}

int get_graph_decode_damage(int graph) {
  const Graph* g = find_graph(graph);
  return g ? (g->decode_damage ? 1 : 0) : -1;
}

int load_graph(const std::string& kit_path) {
  // The kit opens movie files as graphs.
  if (is_movie_file_name(kit_path)) return open_movie_graph(kit_path);
  std::vector<uint8_t> bytes;
  if (read_picture_file(kit_path, bytes) != 0) return -1;
  return load_graph_from_memory(bytes.data(), bytes.size());
}

int delete_graph(int graph) {
  if (!find_graph(graph)) return -1;
  g_graphs.erase(graph);
  movie_graph_deleted(graph);
  return 0;
}

int delete_all_graphs() {
  g_graphs.clear();
  movie_all_graphs_deleted();
  return 0;
}

int get_graph_size(int graph, int* w, int* h) {
  Graph* g = find_graph(graph);
  if (w) *w = g ? g->width : 0;
  if (h) *h = g ? g->height : 0;
  return g ? 0 : -1;
}

uint8_t* get_graph_pixels(int graph) {
  Graph* g = find_graph(graph);
  return g ? reinterpret_cast<uint8_t*>(g->pixels.data()) : nullptr;
}

int is_graph_valid(int graph) { return find_graph(graph) ? 1 : 0; }

// ---- draw state ------------------------------------------------------------------------------

int set_blend_mode(int mode, int param) {
  if (mode != 1) return -1;
  g_state.param = std::clamp(param, 0, 255);
  return 0;
}

int get_blend_param() { return g_state.param; }

int set_draw_brightness(int r, int g, int b) {
  g_state.bright[0] = std::clamp(b, 0, 255);
  g_state.bright[1] = std::clamp(g, 0, 255);
  g_state.bright[2] = std::clamp(r, 0, 255);
  return 0;
}

int set_texture_filter(int) { return 0; }

// ---- draws -----------------------------------------------------------------------------------

namespace {
// While the window is minimised nobody sees the back buffer: a draw checks its arguments and
// keeps a movie going as always, but writes no pixel.
bool unseen() { return kit_window_minimised() != 0; }
}  // namespace

int clear_draw_target() {
  if (kit_graphics_lost()) return -1;
  if (unseen()) return 0;
  int bw, bh;
  compositor_size(&bw, &bh);
  uint32_t* back = compositor_target(true);
  compositor_kernels().fill_row(back, bw * bh, 0xff000000u);
  return 0;
}

int draw_graph_part(int x, int y, int sx, int sy, int w, int h, int graph, int trans) {
  if (kit_graphics_lost()) return -1;
  movie_before_draw(graph);
  Graph* g = find_graph(graph);
  if (!g) return -1;
  if (w < 1 || h < 1 || g_state.param == 0 || unseen()) return 0;
  int64_t X = x, Y = y, SX = sx, SY = sy, W = w, H = h;
  // Clip the part to the graph.
  if (SX < 0) { X -= SX; W += SX; SX = 0; }
  if (SY < 0) { Y -= SY; H += SY; SY = 0; }
  if (SX + W > g->width) W = g->width - SX;
  if (SY + H > g->height) H = g->height - SY;
  if (W <= 0 || H <= 0) return 0;
  if (!clip_to_back_buffer(X, Y, SX, SY, W, H)) return 0;
  int bw, bh;
  compositor_size(&bw, &bh);
  BlendRowParams p = blend_params(trans);
  const CompositorKernels& k = compositor_kernels();
  uint32_t* back = compositor_target(false);
  for (int64_t r = 0; r < H; ++r)
    k.blend_row(back + size_t(Y + r) * bw + X, g->pixels.data() + size_t(SY + r) * g->width + SX,
                int(W), p);
  return 0;
}

int draw_graph(int x, int y, int graph, int trans) {
  Graph* g = find_graph(graph);
  if (!g) return -1;
  return draw_graph_part(x, y, 0, 0, g->width, g->height, graph, trans);
}

int draw_graph_stretched(int x1, int y1, int x2, int y2, int graph, int trans) {
  if (kit_graphics_lost()) return -1;
  movie_before_draw(graph);
  Graph* g = find_graph(graph);
  if (!g) return -1;
  int64_t W = int64_t(x2) - x1, H = int64_t(y2) - y1;
  if (W <= 0 || H <= 0 || g_state.param == 0 || unseen()) return 0;
  if (W == g->width && H == g->height) return draw_graph_part(x1, y1, 0, 0, g->width, g->height, graph, trans);
  int bw, bh;
  compositor_size(&bw, &bh);
  int64_t vx0 = std::max<int64_t>(x1, 0), vx1 = std::min<int64_t>(x2, bw);
  int64_t vy0 = std::max<int64_t>(y1, 0), vy1 = std::min<int64_t>(y2, bh);
  if (vx1 <= vx0 || vy1 <= vy0) return 0;
  int n = int(vx1 - vx0);
  // Column table over the visible columns.
  g_index.resize(size_t(n));
  g_weight.resize(size_t(n));
  for (int i = 0; i < n; ++i)
    clamp_coord(stretch_coord(vx0 + i - x1, W, g->width), g->width, &g_index[i], &g_weight[i]);
  int lo = g_index[0], hi_needed = g_index[n - 1] + 1;  // indices grow with the column
  int hi = std::min(hi_needed, g->width - 1);
  int span = hi - lo + 1;
  for (int i = 0; i < n; ++i) g_index[i] -= lo;
  g_vrow.resize(size_t(span + 1) * 4 + 8);
  uint32_t* row = scratch_row(n);
  BlendRowParams p = blend_params(trans);
  const CompositorKernels& k = compositor_kernels();
  uint32_t* back = compositor_target(false);
  int32_t last_j = -1;
  uint16_t last_fy = 0;
  for (int64_t Y = vy0; Y < vy1; ++Y) {
    int32_t j0;
    uint16_t fy;
    clamp_coord(stretch_coord(Y - y1, H, g->height), g->height, &j0, &fy);
    if (j0 != last_j || fy != last_fy) {
      int j1 = std::min(j0 + 1, g->height - 1);
      k.lerp_rows(g_vrow.data(), g->pixels.data() + size_t(j0) * g->width + lo,
                  g->pixels.data() + size_t(j1) * g->width + lo, span, fy);
      if (hi < hi_needed)  // the right edge: the next texel repeats the last one (weight 0)
        std::memcpy(g_vrow.data() + size_t(span) * 4, g_vrow.data() + size_t(span - 1) * 4, 8);
      last_j = j0;
      last_fy = fy;
    }
    k.lerp_cols(row, g_vrow.data(), g_index.data(), g_weight.data(), n);
    k.blend_row(back + size_t(Y) * bw + vx0, row, n, p);
  }
  return 0;
}

int draw_graph_rotated(int cx, int cy, double scale, double angle, int graph, int trans) {
  if (kit_graphics_lost()) return -1;
  movie_before_draw(graph);
  Graph* g = find_graph(graph);
  if (!g) return -1;
  if (!(scale >= 1e-6) || !std::isfinite(scale) || !std::isfinite(angle) || g_state.param == 0 || unseen()) return 0;
  double c = std::cos(angle), s = std::sin(angle);
  double hw = g->width / 2.0, hh = g->height / 2.0;
  double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
  for (int corner = 0; corner < 4; ++corner) {
    double dx = ((corner & 1) ? hw : -hw) * scale, dy = ((corner & 2) ? hh : -hh) * scale;
    double X = cx + dx * c - dy * s, Y = cy + dx * s + dy * c;
    minx = std::min(minx, X);
    maxx = std::max(maxx, X);
    miny = std::min(miny, Y);
    maxy = std::max(maxy, Y);
  }
  int bw, bh;
  compositor_size(&bw, &bh);
  int x0 = int(std::max(0.0, std::floor(minx) - 1)), x1 = int(std::min<double>(bw, std::ceil(maxx) + 1));
  int y0 = int(std::max(0.0, std::floor(miny) - 1)), y1 = int(std::min<double>(bh, std::ceil(maxy) + 1));
  const double w = g->width, h = g->height;
  // Source position of pixel X on row Y: sx = A X + B, sy = C X + D (the picture centre at
  // (cx, cy), pixel centres at + 0.5).
  const double A = c / scale, C = -s / scale;
  const int64_t du = step_fixed(A), dv = step_fixed(C);
  BlendRowParams p = blend_params(trans);
  for (int Y = y0; Y < y1; ++Y) {
    double dy = Y + 0.5 - cy;
    double B = ((0.5 - cx) * c + dy * s) / scale + hw, D = (-(0.5 - cx) * s + dy * c) / scale + hh;
    auto inside = [&](int X) {
      double sx = A * X + B, sy = C * X + D;
      return sx >= 0 && sx < w && sy >= 0 && sy < h;
    };
    double lo = -1e18, hi = 1e18;
    linear_bounds(B, A, 0, w, &lo, &hi);
    linear_bounds(D, C, 0, h, &lo, &hi);
    int xa, xb;
    if (!find_span(x0, x1, lo, hi, inside, &xa, &xb)) continue;
    uint32_t* row = scratch_row(xb - xa);
    sample_row(*g, to_fixed(A * xa + B - 0.5), to_fixed(C * xa + D - 0.5), du, dv, xb - xa, row);
    blend_run(Y, xa, xb, row, p);
  }
  return 0;
}

int draw_graph_quad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph,
                    int trans) {
  if (kit_graphics_lost()) return -1;
  movie_before_draw(graph);
  Graph* g = find_graph(graph);
  if (!g) return -1;
  if (g_state.param == 0 || unseen()) return 0;
  struct Pt { double x, y; };
  const Pt P[4] = {{double(x1), double(y1)}, {double(x2), double(y2)}, {double(x3), double(y3)},
                   {double(x4), double(y4)}};
  const double w = g->width, h = g->height;
  const Pt T[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  // Triangle A: top-left, top-right, bottom-left; triangle B: top-right, bottom-right, bottom-left.
  const int tri[2][3] = {{0, 1, 3}, {1, 2, 3}};
  auto cross = [](Pt a, Pt b, Pt q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
  double area[2];
  for (int t = 0; t < 2; ++t) area[t] = cross(P[tri[t][0]], P[tri[t][1]], P[tri[t][2]]);
  double minx = P[0].x, maxx = P[0].x, miny = P[0].y, maxy = P[0].y;
  for (const Pt& q : P) {
    minx = std::min(minx, q.x);
    maxx = std::max(maxx, q.x);
    miny = std::min(miny, q.y);
    maxy = std::max(maxy, q.y);
  }
  int bw, bh;
  compositor_size(&bw, &bh);
  int X0 = int(std::max(0.0, minx)), X1 = int(std::min<double>(bw, maxx + 1));
  int Y0 = int(std::max(0.0, miny)), Y1 = int(std::min<double>(bh, maxy + 1));
  BlendRowParams p = blend_params(trans);
  for (int t = 0; t < 2; ++t) {
    if (area[t] == 0) continue;
    const Pt &a = P[tri[t][0]], &b = P[tri[t][1]], &c = P[tri[t][2]];
    const Pt &ta = T[tri[t][0]], &tb = T[tri[t][1]], &tc = T[tri[t][2]];
    const double sign = area[t] > 0 ? 1 : -1;
    // Barycentric weights are linear along a row: weight = (k0 + k1 X) / area.
    auto edge = [](Pt e0, Pt e1, double y, double* k0, double* k1) {
      // cross(e0, e1, (X + 0.5, y)) = (e1.x - e0.x)(y - e0.y) - (e1.y - e0.y)(X + 0.5 - e0.x)
      *k1 = -(e1.y - e0.y);
      *k0 = (e1.x - e0.x) * (y - e0.y) - (e1.y - e0.y) * (0.5 - e0.x);
    };
    // The weights' change per pixel, and so the texture steps, are the same on every row.
    double k1a = -(c.y - b.y), k1b = -(a.y - c.y), k1c = -(b.y - a.y);
    double dudx = (k1a * ta.x + k1b * tb.x + k1c * tc.x) / area[t];
    double dvdx = (k1a * ta.y + k1b * tb.y + k1c * tc.y) / area[t];
    const int64_t du = step_fixed(dudx), dv = step_fixed(dvdx);
    for (int Y = Y0; Y < Y1; ++Y) {
      Pt q0{0, Y + 0.5};
      double a0, a1, b0, b1, c0, c1;
      edge(b, c, q0.y, &a0, &a1);
      edge(c, a, q0.y, &b0, &b1);
      edge(a, b, q0.y, &c0, &c1);
      // Exact test with the numerators (pixel centres and corners are exact in doubles).
      auto inside = [&](int X) {
        Pt q{X + 0.5, q0.y};
        double ea = cross(b, c, q) * sign, eb = cross(c, a, q) * sign, ec = cross(a, b, q) * sign;
        if (ea < 0 || eb < 0 || ec < 0) return false;
        return !(t == 0 && ea == 0);  // the shared diagonal belongs to triangle B
      };
      double lo = -1e18, hi = 1e18;
      linear_bounds(a0 * sign, a1 * sign, 0, 1e300, &lo, &hi);
      linear_bounds(b0 * sign, b1 * sign, 0, 1e300, &lo, &hi);
      linear_bounds(c0 * sign, c1 * sign, 0, 1e300, &lo, &hi);
      int xa, xb;
      if (!find_span(X0, X1, lo, hi, inside, &xa, &xb)) continue;
      double wa = (a0 + a1 * xa) / area[t], wb = (b0 + b1 * xa) / area[t], wc = (c0 + c1 * xa) / area[t];
      double u = wa * ta.x + wb * tb.x + wc * tc.x - 0.5, v = wa * ta.y + wb * tb.y + wc * tc.y - 0.5;
      uint32_t* row = scratch_row(xb - xa);
      sample_row(*g, to_fixed(u), to_fixed(v), du, dv, xb - xa, row);
      blend_run(Y, xa, xb, row, p);
    }
  }
  return 0;
}

int draw_graph_with_rule(int x, int y, int graph, int rule_graph, int border, int range, int trans) {
  if (kit_graphics_lost()) return -1;
  movie_before_draw(graph);
  Graph* g = find_graph(graph);
  Graph* r = find_graph(rule_graph);
  if (!g || !r) return -1;
  if (g_state.param == 0 || unseen()) return 0;
  // A plain graph as rule: the grey levels of its pixels as they are now.
  const bool plain = r->levels.empty();
  RuleRowParams rp;
  rp.border = std::clamp(border, 0, 255);
  rp.hard = range <= 1;
  rp.f = range <= 64 ? 4 : (range <= 128 ? 2 : 1);
  int64_t X = x, Y = y, SX = 0, SY = 0, W = g->width, H = g->height;
  if (!clip_to_back_buffer(X, Y, SX, SY, W, H)) return 0;
  int bw, bh;
  compositor_size(&bw, &bh);
  bool same = r->width == g->width && r->height == g->height && !plain;
  if (!same) {
    g_index.resize(size_t(W));
    for (int64_t i = 0; i < W; ++i) g_index[i] = int32_t((SX + i) * r->width / g->width);
    g_levels.resize(size_t(W));
  }
  BlendRowParams p = blend_params(trans);
  const CompositorKernels& k = compositor_kernels();
  uint32_t* back = compositor_target(false);
  for (int64_t row = 0; row < H; ++row) {
    int64_t sy = SY + row;
    const uint8_t* lv;
    if (same) {
      lv = r->levels.data() + size_t(sy) * r->width + SX;
    } else {
      size_t rrow = size_t(sy * r->height / g->height) * r->width;
      if (plain) {
        for (int64_t i = 0; i < W; ++i) g_levels[i] = grey_level(r->pixels[rrow + g_index[i]]);
      } else {
        for (int64_t i = 0; i < W; ++i) g_levels[i] = r->levels[rrow + g_index[i]];
      }
      lv = g_levels.data();
    }
    k.rule_row(back + size_t(Y + row) * bw + X, g->pixels.data() + size_t(sy) * g->width + SX, lv,
               int(W), p, rp);
  }
  return 0;
}

int draw_box(int x1, int y1, int x2, int y2, uint32_t colour, int filled) {
  if (kit_graphics_lost()) return -1;
  if (g_state.param == 0 || unseen()) return 0;
  int bw, bh;
  compositor_size(&bw, &bh);
  int64_t ax = std::min(x1, x2), bx = std::max(x1, x2), ay = std::min(y1, y2), by = std::max(y1, y2);
  if (bx <= ax || by <= ay) return 0;
  uint32_t value = 0xff000000u | (colour & 0xffffffu);
  BlendRowParams p;
  p.param = g_state.param;
  p.trans = 0;
  const CompositorKernels& k = compositor_kernels();
  // One horizontal span of the box, clipped.
  auto span = [&](int64_t y, int64_t from, int64_t to) {
    if (y < 0 || y >= bh) return;
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, bw);
    if (to <= from) return;
    uint32_t* dst = compositor_target(false) + size_t(y) * bw + from;
    int n = int(to - from);
    if (p.param == 255) {
      k.fill_row(dst, n, value);
    } else {
      uint32_t* src = scratch_row(n);
      k.fill_row(src, n, value);
      k.blend_row(dst, src, n, p);
    }
  };
  if (filled) {
    for (int64_t y = std::max<int64_t>(ay, 0); y < std::min<int64_t>(by, bh); ++y) span(y, ax, bx);
  } else {
    span(ay, ax, bx);
    if (by - 1 > ay) span(by - 1, ax, bx);
    for (int64_t y = std::max<int64_t>(ay + 1, 0); y < std::min<int64_t>(by - 1, bh); ++y) {
      span(y, ax, ax + 1);
      if (bx - 1 > ax) span(y, bx - 1, bx);
    }
  }
  return 0;
}

int draw_text(int x, int y, const std::string& text_sjis, uint32_t colour) {
  if (kit_graphics_lost()) return -1;
  if (text_sjis.empty() || unseen()) return 0;
  int bw, bh;
  compositor_size(&bw, &bh);
  draw_default_font_text(compositor_target(false), bw, bh, bw, x, y, text_sjis, colour & 0xffffffu);
  return 0;
}

// ---- capture -----------------------------------------------------------------------------------

namespace {
// Copies the clipped rectangle of the last composed frame into a 32-bit store of w x h.
bool capture_into(int x1, int y1, int x2, int y2, uint32_t* out, int w, int h) {
  if (kit_graphics_lost()) return false;
  if (x2 <= x1 || y2 <= y1) return false;
  int bw, bh;
  compositor_size(&bw, &bh);
  int64_t X = x1, Y = y1, SX = 0, SY = 0;
  int64_t W = std::min<int64_t>(int64_t(x2) - x1, w), H = std::min<int64_t>(int64_t(y2) - y1, h);
  // The rectangle clipped to the back buffer lands where it would without clipping.
  if (!clip_to_back_buffer(X, Y, SX, SY, W, H)) return true;
  const uint32_t* src = compositor_capture_source();
  for (int64_t r = 0; r < H; ++r) {
    const uint32_t* s = src + size_t(Y + r) * bw + X;
    uint32_t* d = out + size_t(SY + r) * w + SX;
    for (int64_t i = 0; i < W; ++i) d[i] = s[i] | 0xff000000u;
  }
  return true;
}
}  // namespace

int capture_screen_to_graph(int x1, int y1, int x2, int y2, int graph) {
  Graph* g = find_graph(graph);
  if (!g) return -1;
  return capture_into(x1, y1, x2, y2, g->pixels.data(), g->width, g->height) ? 0 : -1;
}

int capture_screen_to_soft_image(int x1, int y1, int x2, int y2, int image) {
  SoftImageData* img = soft_image_data(image);
  if (!img || img->format == kSoftImagePalette) return -1;
  return capture_into(x1, y1, x2, y2, reinterpret_cast<uint32_t*>(img->pixels.data()), img->width,
                      img->height)
             ? 0
             : -1;
}

void reset_graphs() {
  delete_all_graphs();
  g_state = DrawState{};
  std::vector<uint32_t>().swap(g_row);
  std::vector<uint16_t>().swap(g_vrow);
  std::vector<int32_t>().swap(g_index);
  std::vector<uint16_t>().swap(g_weight);
  std::vector<uint8_t>().swap(g_levels);
}
