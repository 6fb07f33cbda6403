/*
 * Draws every picture of the demo in memory and returns them as a list, along with two functions
 * that fill movie frames. Each picture starts as a Canvas of straight-alpha BGRA bytes, zeroed to
 * transparent. The shape helpers (rect, disc, ellipse, arc, polygon, panel) each give paint a
 * clipping box and an inside test, and paint blends one colour "over" the pixels with 4 x 4
 * samples per pixel. Text is converted from UTF-8 to Shift JIS and its glyph coverage is blended
 * pixel by pixel. finish moves the canvas bytes into a named Picture, and MakeDemoPictures calls
 * the makers in a fixed order.
 */
#include "demo_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "demo_palette.h"
#include "platform/font.h"
#include "platform/sjis.h"

namespace demo {

namespace {

// A picture being drawn. Pixels keep straight (not premultiplied) alpha.
struct Canvas {
  // Width and height in pixels; px holds w * h * 4 bytes.
  int w, h;
  // Bytes in B, G, R, A order, as paint and blend write them. The vector starts zeroed, so an
  // untouched pixel is transparent black.
  std::vector<uint8_t> px;
  Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_ * 4, 0) {}
  // Index (y * w + x) * 4 with no bounds check. paint clamps its box and blend tests the edges
  // before calling this, so callers must do the same.
  uint8_t* at(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
};

using Shape = std::function<bool(double x, double y)>;

// Paints colour c at opacity a (0..255) "over" every pixel where the shape holds, with 4 x 4
// samples per pixel for smooth edges. Only the box x0..x1, y0..y1 (exclusive ends) is visited.
void paint(Canvas& cv, int x0, int y0, int x1, int y1, Rgb c, int a, const Shape& inside) {
  // Clamps the box to the canvas. A box wholly outside ends with x0 >= x1 or y0 >= y1, and the
  // loops then do nothing.
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, cv.w), y1 = std::min(y1, cv.h);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // Counts how many of the 16 sample points fall inside the shape. The points sit at offsets
      // 0.125, 0.375, 0.625 and 0.875 of the pixel on each axis.
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) ++hits;
      // A pixel with no hits is left alone, so the shape's colour never tints what lies outside
      // it.
      if (hits == 0) continue;
      // Coverage scales the opacity: a = 255 with 8 of 16 hits gives sa = 0.5.
      double sa = a / 255.0 * hits / 16.0;
      uint8_t* p = cv.at(x, y);
      double da = p[3] / 255.0;
      // The "over" rule for straight alpha. For example, sa = 0.5 over an opaque pixel gives oa =
      // 1, and sa = 0.5 over an empty pixel gives oa = 0.5.
      double oa = sa + da * (1.0 - sa);
      auto mix = [&](uint8_t d, uint8_t s) {
        // oa is zero only when both source and destination are transparent; returning 0 there
        // avoids dividing by zero.
        if (oa <= 0.0) return uint8_t{0};
        // Dividing by oa keeps the colour straight rather than premultiplied. With sa = 0.5 on an
        // empty pixel, v = s * 0.5 / 0.5 = s, so the colour stays full and only the alpha drops to
        // 128.
        double v = (s * sa + d * da * (1.0 - sa)) / oa;
        return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
      };
      p[0] = mix(p[0], c.b);
      p[1] = mix(p[1], c.g);
      p[2] = mix(p[2], c.r);
      // The new alpha is stored rounded, so the next shape painted here blends against it.
      p[3] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(oa * 255.0)), 0, 255));
    }
}

// Colour c at opacity sa (0..1) over the pixel at x, y.
void blend(Canvas& cv, int x, int y, Rgb c, double sa) {
  // Pixels off the canvas and zero opacity are skipped, so glyphs that hang past an edge are
  // clipped quietly.
  if (x < 0 || y < 0 || x >= cv.w || y >= cv.h || sa <= 0.0) return;
  uint8_t* p = cv.at(x, y);
  // The same "over" rule as paint, for one pixel, with the opacity given directly instead of
  // coming from coverage samples.
  const double da = p[3] / 255.0, oa = sa + da * (1.0 - sa);
  auto mix = [&](uint8_t d, uint8_t s) {
    if (oa <= 0.0) return uint8_t{0};
    const double v = (s * sa + d * da * (1.0 - sa)) / oa;
    return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
  };
  p[0] = mix(p[0], c.b);
  p[1] = mix(p[1], c.g);
  p[2] = mix(p[2], c.r);
  p[3] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(oa * 255.0)), 0, 255));
}

// Labels: UTF-8 text in the installed Japanese face (IPA P Gothic, through the platform's glyph
// rasteriser) at a size in points (pixels = points x 4 / 3).
struct Font {
  // Stays -1 until create_font returns. The destructor calls delete_font on whatever handle was
  // stored.
  int handle = -1;
  explicit Font(int points) : handle(create_font("IPAPGothic", points, false)) {}
  ~Font() { delete_font(handle); }
  // Copying is deleted so that two Font objects cannot both delete the same handle.
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
};

// Opens a font of the given size for this call alone, converts the text to Shift JIS and adds up
// each character's advance. The result is a width in pixels, used for centring and
// right-alignment.
int text_width(const std::string& utf8, int points) {
  Font f(points);
  const std::string t = utf8_to_sjis(utf8);
  int w = 0;
  // sjis_next gives the index of the next character, so a multi-byte character is counted once
  // with its full code.
  for (size_t i = 0; i < t.size(); i = sjis_next(t, i)) w += get_glyph_advance(f.handle, sjis_char_code(t, i));
  return w;
}

// The text with its top-left at (x, y).
void text(Canvas& cv, int x, int y, const std::string& utf8, int points, Rgb c) {
  Font f(points);
  // If the font cannot be made, nothing is drawn.
  if (f.handle < 0) return;
  const std::string t = utf8_to_sjis(utf8);
  // Glyphs are placed against a baseline that lies the font's ascent below the requested top, so y
  // is the top of the text line and not its baseline.
  const int baseline = y + get_font_ascent(f.handle);
  int pen = x;
  std::vector<uint8_t> bits;
  for (size_t i = 0; i < t.size(); i = sjis_next(t, i)) {
    const int code = sjis_char_code(t, i);
    GlyphBoxMetrics m;
    // The first call passes no buffer and a size of 0. Its return value sizes the buffer that the
    // second call fills, and both calls fill the metrics m.
    const int n = get_glyph_gray8(f.handle, code, &m, nullptr, 0);
    if (n > 0) {
      bits.assign(static_cast<size_t>(n), 0);
      get_glyph_gray8(f.handle, code, &m, bits.data(), n);
      // Bitmap rows are padded to a multiple of 4 bytes: a black box 13 pixels wide is read with a
      // pitch of 16.
      const int pitch = (m.black_box_x + 3) / 4 * 4;
      for (int gy = 0; gy < m.black_box_y; ++gy)
        for (int gx = 0; gx < m.black_box_x; ++gx) {
          const int level = bits[static_cast<size_t>(gy) * pitch + gx];
          // The glyph's top sits origin_y above the baseline. A level is divided by 64, so 64
          // draws the colour at full opacity and 32 at half.
          blend(cv, pen + m.origin_x + gx, baseline - m.origin_y + gy, c, level / 64.0);
        }
    }
    // The pen moves on even when a character has no bitmap (n <= 0), so blank characters still
    // take their width.
    pen += get_glyph_advance(f.handle, code);
  }
}

// The text centred in the box x0..x1, y0..y1.
void text_centred(Canvas& cv, int x0, int y0, int x1, int y1, const std::string& utf8, int points, Rgb c) {
  // Converts points to pixels at 4/3: 12 points give 16 pixels, and 13 points give 17 because of
  // integer division.
  const int px = points * 4 / 3;
  // Centres on the nominal pixel height rather than the glyph boxes, then moves one pixel up. For
  // example, a box 0..120 wide with text 40 pixels wide puts the text at x = 40.
  text(cv, (x0 + x1 - text_width(utf8, points)) / 2, (y0 + y1 - px) / 2 - 1, utf8, points, c);
}

// Every sample is inside, so each pixel of the box takes opacity a at full coverage.
void rect(Canvas& cv, int x0, int y0, int x1, int y1, Rgb c, int a = 255) {
  paint(cv, x0, y0, x1, y1, c, a, [](double, double) { return true; });
}

// The box starts one pixel before and ends two after the truncated edges, so rounding toward zero
// never cuts off the antialiased rim. For cx = 80 and r = 25 the box is 54..107.
void disc(Canvas& cv, double cx, double cy, double r, Rgb c, int a = 255) {
  paint(cv, static_cast<int>(cx - r) - 1, static_cast<int>(cy - r) - 1, static_cast<int>(cx + r) + 2,
        static_cast<int>(cy + r) + 2, c, a,
        [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
}

// Uses the same padded box as disc, with separate horizontal and vertical radii.
void ellipse(Canvas& cv, double cx, double cy, double rx, double ry, Rgb c, int a = 255) {
  paint(cv, static_cast<int>(cx - rx) - 1, static_cast<int>(cy - ry) - 1, static_cast<int>(cx + rx) + 2,
        static_cast<int>(cy + ry) + 2, c, a, [=](double x, double y) {
          // Scales the offsets by the radii, so the ellipse becomes the unit circle u^2 + v^2 <=
          // 1.
          double u = (x - cx) / rx, v = (y - cy) / ry;
          return u * u + v * v <= 1.0;
        });
}

// Part of an elliptic ring between the radii scale 1 - t and 1, kept where keep(y) holds.
void arc(Canvas& cv, double cx, double cy, double rx, double ry, double t, Rgb c, int a,
         const std::function<bool(double, double)>& keep) {
  paint(cv, static_cast<int>(cx - rx) - 1, static_cast<int>(cy - ry) - 1, static_cast<int>(cx + rx) + 2,
        static_cast<int>(cy + ry) + 2, c, a, [=](double x, double y) {
          // d is the squared scaled distance. The ring keeps d between (1 - t)^2 and 1, so t =
          // 0.35 keeps the band from 0.65 to 1 of the radius.
          double u = (x - cx) / rx, v = (y - cy) / ry, d = u * u + v * v;
          // keep chooses which part of the ring stays: y < 30 keeps the upper half of an arc
          // centred at y = 30, as the smiling eyes do.
          return d <= 1.0 && d >= (1.0 - t) * (1.0 - t) && keep(x, y);
        });
}

// Points outside the plain rectangle are rejected first.
bool in_rounded(double x, double y, double x0, double y0, double x1, double y1, double r) {
  if (x < x0 || y < y0 || x > x1 || y > y1) return false;
  // Clamps the point into the rectangle shrunk by r on every side, then tests its distance to that
  // clamped point. Along straight edges the distance is 0; near a corner it is the distance to the
  // corner's arc centre.
  double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
  // Example: box 0..48 with r = 12 and point (1, 1). The clamped point is (12, 12), the squared
  // distance is 242, which is more than 144, so the corner is cut away.
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// A rounded panel: a border of width bw in colour bc and the inside in fill colour fc at opacity fa.
void panel(Canvas& cv, int w, int h, double r, double bw, Rgb bc, int ba, Rgb fc, int fa) {
  // The border is the outer rounded box minus an inner one inset by bw with radius r - bw, so both
  // corners share the same centres and the border keeps an even width.
  paint(cv, 0, 0, w, h, bc, ba, [=](double x, double y) {
    return in_rounded(x, y, 0, 0, w, h, r) && !in_rounded(x, y, bw, bw, w - bw, h - bw, r - bw);
  });
  // The fill is painted second, over the inner shape only. Its opacity fa is independent of the
  // border's, so a window can be see-through inside a solid frame.
  paint(cv, 0, 0, w, h, fc, fa, [=](double x, double y) { return in_rounded(x, y, bw, bw, w - bw, h - bw, r - bw); });
}

void polygon(Canvas& cv, const std::vector<std::pair<double, double>>& pts, Rgb c, int a = 255) {
  // The bounding box of the points, padded in the paint call the same way as disc.
  double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
  for (auto& p : pts) {
    minx = std::min(minx, p.first), maxx = std::max(maxx, p.first);
    miny = std::min(miny, p.second), maxy = std::max(maxy, p.second);
  }
  paint(cv, static_cast<int>(minx) - 1, static_cast<int>(miny) - 1, static_cast<int>(maxx) + 2,
        static_cast<int>(maxy) + 2, c, a, [&pts](double x, double y) {
          bool in = false;
          // Even-odd ray test. i walks every vertex and j is the previous one (starting at the
          // last), so each edge is tried once. Each edge that crosses the sample's row to the
          // right of x flips the answer.
          for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            double xi = pts[i].first, yi = pts[i].second, xj = pts[j].first, yj = pts[j].second;
            // The straddle test (yi > y) != (yj > y) ensures yj != yi before the division, and it
            // counts a vertex lying exactly on the row once, not twice.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
          }
          return in;
        });
}

Rgb lerp(Rgb a, Rgb b, double t) {
  // (q - p) is computed as int and can be negative. For example, t = 0.5 from 0 to 255 gives
  // 127.5, which rounds to 128.
  auto m = [t](uint8_t p, uint8_t q) { return static_cast<uint8_t>(std::lround(p + (q - p) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

void vgradient(Canvas& cv, int x0, int y0, int x1, int y1, Rgb top, Rgb bottom) {
  // Paints one-pixel rows with t = (y - y0) / (h - 1), so the first row is exactly top and the
  // last exactly bottom: 3 rows give t = 0, 0.5 and 1. A box one pixel tall takes top.
  for (int y = y0; y < y1; ++y) rect(cv, x0, y, x1, y + 1, lerp(top, bottom, y1 - y0 > 1 ? double(y - y0) / (y1 - y0 - 1) : 0));
}

// A small deterministic generator for stars and other scattered details.
struct Lcg {
  // The whole state. A fixed seed gives the same stars and windows on every run.
  uint32_t s;
  int next(int n) {
    s = s * 1664525u + 1013904223u;
    // Drops the low 8 bits of the state before reducing by n, and returns 0..n-1. n must be
    // positive.
    return static_cast<int>((s >> 8) % static_cast<uint32_t>(n));
  }
};

// Width and height are copied before the pixels are moved out. The canvas must not be drawn on
// after this.
Picture finish(const char* name, bool png, Canvas& cv) {
  Picture p;
  p.name = name;
  p.png = png;
  p.width = cv.w;
  p.height = cv.h;
  p.bgra = std::move(cv.px);
  return p;
}

// ---- save/load screen, backlog, choice tree ----

Picture make_solid(const char* name, int w, int h, Rgb fill) {
  // A block of one opaque colour.
  Canvas cv(w, h);
  rect(cv, 0, 0, w, h, fill);
  return finish(name, false, cv);
}

// A block with its word (or mark) in the middle.
Picture make_marked(const char* name, int w, int h, Rgb fill, const char* word, int points) {
  // An opaque block with white words centred in it.
  Canvas cv(w, h);
  rect(cv, 0, 0, w, h, fill);
  text_centred(cv, 0, 0, w, h, word, points, Rgb{255, 255, 255});
  return finish(name, false, cv);
}

// A sheet of the save/load screen: the fill, with the tabs and buttons as blocks of the button
// colour (sheet 1) or all in the fill (sheets 2 and the highlight sheet are cut by rectangles).
// Every sheet carries the same words in the same places, so that a lit or hovered block keeps
// them: the page numbers on the tabs, the buttons' names, the mode's name and what to do at the
// top of the right column; sheet 1 also frames the place of the thumbnail under them.
Picture make_save_sheet(const char* name, Rgb fill, Rgb button, bool load, bool light) {
  // All sheets are full-screen, so a lit or hovered block can be cut from any sheet at the same
  // coordinates.
  Canvas cv(kScreenW, kScreenH);
  rect(cv, 0, 0, kScreenW, kScreenH, fill);
  // Callers pass button equal to fill for the second sheet and the hover sheets. Only a sheet
  // whose button colour differs draws the blocks and the thumbnail frame.
  const bool sheet1 = button.r != fill.r || button.g != fill.g || button.b != fill.b;
  if (sheet1) {
    // Ten page tabs, kTabStep apart.
    for (int j = 0; j < 10; ++j) rect(cv, kTabX0 + j * kTabStep, kTabY0, kTabX0 + j * kTabStep + kTabW, kTabY0 + kTabH, button);
    for (int y : {kDeleteY, kCopyY, kMoveY, kToSaveY, kToLoadY, kCloseY})
      rect(cv, kSaveButtonX1, y, kSaveButtonX2, y + kSaveButtonH, button);
    rect(cv, kSaveButtonX1, kPageY, kPageBackX2, kPageY + kSaveButtonH, button);
    rect(cv, kPageForwardX1, kPageY, kSaveButtonX2, kPageY + kSaveButtonH, button);
    // A frame around the thumbnail's place (the thumbnail covers its inside).
    const int fx0 = kThumbX - 4, fy0 = kThumbY - 4, fx1 = kThumbX + 164, fy1 = kThumbY + 124;
    paint(cv, fx0, fy0, fx1, fy1, button, 255,
          [=](double x, double y) { return x < fx0 + 4 || y < fy0 + 4 || x >= fx1 - 4 || y >= fy1 - 4; });
  }
  // Dark ink on the light hover sheets, white on the others.
  const Rgb ink = light ? Rgb{20, 25, 45} : Rgb{255, 255, 255};
  for (int j = 0; j < 10; ++j)
    text_centred(cv, kTabX0 + j * kTabStep, kTabY0, kTabX0 + j * kTabStep + kTabW, kTabY0 + kTabH,
                 std::to_string(j + 1), 14, ink);
  const struct { int y; const char* word; } buttons[] = {
      {kDeleteY, "削除"}, {kCopyY, "コピー"}, {kMoveY, "移動"}, {kToSaveY, "セーブ"},
      {kToLoadY, "ロード"}, {kCloseY, "閉じる"},
  };
  // Each button name is centred in its block at 13 points.
  for (const auto& b : buttons) text_centred(cv, kSaveButtonX1, b.y, kSaveButtonX2, b.y + kSaveButtonH, b.word, 13, ink);
  // The page row holds two buttons: back and forward.
  text_centred(cv, kSaveButtonX1, kPageY, kPageBackX2, kPageY + kSaveButtonH, "前へ", 12, ink);
  text_centred(cv, kPageForwardX1, kPageY, kSaveButtonX2, kPageY + kSaveButtonH, "次へ", 12, ink);
  // The mode's name at the top of the right column; the hint below it is 38 pixels lower.
  text(cv, kSaveTitleX, kSaveTitleY, load ? "ロード" : "セーブ", 20, ink);
  text(cv, kSaveTitleX, kSaveTitleY + 38, load ? "どこから続けますか" : "どこに記録しますか", 12, ink);
  return finish(name, false, cv);
}

Picture make_slot_frame(const char* name, Rgb fill) {
  Canvas cv(kSlotW, kSlotH);
  panel(cv, kSlotW, kSlotH, 8, 2, Rgb{200, 200, 220}, 255, fill, 255);
  return finish(name, false, cv);
}

// ---- backgrounds ----

Picture make_sora() {
  Canvas cv(kScreenW, kScreenH);
  // The gradient reaches only down to kHillTop. Below it the sky is flat horizon colour, which the
  // hills then cover.
  vgradient(cv, 0, 0, kScreenW, kHillTop, kSkyTop, kSkyHorizon);
  rect(cv, 0, kHillTop, kScreenW, kScreenH, kSkyHorizon);
  // A wider halo at opacity 70 is drawn first, then the solid sun over it.
  disc(cv, kSunX, kSunY, kSunR + 22, kSun, 70);
  disc(cv, kSunX, kSunY, kSunR, kSun);
  // clouds, away from the probe points
  for (auto c : {std::pair<int, int>{250, 120}, {330, 200}, {470, 70}}) {
    // Each cloud is two white ellipses at opacity 190. Where they overlap, the alpha builds up
    // higher than either alone.
    ellipse(cv, c.first, c.second, 70, 22, Rgb{255, 255, 255}, 190);
    ellipse(cv, c.first + 30, c.second - 14, 40, 20, Rgb{255, 255, 255}, 190);
  }
  // The far hill's edge lies 30 pixels below kHillTop and moves ±20 along a sine that repeats
  // about every 440 pixels.
  paint(cv, 0, kHillTop, kScreenW, kScreenH, kHill, 255,
        [](double x, double y) { return y >= kHillTop + 30 + 20 * std::sin(x / 70.0); });
  // The nearer hill's edge lies around y = 500, moves ±25 and repeats about every 691 pixels. It
  // is painted second, so it covers the far hill.
  paint(cv, 0, kHillTop, kScreenW, kScreenH, Rgb{50, 120, 65}, 255,
        [](double x, double y) { return y >= 500 + 25 * std::sin(x / 110.0 + 1.0); });
  // three round trees on the far right
  for (int i = 0; i < 3; ++i) {
    // Trees at x = 660, 705 and 750, each 8 pixels lower than the last. The trunk is drawn before
    // the crown so that the crown covers its top.
    int tx = 660 + 45 * i, ty = 400 + 8 * i;
    rect(cv, tx - 5, ty, tx + 5, ty + 40, Rgb{100, 70, 40});
    disc(cv, tx, ty - 10, 28, Rgb{40, 110, 55});
  }
  return finish("BG_SORA", false, cv);
}

Picture make_heya() {
  Canvas cv(kScreenW, kScreenH);
  rect(cv, 0, 0, kScreenW, kFloorTop, kWall);
  // A 14-pixel strip just above the floor line.
  rect(cv, 0, kFloorTop - 14, kScreenW, kFloorTop, Rgb{170, 140, 105});
  rect(cv, 0, kFloorTop, kScreenW, kScreenH, kFloor);
  // Floorboard lines every 40 pixels, 3 pixels tall, from 40 below the floor line to the bottom.
  for (int y = kFloorTop + 40; y < kScreenH; y += 40) rect(cv, 0, y, kScreenW, y + 3, Rgb{105, 65, 40});
  // a low shelf on the right wall, below the lamp
  rect(cv, 400, 300, 520, kFloorTop - 14, Rgb{150, 100, 60});
  rect(cv, 410, 312, 510, 330, Rgb{200, 60, 60});
  rect(cv, 410, 340, 470, 358, Rgb{60, 120, 200});
  return finish("BG_HEYA", false, cv);
}

Picture make_mado() {
  Canvas cv(kMadoW, kMadoH);
  // The frame colour fills the whole picture, then the glass is inset by 12 on each side.
  rect(cv, 0, 0, kMadoW, kMadoH, kMadoFrame);
  rect(cv, 12, 12, kMadoW - 12, kMadoH - 12, kMadoGlass);
  // Vertical and horizontal bars 10 pixels wide through the centre, in the frame colour.
  rect(cv, kMadoW / 2 - 5, 12, kMadoW / 2 + 5, kMadoH - 12, kMadoFrame);
  rect(cv, 12, kMadoH / 2 - 5, kMadoW - 12, kMadoH / 2 + 5, kMadoFrame);
  // soft curtains at both sides (half transparent, they show the glass behind)
  rect(cv, 12, 12, 40, kMadoH - 12, Rgb{240, 160, 170}, 170);
  rect(cv, kMadoW - 40, 12, kMadoW - 12, kMadoH - 12, Rgb{240, 160, 170}, 170);
  return finish("HEYA_MADO", false, cv);
}

Picture make_ranpu() {
  Canvas cv(kRanpuW, kRanpuH);
  // The glow at opacity 60 is drawn before the stand, so the stand covers it.
  disc(cv, 80, 70, kRanpuShadeR + 16, kRanpuShade, 60);
  rect(cv, 76, 120, 84, 205, Rgb{90, 60, 40});
  ellipse(cv, 80, 208, 40, 10, Rgb{90, 60, 40});
  // The solid shade is drawn last, over the glow and the top of the stand.
  disc(cv, 80, 70, kRanpuShadeR, kRanpuShade);
  return finish("HEYA_RANPU", true, cv);
}

Picture make_machi() {
  Canvas cv(kScreenW, kScreenH);
  vgradient(cv, 0, 0, kScreenW, kScreenH, kNightTop, kNightLow);
  // Stars, lit windows and star opacities all draw from this one sequence. Changing the star count
  // or the star loop therefore also changes which windows are lit.
  Lcg rng{12345};
  for (int i = 0; i < 120; ++i) {
    // 120 stars in the top 240 rows.
    int x = rng.next(kScreenW), y = rng.next(240);
    int d = (x - kMoonX) * (x - kMoonX) + (y - kMoonY) * (y - kMoonY);
    // Stars whose squared distance to the moon's centre is within kMoonR + 10 are skipped, so no
    // star shows on or just around the moon.
    if (d < (kMoonR + 10) * (kMoonR + 10)) continue;
    // The half-pixel offset centres the disc in its pixel. Opacity ranges from 120 to 239.
    disc(cv, x + 0.5, y + 0.5, 1.2, Rgb{255, 255, 230}, 120 + rng.next(120));
  }
  // A faint halo at opacity 50 goes under the solid moon.
  disc(cv, kMoonX, kMoonY, kMoonR + 15, kMoon, 50);
  disc(cv, kMoonX, kMoonY, kMoonR, kMoon);
  struct Building {
    int x0, x1, top;
  };
  const Building bs[] = {{60, 220, 250},  {240, 330, 330}, {350, 520, 200},
                         {540, 610, 360}, {630, 780, 280}, {800, 900, 320}, {920, 1010, 230}};
  for (const auto& b : bs) {
    rect(cv, b.x0, b.top, b.x1, kScreenH, kBuilding);
    // Window rows every 40 pixels from 20 below the roof, while a 20-pixel window still fits above
    // the bottom.
    for (int y = b.top + 20; y + 20 < kScreenH; y += 40)
      for (int x = b.x0 + 20; x + 16 <= b.x1 - 10; x += 36)
        if (rng.next(3) != 0) rect(cv, x, y, x + 16, y + 20, kLitWindow);
  }
  return finish("BG_MACHI", true, cv);
}

// A tall night sky for the picture scroll: stars, a crescent moon at the top, mountains below.
Picture make_yozora_tate() {
  // Taller than the screen (kTateH rows), so the picture can be scrolled.
  Canvas cv(kScreenW, kTateH);
  vgradient(cv, 0, 0, kScreenW, kTateH, kTateTop, kTateBottom);
  Lcg rng{777};
  for (int i = 0; i < 260; ++i) {
    // 260 stars in the top 900 rows, with the same keep-out test around the crescent as the town's
    // moon.
    int x = rng.next(kScreenW), y = rng.next(900);
    int dx = x - kCrescentX, dy = y - kCrescentY;
    if (dx * dx + dy * dy < (kCrescentR + 20) * (kCrescentR + 20)) continue;
    // Radius 1.0 or 1.5 and opacity 110 to 249.
    disc(cv, x + 0.5, y + 0.5, 1.0 + rng.next(2) * 0.5, Rgb{255, 255, 235}, 110 + rng.next(140));
  }
  // The crescent is the moon disc minus a smaller disc (radius R - 6) whose centre lies 24 to the
  // right and 14 up. What is left is the thin curve on the lower left.
  paint(cv, kCrescentX - kCrescentR - 1, kCrescentY - kCrescentR - 1, kCrescentX + kCrescentR + 2,
        kCrescentY + kCrescentR + 2, kCrescent, 255, [](double x, double y) {
          double a = (x - kCrescentX) * (x - kCrescentX) + (y - kCrescentY) * (y - kCrescentY);
          double b = (x - kCrescentX - 24) * (x - kCrescentX - 24) + (y - kCrescentY + 14) * (y - kCrescentY + 14);
          return a <= kCrescentR * kCrescentR && b > (kCrescentR - 6) * (kCrescentR - 6);
        });
  paint(cv, 0, 900, kScreenW, kTateH, kMountain, 255, [](double x, double y) {
    // The ridge comes down from y = 1010 to peaks up to 90 higher through |sin|, with a smaller
    // ripple of ±25 on top.
    return y >= 1010 - 90 * std::fabs(std::sin(x / 160.0)) - 25 * std::sin(x / 37.0);
  });
  return finish("YOZORA_TATE", false, cv);
}

// Frame f (0-based) of the looping sea: waves move right by one wavelength over the loop.
Picture make_umi(int f) {
  // One frame of a kUmiFrames loop.
  Canvas cv(kUmiW, kUmiH);
  vgradient(cv, 0, 0, kUmiW, kUmiHorizon, kUmiSkyTop, kUmiSkyLow);
  rect(cv, 0, kUmiHorizon, kUmiW, kUmiH, kUmiSea);
  ellipse(cv, 300, 60, 30, 10, Rgb{255, 255, 255}, 200);
  ellipse(cv, 80, 40, 40, 12, Rgb{255, 255, 255}, 200);
  // The phase runs one full turn over the loop, so the frame after the last matches the first.
  const double phase = 2 * 3.14159265358979 * f / kUmiFrames;
  for (int row = 0; row < 6; ++row) {
    // Row 0 lies 18 below the horizon with amplitude 2. Each further row is 26 lower and one pixel
    // taller in swing.
    double y0 = kUmiHorizon + 18 + row * 26, amp = 2 + row;
    paint(cv, 0, static_cast<int>(y0 - amp - 4), kUmiW, static_cast<int>(y0 + amp + 4), Rgb{200, 230, 250}, 170,
          [=](double x, double y) {
            // Wavelengths grow by 6 per row. Odd rows move one way and even rows the other, so
            // neighbouring bands drift against each other.
            double c = y0 + amp * std::sin(x / (18.0 + row * 6) - phase * (row % 2 ? 1 : -1));
            // The band's half-thickness grows from 1.2 by 0.3 per row, so nearer waves look
            // thicker.
            return std::fabs(y - c) < 1.2 + row * 0.3;
          });
  }
  // a small boat bobbing on the waves
  double by = kUmiHorizon + 40 + 3 * std::sin(phase);
  polygon(cv, {{250, by}, {310, by}, {300, by + 10}, {260, by + 10}}, Rgb{120, 60, 40});
  polygon(cv, {{282, by - 36}, {282, by - 2}, {306, by - 4}}, Rgb{250, 250, 240});
  char name[16];
  // f = 0 gives "UMI01"; the 16-byte buffer holds the name with room to spare.
  std::snprintf(name, sizeof name, "UMI%02d", f + 1);
  Picture p = finish(name, false, cv);
  // Marked as JPEG after finish, which only takes the PNG flag.
  p.jpeg = true;
  return p;
}

// ---- window parts ----

Picture make_tw() {
  Canvas cv(kWindowW, kWindowH);
  // The border is opaque and the inside is at kWindowAlpha, so text shows on a see-through window.
  panel(cv, kWindowW, kWindowH, 14, 3, kWindowBorder, 255, kWindowFill, kWindowAlpha);
  return finish("SYS_TW", false, cv);
}

Picture make_np() {
  Canvas cv(kPlateW, kPlateH);
  // A white border at opacity 200 around a fill at 235.
  panel(cv, kPlateW, kPlateH, 10, 2, Rgb{255, 255, 255}, 200, kPlateFill, 235);
  return finish("SYS_NP", false, cv);
}

Picture make_clickw() {
  // The frames sit side by side in one strip, each kClickSize wide.
  Canvas cv(kClickSize * kClickFrames, kClickSize);
  for (int f = 0; f < kClickFrames; ++f) {
    // The triangle moves down 2 pixels per frame (oy = 3 + 2f), which makes the bounce.
    double ox = f * kClickSize, oy = 3 + f * 2;
    polygon(cv, {{ox + 4, oy}, {ox + 20, oy}, {ox + 12, oy + 12}}, kClickColour);
  }
  return finish("SYS_CLICKW", false, cv);
}

Picture make_win_parts() {
  Canvas cv(48, 48);
  // A 48 x 48 rounded tile at opacity 220 inside an opaque border.
  panel(cv, 48, 48, 12, 2, Rgb{200, 210, 255}, 255, kChoiceFill, 220);
  return finish("WIN_PARTS", false, cv);
}

Picture make_sel(const char* name, Rgb fill) {
  Canvas cv(500, 40);
  // Called with one fill for the normal choice and another for the hovered one.
  panel(cv, 500, 40, 12, 2, Rgb{220, 230, 255}, 255, fill, 225);
  return finish(name, false, cv);
}

// The town map of the map choice: roads, a park, the station and the library.
Picture make_map_machi() {
  Canvas cv(kScreenW, kScreenH);
  // The ground fills the screen first; the roads, park and buildings go over it.
  rect(cv, 0, 0, kScreenW, kScreenH, kMapGround);
  rect(cv, 0, 380, kScreenW, 420, kMapRoad);
  rect(cv, 380, 0, 420, kScreenH, kMapRoad);
  rect(cv, 700, 0, 740, kScreenH, kMapRoad);
  rect(cv, 0, 150, kScreenW, 170, kMapRoad);
  // The park and the two buildings are placed relative to their pins' coordinates, so moving a pin
  // constant moves its place on the map.
  disc(cv, kParkPinX + 60, kParkPinY - 60, 55, kMapPark);
  rect(cv, kStationPinX - 20, kStationPinY - 120, kStationPinX + 140, kStationPinY - 40, kMapStation);
  rect(cv, kLibraryPinX + 10, kLibraryPinY - 110, kLibraryPinX + 110, kLibraryPinY - 30, kMapLibrary);
  return finish("MAP_MACHI", false, cv);
}

// A place pin in one of its four states, with the place's name right of its dot.
Picture make_pin(const std::string& name, Rgb fill, const char* place) {
  Canvas cv(kPinW, kPinH);
  // The four states differ only by fill colour; the caller names them.
  panel(cv, kPinW, kPinH, 14, 3, kPinBorder, 255, fill, 255);
  // The dot sits 25 pixels in, vertically centred, in the border colour.
  disc(cv, 25, kPinH / 2.0, 9, kPinBorder);
  // The place name is centred in the space from x = 38 to 6 pixels before the right edge.
  text_centred(cv, 38, 0, kPinW - 6, kPinH, place, 14, kPinBorder);
  return finish(name.c_str(), false, cv);
}

Picture make_tw_yuu() {
  Canvas cv(kWindowW, kWindowH);
  // Border 4 pixels wide with a 24 radius, so the inner shape is inset 4 with radius 20.
  panel(cv, kWindowW, kWindowH, 24, 4, kYuuBorder, 255, kYuuFill, kYuuAlpha);
  // The gutter: the same inside shape, cut at its right edge.
  paint(cv, 0, 0, kYuuGutterX1, kWindowH, kYuuGutter, kYuuAlpha, [](double x, double y) {
    return x < kYuuGutterX1 && in_rounded(x, y, 4, 4, kWindowW - 4, kWindowH - 4, 20);
  });
  return finish("SYS_TW_YUU", false, cv);
}

// ---- battle ----

std::vector<std::pair<double, double>> star(double cx, double cy, double r);

// A button of the battle in its state 0 (not available), 1, 2 (hovered) or 3 (held), with its word.
Picture make_battle_button(const std::string& name, int w, int h, int state, const char* word, int points) {
  Canvas cv(w, h);
  // kBattleButton is indexed by state, so state must be 0..3.
  const Rgb fill = kBattleButton[state];
  panel(cv, w, h, 12, 4, kBattleBorder, 255, fill, 255);
  // The word is grey for state 0 (not available) and white otherwise.
  text_centred(cv, 0, 0, w, h, word, points, state == 0 ? Rgb{170, 170, 180} : Rgb{255, 255, 255});
  Picture p = finish(name.c_str(), false, cv);
  p.name = name;
  return p;
}

// The frame over the battle: plates behind the bars, names and gauges, and their labels.
Picture make_battle_frame() {
  // Every plate uses the same colour, opacity and 6-pixel radius.
  Canvas cv(1024, 768);
  auto plate = [&](int x0, int y0, int x1, int y1) {
    paint(cv, x0, y0, x1, y1, kBattlePlate, kBattlePlateAlpha,
          [=](double x, double y) { return in_rounded(x, y, x0, y0, x1, y1, 6); });
  };
  plate(34, 20, 399, 54);    // the player's HP bar
  plate(625, 20, 990, 54);   // the enemy's
  for (int side = 0; side < 2; ++side)  // the names
    plate(kBattleNamePlateX0[side], kBattleNamePlateY0, kBattleNamePlateX1[side], kBattleNamePlateY1);
  plate(396, 211, 436, 650);  // the charge gauge and its name
  plate(588, 211, 628, 650);  // the enemy's wait bar and its name
  const Rgb white{255, 255, 255};
  // Labels in the bottom 22 rows of the gauge plates.
  text_centred(cv, 396, 628, 436, 650, "ため", 9, white);
  text_centred(cv, 588, 628, 628, 650, "てき", 9, white);
  // The attack buttons' numbers, between the gauge and the buttons.
  const int tops[4] = {527, 423, 318, 214};
  for (int k = 0; k < 4; ++k) {
    // A 22 x 28 plate from 36 to 64 below each button's top, with its number centred on it.
    paint(cv, 438, tops[k] + 36, 460, tops[k] + 64, kBattlePlate, kBattlePlateAlpha,
          [=](double x, double y) { return in_rounded(x, y, 438, tops[k] + 36, 460, tops[k] + 64, 5); });
    text_centred(cv, 438, tops[k] + 36, 460, tops[k] + 64, std::to_string(k + 1), 12, white);
  }
  return finish("BT_FRAME2", false, cv);
}

// The player's side: a knight in armour with a plumed helmet, a cape, a sword and a shield;
// stage 2 (below half its HP) has lost its shield and its plume hangs.
Picture make_knight(const char* name, bool hurt) {
  // Drawn back to front: cape, armour, star, shoulders, neck, helmet, visor, plume, sword, then
  // shield.
  Canvas cv(kCharW, kCharH);
  const Rgb dark{70, 75, 95}, gold{235, 190, 60};
  // The cape is wider at its foot than the armour, so it shows at both sides.
  polygon(cv, {{80, 200}, {220, 200}, {262, 500}, {38, 500}}, kKnightCape);
  polygon(cv, {{92, 190}, {208, 190}, {228, 500}, {72, 500}}, kKnightArmour);
  polygon(cv, star(150, 240, 22), gold);
  ellipse(cv, 88, 205, 36, 22, kKnightArmour);
  ellipse(cv, 212, 205, 36, 22, kKnightArmour);
  rect(cv, 130, 160, 170, 195, dark);
  // The helmet is a rounded box with a 40-pixel radius.
  paint(cv, 95, 50, 205, 172, kKnightArmour, 255, [](double x, double y) { return in_rounded(x, y, 95, 50, 205, 172, 40); });
  rect(cv, 108, 102, 192, 114, dark);
  // Hurt, the plume is a tall ellipse hanging at the helmet's right. Otherwise it stands upright
  // on top.
  if (hurt) {
    ellipse(cv, 196, 62, 16, 40, kKnightPlume);
  } else {
    ellipse(cv, 150, 38, 22, 34, kKnightPlume);
  }
  // the sword, upright in its right hand (the viewer's right)
  rect(cv, 246, 90, 258, 330, Rgb{225, 230, 240});
  rect(cv, 230, 330, 274, 340, gold);
  rect(cv, 246, 340, 258, 380, Rgb{110, 70, 40});
  // The shield is drawn only when not hurt.
  if (!hurt) {
    polygon(cv, {{30, 250}, {110, 250}, {110, 330}, {70, 400}, {30, 330}}, kKnightCape);
    rect(cv, 64, 262, 76, 380, gold);
    rect(cv, 40, 300, 100, 312, gold);
  }
  return finish(name, false, cv);
}

// A hit: a pale star burst around (cx, cy), fading out toward its rim.
Picture make_burst(const char* name, double cx, double cy) {
  Canvas cv(400, 650);
  // Three eight-lobed shapes, each at opacity 90. Lobe radius 60 + 40k is scaled between 0.5 and
  // 1.0 by the cosine, and k turns each one a little.
  for (int k = 0; k < 3; ++k)
    paint(cv, 0, 0, 400, 650, kBattleBurst, 90, [=](double x, double y) {
      const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy), a = std::atan2(dy, dx);
      // Where all three overlap, the alpha builds to 1 - (1 - 90/255)^3 ≈ 0.73, about 186. Single
      // cover gives 90, so the burst fades toward its rim.
      return r < (60 + 40 * k) * (0.75 + 0.25 * std::cos(8 * a + k));
    });
  return finish(name, false, cv);
}

// The combo's digits: white with a dark edge, in 30 x 45 cells, then the point and the sign.
Picture make_battle_digits() {
  Canvas cv(344, 45);
  // The dark edge comes from nine copies offset by -1..1 on each axis, then the white text is
  // drawn over the centre copy.
  auto cell = [&](int x0, int w, const std::string& t) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) text_centred(cv, x0 + dx, dy, x0 + w + dx, 45 + dy, t, 22, Rgb{30, 30, 40});
    text_centred(cv, x0, 0, x0 + w, 45, t, 22, Rgb{255, 255, 255});
  };
  // Digits in cells at x = 30d. The point takes 10 pixels from 300 and the sign 30 from 314, which
  // ends at 344, the canvas width.
  for (int d = 0; d < 10; ++d) cell(30 * d, 30, std::to_string(d));
  cell(300, 10, ".");
  cell(314, 30, "×");
  return finish("BTL_NUM", false, cv);
}

// The enemy: a round pink slime with a cherry-blossom petal on its head.
Picture make_slime() {
  Canvas cv(kCharW, kCharH);
  // The ellipse centred at (150, 330) is cut flat at y = 400, so the slime sits on a level base.
  paint(cv, 10, 190, 290, 420, kSlime, 255, [](double x, double y) {
    const double u = (x - 150) / 135.0, v = (y - 330) / 130.0;
    return y <= 400 && u * u + v * v <= 1.0;
  });
  // A pale highlight at opacity 200 on the upper left.
  ellipse(cv, 100, 245, 26, 14, Rgb{255, 220, 235}, 200);
  const Rgb eye{50, 35, 40};
  ellipse(cv, 115, 270, 9, 13, eye);
  ellipse(cv, 185, 270, 9, 13, eye);
  // A ring kept below its centre, so it bends down into a smile.
  arc(cv, 150, 300, 18, 11, 0.35, Rgb{170, 60, 70}, 255, [](double, double y) { return y > 300; });
  // The petal, on top of the head.
  ellipse(cv, 168, 188, 16, 9, Rgb{255, 200, 215});
  return finish("TACHI_SURAIMU", false, cv);
}

// The masks the two sides are composed through: white on the player's (left) or the enemy's half.
Picture make_battle_mask(const char* name, bool left) {
  Canvas cv(1024, 768);
  // Opaque black everywhere, then opaque white on one half.
  rect(cv, 0, 0, 1024, 768, Rgb{0, 0, 0});
  if (left) rect(cv, 0, 0, 512, 768, Rgb{255, 255, 255});
  else rect(cv, 512, 0, 1024, 768, Rgb{255, 255, 255});
  return finish(name, false, cv);
}
Picture make_battle_bar(const char* name, int w, int h, Rgb c) {
  Canvas cv(w, h);
  // An opaque bar of one colour.
  rect(cv, 0, 0, w, h, c);
  return finish(name, false, cv);
}

// ---- confirmation panel ----

Picture make_panel() {
  Canvas cv(kPanelW, kPanelH);
  // Both border and fill are opaque.
  panel(cv, kPanelW, kPanelH, 16, 4, kPanelBorder, 255, kPanelFill, 255);
  return finish("SYS_PANEL", false, cv);
}

// A button: a rounded box with a white mark (a ring for yes, a cross for no) or, for the single
// button of the name entry and the notices, the word "OK".
Picture make_panel_button(const char* name, Rgb fill, char mark) {
  Canvas cv(kPanelButtonW, kPanelButtonH);
  panel(cv, kPanelButtonW, kPanelButtonH, 10, 2, Rgb{255, 255, 255}, 255, fill, 255);
  const double cx = kPanelButtonW / 2.0, cy = kPanelButtonH / 2.0;
  const Rgb white{255, 255, 255};
  // 'y' draws a ring from radius 7 to 11 around the centre.
  if (mark == 'y') {
    paint(cv, 0, 0, kPanelButtonW, kPanelButtonH, white, 255, [=](double x, double y) {
      double d = std::hypot(x - cx, y - cy);
      return d <= 11 && d >= 7;
    });
  } else if (mark == 'n') {
    polygon(cv, {{cx - 10, cy - 8}, {cx - 7, cy - 11}, {cx + 10, cy + 8}, {cx + 7, cy + 11}}, white);
    polygon(cv, {{cx + 10, cy - 8}, {cx + 7, cy - 11}, {cx - 10, cy + 8}, {cx - 7, cy + 11}}, white);
  } else {
    text_centred(cv, 0, 0, kPanelButtonW, kPanelButtonH, "OK", 14, white);
  }
  return finish(name, false, cv);
}

// A five-pointed star of outer radius r around (cx, cy).
// A quick button with its word.
Picture make_quick_button(const std::string& name, Rgb fill, const char* word) {
  Canvas cv(kQuickW, kQuickH);
  // An opaque block with its word at 10 points.
  rect(cv, 0, 0, kQuickW, kQuickH, fill);
  text_centred(cv, 0, 0, kQuickW, kQuickH, word, 10, Rgb{255, 255, 255});
  return finish(name.c_str(), false, cv);
}

// The words inside the configuration screen's boxes, on the base and on the selected look alike
// (the screen shows a chosen or hovered box from the selected look).
void cfg_box_words(Canvas& cv) {
  // Words are placed at the same coordinates on both sheets, so a box cut from the selected sheet
  // lines up with the base.
  const Rgb white{255, 255, 255};
  const char* speeds[3] = {"ゆっくり", "ふつう", "速い"};
  // The same three speed words sit in the text-speed row and the auto row, in the same columns.
  for (int i = 0; i < 3; ++i) {
    const int x = kCfgChoiceX[i];
    text_centred(cv, x, kCfgTextSpeedY, x + kCfgChoiceW, kCfgTextSpeedY + kCfgChoiceH, speeds[i], 12, white);
    text_centred(cv, x, kCfgAutoSpeedY, x + kCfgChoiceW, kCfgAutoSpeedY + kCfgChoiceH, speeds[i], 12, white);
  }
  text_centred(cv, kCfgFontX1, kCfgFontY1, kCfgFontX1 + kCfgFontW, kCfgFontY1 + kCfgFontH, "書体を選ぶ", 12, white);
  text_centred(cv, kCfgOkX1, kCfgButtonY1, kCfgOkX1 + kCfgButtonW, kCfgButtonY1 + kCfgButtonH, "OK", 14, white);
  text_centred(cv, kCfgCancelX1, kCfgButtonY1, kCfgCancelX1 + kCfgButtonW, kCfgButtonY1 + kCfgButtonH, "キャンセル",
               14, white);
}

Picture make_cfg_base() {
  Canvas cv(kScreenW, kScreenH);
  rect(cv, 0, 0, kScreenW, kScreenH, kCfgBase);
  // Light lines under the rows: the speeds, the sliders' tracks, the font button, OK and Cancel.
  const Rgb frame{90, 110, 150};
  // A one-pixel line along the bottom edge of a box.
  auto underline = [&](int x1, int y2, int w) { rect(cv, x1, y2, x1 + w, y2 + 1, frame); };
  for (int i = 0; i < 3; ++i) {
    underline(kCfgChoiceX[i], kCfgTextSpeedY + kCfgChoiceH, kCfgChoiceW);
    underline(kCfgChoiceX[i], kCfgAutoSpeedY + kCfgChoiceH, kCfgChoiceW);
  }
  // A 2-pixel track through the vertical middle of the slider's box, from y1 + h/2 - 1 to y1 + h/2
  // + 1.
  auto track = [&](int y1, int h) { rect(cv, kCfgBgmX1, y1 + h / 2 - 1, kCfgBgmX2, y1 + h / 2 + 1, frame); };
  // The music slider gets its height from its two y bounds; both voice sliders share kCfgVoiceH.
  track(kCfgBgmY1, kCfgBgmY2 - kCfgBgmY1);
  for (int i = 0; i < 2; ++i) track(kCfgVoiceY1[i], kCfgVoiceH);
  underline(kCfgFontX1, kCfgFontY1 + kCfgFontH, kCfgFontW);
  underline(kCfgOkX1, kCfgButtonY1 + kCfgButtonH, kCfgButtonW);
  underline(kCfgCancelX1, kCfgButtonY1 + kCfgButtonH, kCfgButtonW);
  // The title, the columns' headings (each with a line under it) and what each row sets.
  const Rgb title{250, 235, 180}, word{215, 220, 235}, note{150, 160, 185};
  text(cv, kCfgTitleX, kCfgTitleY, "設定", 24, title);
  text(cv, kCfgTitleX, kCfgTitleY + 52, "クリックで選ぶと、すぐに変わります。右クリックかキャンセルで元に戻ります。", 12, note);
  text(cv, kCfgTextColumnX, kCfgHeadingY, "文字", 15, title);
  text(cv, kCfgSoundColumnX, kCfgHeadingY, "音", 15, title);
  // Heading rules 28 pixels under each heading. The text column's rule runs to the end of the
  // third choice and the sound column's to the end of the tracks.
  rect(cv, kCfgTextColumnX, kCfgHeadingY + 28, kCfgChoiceX[2] + kCfgChoiceW, kCfgHeadingY + 29, frame);
  rect(cv, kCfgSoundColumnX, kCfgHeadingY + 28, kCfgBgmX2, kCfgHeadingY + 29, frame);
  // Right-aligns a label so that it ends 20 pixels before x_right, and centres it vertically as
  // text_centred does. At 13 points px is 17.
  auto label_left = [&](int x_right, int y1, int h, const char* s) {
    const int px = 13 * 4 / 3;
    text(cv, x_right - 20 - text_width(s, 13), y1 + (h - px) / 2 - 1, s, 13, word);
  };
  label_left(kCfgChoiceX[0], kCfgTextSpeedY, kCfgChoiceH, "文字の速さ");
  label_left(kCfgChoiceX[0], kCfgAutoSpeedY, kCfgChoiceH, "自動送り");
  label_left(kCfgFontX1, kCfgFontY1, kCfgFontH, "文字の書体");
  label_left(kCfgBgmX1, kCfgBgmY1, kCfgBgmY2 - kCfgBgmY1, "音楽の音量");
  const char* voices[2] = {"ミナの声", "ハルの声"};
  for (int i = 0; i < 2; ++i) label_left(kCfgVoiceX1, kCfgVoiceY1[i], kCfgVoiceH, voices[i]);
  // Which end of the sliders is soft and which loud, under the last one.
  const int under = kCfgVoiceY1[1] + kCfgVoiceH + 6;
  text(cv, kCfgBgmX1 - 4, under, "小", 11, note);
  text(cv, kCfgBgmX2 - 12, under, "大", 11, note);
  // The box words go last, over the underlines.
  cfg_box_words(cv);
  return finish("SYS_CFG1", false, cv);
}

Picture make_cfg_selected() {
  Canvas cv(kScreenW, kScreenH);
  // One flat colour; only the box words are added.
  rect(cv, 0, 0, kScreenW, kScreenH, kCfgSelected);
  cfg_box_words(cv);
  return finish("SYS_CFG2", false, cv);
}

// An opaque block of one colour, used for the slider knob.
Picture make_cfg_plain(const char* name, int w, int h, Rgb c) {
  Canvas cv(w, h);
  rect(cv, 0, 0, w, h, c);
  return finish(name, false, cv);
}

std::vector<std::pair<double, double>> star(double cx, double cy, double r) {
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart, starting straight up at -π/2. Even points lie on radius r and
    // odd ones on 0.42r, so r = 70 gives inner points at about 29.4.
    double a = -3.14159265358979 / 2 + i * 3.14159265358979 / 5, rr = i % 2 ? r * 0.42 : r;
    pts.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
  }
  return pts;
}

Picture make_logo() {
  Canvas cv(kScreenW, kScreenH);
  // The banner is a rounded box with a radius of 30, at kLogoBannerAlpha.
  paint(cv, kLogoX0, kLogoY0, kLogoX1, kLogoY1, kLogoBanner, kLogoBannerAlpha, [](double x, double y) {
    return in_rounded(x, y, kLogoX0, kLogoY0, kLogoX1, kLogoY1, 30);
  });
  // A large star in the middle and two small ones beside it, one up-left and one down-right.
  polygon(cv, star(kLogoStarX, kLogoStarY, 70), kLogoStar);
  polygon(cv, star(kLogoStarX - 120, kLogoStarY + 40, 22), kMinaDress);
  polygon(cv, star(kLogoStarX + 120, kLogoStarY - 40, 22), kHaruCoat);
  return finish("LOGO", true, cv);
}

Picture make_rule_maru() {
  Canvas cv(kScreenW, kScreenH);
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      // Each pixel's grey level comes from RuleMaruLevel at that position, cast to 8 bits. B, G
      // and R are equal and the pixel is opaque.
      uint8_t* p = cv.at(x, y);
      p[0] = p[1] = p[2] = static_cast<uint8_t>(RuleMaruLevel(x, y));
      p[3] = 255;
    }
  return finish("RULE_MARU", true, cv);
}

// ---- characters ----

struct CharLook {
  // Hair and clothes colours.
  Rgb hair, clothes;
  // Long hair adds a large ellipse behind the head and shoulders.
  bool long_hair;
};

Picture make_body(const char* name, const CharLook& look) {
  Canvas cv(kCharW, kCharH);
  // Long hair is drawn first, so everything else covers it.
  if (look.long_hair) ellipse(cv, 150, 170, 90, 130, look.hair);
  rect(cv, 135, 190, 165, 240, kSkin);
  // The dress widens from 110 pixels at the shoulders to 210 at the foot.
  polygon(cv, {{95, 230}, {205, 230}, {255, 500}, {45, 500}}, look.clothes);
  polygon(cv, {{120, 230}, {180, 230}, {150, 270}}, Rgb{250, 250, 250});
  ellipse(cv, 72, 330, 20, 90, kSkin);
  ellipse(cv, 228, 330, 20, 90, kSkin);
  // The sleeves are drawn after the arms, so they cover the tops of the arms.
  polygon(cv, {{95, 230}, {70, 300}, {95, 330}, {110, 250}}, look.clothes);
  polygon(cv, {{205, 230}, {230, 300}, {205, 330}, {190, 250}}, look.clothes);
  // The head comes after the body and covers the top of the neck.
  ellipse(cv, 150, 130, 65, 75, kSkin);
  // fringe: the upper part of a slightly larger ellipse
  paint(cv, 70, 40, 230, 120, look.hair, 255, [](double x, double y) {
    double u = (x - 150) / 72.0, v = (y - 110) / 72.0;
    // The fringe is the top of a circle of radius 72, with its lower edge waving ±8 around y =
    // 105.
    return u * u + v * v <= 1.0 && y < 105 + 8 * std::sin(x / 9.0);
  });
  return finish(name, false, cv);
}

enum class Mood { smile, sad, surprise, angry };

// A face part: 120 x 80, placed at (90, 110) on the body by the sprite definitions.
Picture make_face(const char* name, Mood m, bool png) {
  Canvas cv(120, 80);
  Rgb eye{50, 35, 40};
  // Cheeks at opacity 110 go down first, under the eyes and mouth.
  ellipse(cv, 22, 50, 12, 6, Rgb{255, 150, 160}, 110);
  ellipse(cv, 98, 50, 12, 6, Rgb{255, 150, 160}, 110);
  switch (m) {
    case Mood::smile:
      // Smiling eyes are upper arcs (y < 30) and the mouth is a lower arc, so they curve opposite
      // ways.
      arc(cv, 35, 30, 10, 9, 0.35, eye, 255, [](double, double y) { return y < 30; });
      arc(cv, 85, 30, 10, 9, 0.35, eye, 255, [](double, double y) { return y < 30; });
      arc(cv, 60, 52, 14, 10, 0.3, Rgb{170, 60, 70}, 255, [](double, double y) { return y > 52; });
      break;
    case Mood::sad:
      ellipse(cv, 35, 30, 6, 9, eye);
      ellipse(cv, 85, 30, 6, 9, eye);
      // Slanted brows above the eyes.
      polygon(cv, {{22, 14}, {44, 20}, {44, 17}, {23, 11}}, eye);
      polygon(cv, {{98, 14}, {76, 20}, {76, 17}, {97, 11}}, eye);
      // The mouth is an upper arc, so it turns down.
      arc(cv, 60, 64, 12, 8, 0.3, Rgb{170, 60, 70}, 255, [](double, double y) { return y < 64; });
      // A tear at opacity 200 under the left eye.
      disc(cv, 44, 44, 3, Rgb{140, 200, 255}, 200);
      break;
    case Mood::surprise:
      ellipse(cv, 35, 30, 8, 11, eye);
      ellipse(cv, 85, 30, 8, 11, eye);
      // White catchlights over the wide eyes.
      disc(cv, 33, 26, 3, Rgb{255, 255, 255});
      disc(cv, 83, 26, 3, Rgb{255, 255, 255});
      ellipse(cv, 60, 58, 6, 8, Rgb{170, 60, 70});
      break;
    case Mood::angry:
      ellipse(cv, 35, 32, 6, 8, eye);
      ellipse(cv, 85, 32, 6, 8, eye);
      // Brows slanting the opposite way to the sad face's.
      polygon(cv, {{22, 14}, {46, 22}, {46, 25}, {21, 17}}, eye);
      polygon(cv, {{98, 14}, {74, 22}, {74, 25}, {99, 17}}, eye);
      rect(cv, 50, 56, 70, 60, Rgb{170, 60, 70});
      break;
  }
  return finish(name, png, cv);
}

// A face picture for the text window: a head and shoulders, eyes that smile.
Picture make_kao(const char* name, const CharLook& look, bool png) {
  Canvas cv(kKaoSize, kKaoSize);
  if (look.long_hair) ellipse(cv, 48, 52, 44, 44, look.hair);
  // Shoulders across the bottom; the head is drawn over their top.
  polygon(cv, {{14, 96}, {82, 96}, {72, 80}, {24, 80}}, look.clothes);
  ellipse(cv, 48, 54, 32, 34, kSkin);
  // A fringe shaped like the body's, scaled to the small face.
  paint(cv, 10, 8, 86, 44, look.hair, 255, [](double x, double y) {
    double u = (x - 48) / 36.0, v = (y - 46) / 36.0;
    return u * u + v * v <= 1.0 && y < 36 + 4 * std::sin(x / 5.0);
  });
  Rgb eye{50, 35, 40};
  // Two upper-arc eyes and a lower-arc mouth, as in the smiling face part.
  arc(cv, 36, 56, 6, 5, 0.4, eye, 255, [](double, double y) { return y < 56; });
  arc(cv, 60, 56, 6, 5, 0.4, eye, 255, [](double, double y) { return y < 56; });
  arc(cv, 48, 70, 7, 5, 0.4, Rgb{170, 60, 70}, 255, [](double, double y) { return y > 70; });
  return finish(name, png, cv);
}

// A whole character in one picture (a free sprite shows a single picture): the face part laid
// over the body at its place in the sprite definitions.
Picture make_whole(const char* name, const Picture& body, const Picture& face) {
  // Starts from a copy of the body's bytes.
  Canvas cv(body.width, body.height);
  cv.px = body.bgra;
  for (int y = 0; y < face.height; ++y)
    for (int x = 0; x < face.width; ++x) {
      const uint8_t* s = &face.bgra[(static_cast<size_t>(y) * face.width + x) * 4];
      // Transparent face pixels are skipped. This also keeps sa > 0 below, so oa is never zero in
      // the division.
      if (s[3] == 0) continue;
      // The face must fit inside the body at kFaceX and kFaceY, because at() does not check
      // bounds.
      uint8_t* d = cv.at(kFaceX + x, kFaceY + y);
      // The same "over" rule as paint, with the face's stored alpha as sa.
      const double sa = s[3] / 255.0, da = d[3] / 255.0, oa = sa + da * (1.0 - sa);
      for (int c = 0; c < 3; ++c)
        d[c] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround((s[c] * sa + d[c] * da * (1.0 - sa)) / oa)), 0, 255));
      d[3] = static_cast<uint8_t>(std::lround(oa * 255.0));
    }
  return finish(name, false, cv);
}

Picture make_hoshi() {
  Canvas cv(kHoshiSize, kHoshiSize);
  // The star is centred, then moved 2 pixels down.
  polygon(cv, star(kHoshiSize / 2.0, kHoshiSize / 2.0 + 2, 31), kHoshi);
  return finish("OBJ_HOSHI", true, cv);
}

// ---- effect objects ----

Picture make_ase() {
  Canvas cv(16, 24);
  // The drop, then a small pale highlight up and to the left.
  ellipse(cv, 8, 12, 7, 11, kAseDrop);
  ellipse(cv, 6, 9, 2, 3, Rgb{235, 245, 255});
  return finish("MP_ASE", false, cv);
}

Picture make_hikari() {
  Canvas cv(64, 64);
  for (int i = 0; i < 8; ++i) {
    // Eight rays 45 degrees apart. Each is a triangle from its tip at radius 30 to a base 10
    // pixels wide across the centre, at opacity 200.
    const double a = i * 3.14159265358979 / 4, c = std::cos(a), s = std::sin(a);
    polygon(cv, {{32 + 30 * c, 32 + 30 * s}, {32 - 5 * s, 32 + 5 * c}, {32 + 5 * s, 32 - 5 * c}}, kHikari, 200);
  }
  // The solid core covers where the rays meet.
  disc(cv, 32, 32, 18, kHikari);
  return finish("MP_HIKARI", false, cv);
}

Picture make_hana(const char* name, Rgb c) {
  Canvas cv(20, 14);
  // The ellipse almost fills the 20 x 14 picture.
  ellipse(cv, 10, 7, 9.5, 6.5, c);
  return finish(name, false, cv);
}

Picture make_bikkuri() {
  Canvas cv(16, 40);
  // A tapering bar above a round dot.
  polygon(cv, {{2, 0}, {14, 0}, {10, 28}, {6, 28}}, kBikkuri);
  disc(cv, 8, 35, 4, kBikkuri);
  return finish("MP_BIKKURI", false, cv);
}

// An extras page (lit = the hover sheet): the heading, the page buttons and the exit with their
// words, and for the music room a box per track with its number and name.
Picture make_omake_page(const char* name, bool lit, bool music) {
  Canvas cv(kScreenW, kScreenH);
  rect(cv, 0, 0, kScreenW, kScreenH, lit ? kOmakeHover : kOmakeBase);
  // The heading stays white. Button words are dark only on the lit sheet.
  const Rgb white{255, 255, 255}, ink = lit ? Rgb{20, 25, 45} : white;
  text(cv, 40, 40, "おまけ", 24, white);
  // Square buttons: the viewer draws a lit button as its whole rectangle cut from the sheet.
  auto button = [&](int x1, const char* word) {
    // Each button is a full rectangle, so a lit button cut as a rectangle from the hover sheet
    // matches exactly.
    rect(cv, x1, kOmakeButtonY1, x1 + kOmakeButtonW, kOmakeButtonY2, lit ? kOmakeButtonLit : kOmakeButton);
    text_centred(cv, x1, kOmakeButtonY1, x1 + kOmakeButtonW, kOmakeButtonY2, word, 14, ink);
  };
  const char* pages[3] = {"画廊", "回想", "音楽"};
  // Three page buttons at kOmakePageX1, then the exit.
  for (int i = 0; i < 3; ++i) button(kOmakePageX1[i], pages[i]);
  button(kOmakeExitX1, "戻る");
  if (music) {
    text(cv, 40, 90, "曲を選ぶと鳴ります。右クリックか「戻る」で閉じます。", 12, white);
    for (int k = 0; k < 3; ++k) {
      const int x0 = kOmakeItemX[k], y0 = kOmakeItemY;
      // The same white words on both sheets: the playing track blends one over the other.
      rect(cv, x0, y0, x0 + kThumbW, y0 + kThumbH, lit ? kOmakeTrackLit : kOmakeTrack);
      // A 2-pixel white frame inside each track box.
      paint(cv, x0, y0, x0 + kThumbW, y0 + kThumbH, white, 255, [=](double x, double y) {
        return x < x0 + 2 || y < y0 + 2 || x >= x0 + kThumbW - 2 || y >= y0 + kThumbH - 2;
      });
      text_centred(cv, x0, y0 + 8, x0 + kThumbW, y0 + 44, "♪", 18, white);
      text_centred(cv, x0, y0 + 46, x0 + kThumbW, y0 + 72, "曲 " + std::to_string(k + 1), 12, white);
      // The mark, "曲 n" and the track name, stacked in three bands of the box.
      text_centred(cv, x0, y0 + 76, x0 + kThumbW, y0 + 108, kTrackNames[k], 14, white);
    }
  }
  return finish(name, false, cv);
}

// The plate of a locked item: a padlock over "？？？".
Picture make_omake_lock() {
  Canvas cv(kThumbW, kThumbH);
  rect(cv, 0, 0, kThumbW, kThumbH, kOmakeLock);
  const Rgb light{250, 215, 190};
  // The shackle is the upper part of a ring, kept down to y = 46, with legs from y = 44 to 52.
  arc(cv, 80, 44, 16, 18, 0.3, light, 255, [](double, double y) { return y <= 46; });
  rect(cv, 64, 44, 68, 52, light);
  rect(cv, 92, 44, 96, 52, light);
  // The lock body is a rounded box that covers the foot of the legs.
  paint(cv, 58, 50, 102, 82, light, 255, [](double x, double y) { return in_rounded(x, y, 58, 50, 102, 82, 5); });
  // The keyhole is drawn in the plate colour, so it reads as a hole in the lock.
  disc(cv, 80, 62, 4, kOmakeLock);
  rect(cv, 78, 62, 82, 72, kOmakeLock);
  // "？？？" is centred in the band below the lock.
  text_centred(cv, 0, 86, kThumbW, 112, "？？？", 11, light);
  return finish("OMAKE_LOCK", false, cv);
}

// The choice tree's base of a level: its heading and a faint plate where each node stands.
Picture make_tree_base(const char* name, Rgb fill, const char* heading) {
  Canvas cv(kScreenW, kScreenH);
  rect(cv, 0, 0, kScreenW, kScreenH, fill);
  text(cv, kTreeHeadingX, kTreeHeadingY, heading, 18, Rgb{255, 255, 255});
  // A rounded plate at kTreePlateAlpha for each node's y.
  for (int y0 : kTreeNodeY)
    paint(cv, kTreeNodeX, y0, kTreeNodeX + kTreeNodeW, y0 + kTreeNodeH, kTreePlate, kTreePlateAlpha,
          [=](double x, double y) { return in_rounded(x, y, kTreeNodeX, y0, kTreeNodeX + kTreeNodeW, y0 + kTreeNodeH, 6); });
  return finish(name, false, cv);
}

// The hovered node: a frame around it, open in the middle over the node's label.
Picture make_tree_hover(const std::string& name) {
  Canvas cv(kTreeNodeW, kTreeNodeH);
  // Only a kTreeFrame-wide ring is painted. The middle keeps the canvas's zero alpha, so the
  // node's label shows through.
  paint(cv, 0, 0, kTreeNodeW, kTreeNodeH, kTreeHover, 255, [](double x, double y) {
    return x < kTreeFrame || y < kTreeFrame || x >= kTreeNodeW - kTreeFrame || y >= kTreeNodeH - kTreeFrame;
  });
  return finish(name.c_str(), false, cv);
}

// An opaque block of one colour, used for the thumbnails.
Picture make_flat(const char* name, int w, int h, Rgb c) {
  Canvas cv(w, h);
  rect(cv, 0, 0, w, h, c);
  return finish(name, false, cv);
}

}  // namespace

// ---- movies ----

namespace {
// Writes an opaque pixel without blending or bounds checks, overwriting whatever was there.
void put(uint8_t* bgra, int w, int x, int y, Rgb c) {
  uint8_t* p = bgra + (static_cast<size_t>(y) * w + x) * 4;
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
  p[3] = 255;
}
}  // namespace

void DrawOpeningMovieFrame(int frame, int w, int h, uint8_t* bgra, void*) {
  // The sky colour changes once per kOpeningFps frames and stays on the fifth colour (index 4)
  // from then on.
  const Rgb sky = kOpeningSky[std::min(frame / kOpeningFps, 4)];
  // The sun starts 20 pixels below the hill line and rises 1.2 pixels per frame.
  const double sun_y = kOpeningHillY + 20 - frame * 1.2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each pixel takes the last test that matches, so the hill covers the sun and the sun covers
      // the sky.
      Rgb c = sky;
      if ((x - 260) * (x - 260) + (y - sun_y) * (y - sun_y) < 30 * 30) c = kOpeningSun;
      // The hill line waves ±12 around kOpeningHillY.
      if (y >= kOpeningHillY - 12 * std::sin(x / 60.0)) c = kOpeningHill;
      put(bgra, w, x, y, c);
    }
}

void DrawShioMovieFrame(int frame, int w, int h, uint8_t* bgra, void*) {
  // A 24-pixel band that starts at x = 40 and moves right 10 pixels per frame.
  const int wave_x = 40 + frame * 10;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb c = y >= kShioSandY ? kShioSand : kShioSea;
      // The band is drawn only in the sea rows from y = 60 down to the sand.
      if (y >= 60 && y < kShioSandY && x >= wave_x && x < wave_x + 24) c = kShioWave;
      put(bgra, w, x, y, c);
    }
}

// Every picture is generated again on each call.
std::vector<Picture> MakeDemoPictures() {
  std::vector<Picture> out;
  out.push_back(make_sora());
  out.push_back(make_heya());
  out.push_back(make_mado());
  out.push_back(make_ranpu());
  out.push_back(make_machi());
  out.push_back(make_yozora_tate());
  // The sea frames, UMI01 onward, one per loop frame.
  for (int f = 0; f < kUmiFrames; ++f) out.push_back(make_umi(f));
  out.push_back(make_tw());
  out.push_back(make_np());
  out.push_back(make_clickw());
  out.push_back(make_win_parts());
  out.push_back(make_sel("SYS_SEL", kChoiceFill));
  out.push_back(make_sel("SYS_SEL2", kChoiceHover));
  out.push_back(make_tw_yuu());
  out.push_back(make_logo());
  out.push_back(make_rule_maru());
  out.push_back(make_map_machi());
  // Each place gets four pins: the plain name, then suffixes 2, 3 and 4 for hovered, decided and
  // grey, e.g. "MAP_PIN_EKI3".
  const struct { const char* name; const char* place; } places[] = {
      {"MAP_PIN_KOEN", "公園"}, {"MAP_PIN_EKI", "駅"}, {"MAP_PIN_TOSHO", "図書館"}};
  for (const auto& pl : places) {
    out.push_back(make_pin(pl.name, kPinFill, pl.place));
    out.push_back(make_pin(std::string(pl.name) + "2", kPinHover, pl.place));
    out.push_back(make_pin(std::string(pl.name) + "3", kPinDecided, pl.place));
    out.push_back(make_pin(std::string(pl.name) + "4", kPinGrey, pl.place));
  }
  // Mina's two looks differ only in clothes; Haru has short hair.
  const CharLook mina{kMinaHair, kMinaDress, true}, mina2{kMinaHair, kMinaUniform, true};
  const CharLook haru{kHaruHair, kHaruCoat, false};
  out.push_back(make_body("CH_MINA_B1", mina));
  out.push_back(make_body("CH_MINA_B2", mina2));
  out.push_back(make_face("CH_MINA_EMI", Mood::smile, false));
  out.push_back(make_face("CH_MINA_NAKI", Mood::sad, false));
  out.push_back(make_face("CH_MINA_BIKU", Mood::surprise, true));
  out.push_back(make_body("CH_HARU_B1", haru));
  out.push_back(make_face("CH_HARU_EMI", Mood::smile, false));
  out.push_back(make_face("CH_HARU_OKO", Mood::angry, true));
  // The temporary body and face are given empty names; only their pixels are used.
  out.push_back(make_whole("TACHI_MINA", make_body("", mina2), make_face("", Mood::smile, false)));
  out.push_back(make_whole("TACHI_HARU", make_body("", haru), make_face("", Mood::surprise, false)));
  out.push_back(make_kao("KAO_MINA", mina, false));
  out.push_back(make_kao("KAO_HARU", haru, true));
  out.push_back(make_hoshi());
  out.push_back(make_panel());
  out.push_back(make_panel_button("SYS_PANEL_Y1", kPanelYes, 'y'));
  out.push_back(make_panel_button("SYS_PANEL_Y2", kPanelYesHover, 'y'));
  out.push_back(make_panel_button("SYS_PANEL_N1", kPanelNo, 'n'));
  out.push_back(make_panel_button("SYS_PANEL_N2", kPanelNoHover, 'n'));
  out.push_back(make_panel_button("SYS_PANEL_O1", kPanelOk, 'o'));
  out.push_back(make_panel_button("SYS_PANEL_O2", kPanelOkHover, 'o'));
  const struct { const char* n; const char* word; } quick[] = {{"01", "スキップ"}, {"02", "かくす"}, {"04", "オート"}};
  for (const auto& q : quick) {
    // Suffixes A, B and C for normal, hovered and on, e.g. "SYS_QB01A".
    out.push_back(make_quick_button(std::string("SYS_QB") + q.n + "A", kQuickNormal, q.word));
    out.push_back(make_quick_button(std::string("SYS_QB") + q.n + "B", kQuickHover, q.word));
    out.push_back(make_quick_button(std::string("SYS_QB") + q.n + "C", kQuickOn, q.word));
  }
  out.push_back(make_cfg_base());
  out.push_back(make_cfg_selected());
  out.push_back(make_cfg_plain("SYS_CFG3", kCfgKnobW, kCfgKnobH, kCfgKnob));
  out.push_back(make_ase());
  out.push_back(make_hikari());
  out.push_back(make_hana("MP_HANA1", kHanaFront));
  out.push_back(make_hana("MP_HANA2", kHanaBack));
  out.push_back(make_bikkuri());
  out.push_back(make_omake_page("OMAKE_BASE", false, false));
  out.push_back(make_omake_page("OMAKE_HOVER", true, false));
  out.push_back(make_omake_page("OMAKE_MUSIC", false, true));
  out.push_back(make_omake_page("OMAKE_MUSIC_HOVER", true, true));
  out.push_back(make_omake_lock());
  out.push_back(make_flat("TH_SORA", kThumbW, kThumbH, kThSora));
  out.push_back(make_flat("TH_MACHI", kThumbW, kThumbH, kThMachi));
  out.push_back(make_flat("TH_YORU", kThumbW, kThumbH, kThYoru));
  out.push_back(make_flat("TH_KAISO", kThumbW, kThumbH, kThKaiso));
  out.push_back(make_save_sheet("SYS_SV1", kSaveSheet, kSaveButton, false, false));
  // The second sheets pass their fill as the button colour, so make_save_sheet skips the blocks
  // for them.
  out.push_back(make_save_sheet("SYS_SV2", kSaveSheet2, kSaveSheet2, false, false));
  out.push_back(make_save_sheet("SYS_SV_ON", kSaveHover, kSaveHover, false, true));
  out.push_back(make_save_sheet("SYS_LD1", kLoadSheet, kLoadButton, true, false));
  out.push_back(make_save_sheet("SYS_LD2", kLoadSheet2, kLoadSheet2, true, false));
  out.push_back(make_save_sheet("SYS_LD_ON", kLoadHover, kLoadHover, true, true));
  out.push_back(make_slot_frame("SYS_SV3", kSlotFrame));
  out.push_back(make_slot_frame("SYS_SV4", kSlotFrameHover));
  out.push_back(make_solid("SYS_SV_LATEST", kLatestMarkSize, kLatestMarkSize, kLatestMark));
  out.push_back(make_solid("SYS_BL_BAR", kBlBarW, kBlBarH, kBlBar));
  out.push_back(make_solid("SYS_BL_CUR", kBlBarW, kBlArrowH, kBlThumb));
  out.push_back(make_marked("SYS_BL_UP1", kBlBarW, kBlArrowH, kBlArrow, "▲", 12));
  out.push_back(make_marked("SYS_BL_UP2", kBlBarW, kBlArrowH, kBlArrowHover, "▲", 12));
  out.push_back(make_marked("SYS_BL_DOWN1", kBlBarW, kBlArrowH, kBlArrow, "▼", 12));
  out.push_back(make_marked("SYS_BL_DOWN2", kBlBarW, kBlArrowH, kBlArrowHover, "▼", 12));
  out.push_back(make_marked("SYS_BL_VR1", kBlVoiceSize, kBlVoiceSize, kBlVoice, "♪", 14));
  out.push_back(make_marked("SYS_BL_VR2", kBlVoiceSize, kBlVoiceSize, kBlVoiceHover, "♪", 14));
  out.push_back(make_marked("SYS_BL_END1", kBlExitSize, kBlExitSize, kBlExit, "戻る", 11));
  out.push_back(make_marked("SYS_BL_END2", kBlExitSize, kBlExitSize, kBlExitHover, "戻る", 11));
  out.push_back(make_solid("SYS_BL_LINE", kBlPanelW, 2, Rgb{180, 180, 200}));
  out.push_back(make_tree_base("CP01", kTreeBase0, "選択肢ツリー　章"));
  out.push_back(make_tree_base("CH1", kTreeBase1, "選択肢ツリー　項目"));
  out.push_back(make_tree_base("EN1", kTreeBase2, "選択肢ツリー　場面"));
  // Each tree level gets a hover frame "_ONM" and a solid "_MASK" the size of a node.
  for (const char* set : {"CP01", "CH1", "EN1"}) {
    out.push_back(make_tree_hover(std::string(set) + "_ONM"));
    out.push_back(make_solid((std::string(set) + "_MASK").c_str(), kTreeNodeW, kTreeNodeH, kTreeMask));
  }
  out.push_back(make_marked("ST_EXIT", kTreeExitW, kTreeExitH, kTreeExit, "戻る", 12));
  out.push_back(make_marked("ST_EXIT_ONM", kTreeExitW, kTreeExitH, kTreeExitHover, "戻る", 12));
  // Three battle buttons in states 0..3, named with the state as suffix, e.g. "BT_GBT_2".
  for (int st = 0; st < 4; ++st) {
    out.push_back(make_battle_button("BT_ATBT_" + std::to_string(st), 99, 99, st, "こうげき", 13));
    out.push_back(make_battle_button("BT_SPBT_" + std::to_string(st), 231, 179, st, "ひっさつ", 26));
    out.push_back(make_battle_button("BT_GBT_" + std::to_string(st), 245, 115, st, "ガード", 22));
  }
  out.push_back(make_battle_frame());
  out.push_back(make_knight("TACHI_VORLAN", false));
  out.push_back(make_knight("TACHI_VORLAN2", true));
  out.push_back(make_slime());
  // The bursts stand over the middle of each side: the knight's chest and the slime's body.
  out.push_back(make_burst("DAM_L", 272 - 10, 580 - 118));
  out.push_back(make_burst("DAM_R", 772 - 637, 640 - 118));
  out.push_back(make_battle_digits());
  out.push_back(make_battle_mask("BT_MASK_L", true));
  out.push_back(make_battle_mask("BT_MASK_R", false));
  out.push_back(make_battle_bar("BT_HP_L", 357, 26, kBattleHpLeft));
  out.push_back(make_battle_bar("BT_HP_R", 357, 26, kBattleHpRight));
  // The gauge bar is 32 x 411.
  out.push_back(make_battle_bar("BT_CHARGEGAUGE", 32, 411, kBattleGauge));
  return out;
}

}  // namespace demo
