// The text window, its parts, styles, fade and name plate (see text_window.h).
#include "graphics/text_window.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/engine_config.h"
#include "graphics/message_layout.h"
#include "graphics/picture_loader.h"
#include "graphics/quick_button_bar.h"
#include "graphics/soft_image_ops.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "platform/graph.h"
#include "platform/soft_image.h"
#include "script/script_vars.h"

WindowImagesRecord WindowImages;
ClickWaitIconRecord ClickWaitIcon;
// Graph handles stay -1 until made from a soft image.
int ClickWaitGraph = -1;
int WindowGraph = -1;
int WindowExtraGraphs[2] = {-1, -1};
int NamePlateGraphs[2] = {-1, -1};
SizeRecord WindowImageSize;
PitchRecord TextPitch;
std::string WindowImageName;
WindowFadeRecord WindowFade;
// -1 means no style is applied yet, so the next SetWindowStyle always rebuilds.
int AppliedWindowStyle = -1;
int QuickButtonType = 0;

namespace {

constexpr int S_WindowShown = 14;
// Cell 803 mirrors the style; -1 there forces SetWindowStyle to reapply even the same style.
constexpr int S_TextWindowStyle = 803;
// This is the picture name of the last style 2 apply. A different WindowImageName makes style 2
// reload.
std::string g_applied_image_name;

const char* const kBacklogParts[BacklogPartCount] = {
    "sys_bl_bar", "sys_bl_cur", "sys_bl_up1", "sys_bl_up2", "sys_bl_down1", "sys_bl_down2",
    "sys_bl_vr1", "sys_bl_vr2", "sys_bl_end1", "sys_bl_end2", "sys_bl_line"};

// The old image is freed only when it differs, so storing the current handle again keeps it.
// Passing -1 frees the slot and empties it.
void replace_image(int& slot, int image) {
  if (slot != image) delete_soft_image(slot);
  slot = image;
}

// The old graph is deleted before a new one is made from the current window image, so call this
// after the image changes.
void remake_window_graph() {
  delete_graph(WindowGraph);
  WindowGraph = make_graph_from_soft_image(WindowImages.window);
}

// The twelve values of a layout of the settings file.
struct Layout {
  int pitch_x, pitch_y, chars, lines, image_w, image_h, window_x, window_y, area_w, area_h, text_x, text_y;
};
Layout layout_of(const int32_t* a) {
  // The settings array order is pitch x/y, chars, lines, image w/h, window x/y, area w/h, text
  // x/y.
  return Layout{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]};
}

void apply_layout(const Layout& l, bool position) {
  if (position) {
    SysVar[184] = l.window_x;
    SysVar[185] = l.window_y;
  }
  SysVar[186] = l.text_x;
  SysVar[187] = l.text_y;
  SysVar[188] = l.area_w;
  SysVar[189] = l.area_h;
  SysVar[190] = l.chars;
  SysVar[191] = l.lines;
  SysVar[192] = l.pitch_x;
  SysVar[193] = l.pitch_y;
}

void derive_grid(int32_t* a) {
  // A layout without a pitch keeps its own counts.
  if (a[0] <= 0 || a[1] <= 0) return;
  // For example, area width 640 at pitch 24 gives 640 / 24 - 1 = 25 chars, and area height 130 at
  // pitch 30 gives 120 / 30 = 4 lines.
  a[2] = a[8] / a[0] - 1;
  a[3] = (a[9] - 10) / a[1];
}

void tint(int image) {
  if (!VarG[49]) return;
  int w, h;
  uint32_t* px = SoftImagePixels32(image, &w, &h);
  if (!px) return;
  // VarG[48], [47] and [46] become R, G and B. Each pixel keeps its alpha and takes this colour.
  uint32_t rgb = static_cast<uint32_t>(VarG[48] & 0xFF) << 16 | static_cast<uint32_t>(VarG[47] & 0xFF) << 8 |
                 static_cast<uint32_t>(VarG[46] & 0xFF);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) px[i] = (px[i] & 0xFF000000u) | rgb;
}

}  // namespace

void LoadWindowImage(int remake) {
  // A style 2 picture is loaded untinted; otherwise sys_tw is loaded and tinted.
  if (AppliedWindowStyle == 2 && !WindowImageName.empty()) {
    // Style 2 keeps its own picture.
    replace_image(WindowImages.window, LoadImageByName(WindowImageName));
  } else {
    // The window picture of the engine's own name: a game may go without it.
    const QuietFileReports quiet;
    replace_image(WindowImages.window, LoadImageByName("sys_tw"));
    tint(WindowImages.window);
  }
  if (remake) remake_window_graph();
}

// The result is w x h, or the bare new image when the parts picture is missing or too small.
int BuildFrameImage(int w, int h) {
  int img = make_soft_image_argb(w, h);
  int W = 0, H = 0;
  if (img < 0 || !SoftImagePixels32(WindowImages.parts, &W, &H)) return img;
  // The source is cut at W/3, 2W/3 and H/3, 2H/3; a source under 3 pixels has no pieces. The
  // right and bottom pieces start at 2W/3 and 2H/3 and are placed W/3 and H/3 from the edge.
  const int tw = W / 3, th = H / 3;
  if (tw <= 0 || th <= 0) return img;
  const int x2 = 2 * W / 3, y2 = 2 * H / 3;
  const int src = WindowImages.parts;
  // Tiles step by a third while they start inside the edges, so the last one may reach into the
  // border. For example, w 500 and tw 16 put the last tile at 480. The corners are drawn last over
  // any overlap.
  for (int y = th; y < h - th; y += th)
    for (int x = tw; x < w - tw; x += tw) blit_soft_image(src, tw, th, x2, y2, img, x, y);
  for (int x = tw; x < w - tw; x += tw) {
    blit_soft_image(src, tw, 0, x2, th, img, x, 0);
    blit_soft_image(src, tw, y2, x2, H, img, x, h - th);
  }
  for (int y = th; y < h - th; y += th) {
    blit_soft_image(src, 0, th, tw, y2, img, 0, y);
    blit_soft_image(src, x2, th, W, y2, img, w - tw, y);
  }
  blit_soft_image(src, 0, 0, tw, th, img, 0, 0);
  blit_soft_image(src, x2, 0, W, th, img, w - tw, 0);
  blit_soft_image(src, 0, y2, tw, H, img, 0, h - th);
  blit_soft_image(src, x2, y2, W, H, img, w - tw, h - th);
  return img;
}

namespace {

// Loads every part by its fixed name without reporting the missing ones, since a game may go
// without any of them; returns the missing pictures that the settings or a present part ask for.
std::vector<std::string> load_window_parts() {
  const QuietFileReports quiet;
  std::vector<std::string> asked;
  char name[32];
  for (int i = 0; i < QuickButtonCount; ++i) {
    const char* suffix[3] = {"A", "B", "C"};
    for (int k = 0; k < 3; ++k) {
      // Every slot is freed first, so a missing picture leaves -1 rather than the previous one.
      replace_image(WindowImages.quick_button[i][k], -1);
      // Types other than 0 load only the A and C pictures.
      if (k == 1 && QuickButtonType != 0) continue;
      std::snprintf(name, sizeof name, "SYS_QB%02d%s", i + 1, suffix[k]);
      WindowImages.quick_button[i][k] = LoadImageByName(name);
      // A button exists with its normal picture; then it shows its other states too.
      if (k > 0 && WindowImages.quick_button[i][0] >= 0 && WindowImages.quick_button[i][k] < 0) asked.push_back(name);
    }
    // State 0 marks a button that has its normal picture; its size is taken from that picture.
    WindowImages.quick_button_state[i] = WindowImages.quick_button[i][0] >= 0 ? 0 : -1;
    int w = 0, h = 0;
    SoftImagePixels32(WindowImages.quick_button[i][0], &w, &h);
    WindowImages.quick_button_size[i][0] = w;
    WindowImages.quick_button_size[i][1] = h;
  }
  replace_image(WindowImages.quick_button_overlay[0], -1);
  replace_image(WindowImages.quick_button_overlay[1], -1);
  if (QuickButtonType == 1) {
    WindowImages.quick_button_overlay[0] = LoadImageByName("SYS_QB_ON");
    WindowImages.quick_button_overlay[1] = LoadImageByName("SYS_QB_ON2");
    // The overlays of this type mark the button under the pointer: "SYS_QB_ON2" button 2's.
    bool any = false;
    for (int i = 0; i < QuickButtonCount; ++i) any = any || WindowImages.quick_button_state[i] == 0;
    if (any && WindowImages.quick_button_overlay[0] < 0) asked.push_back("SYS_QB_ON");
    if (WindowImages.quick_button_state[1] == 0 && WindowImages.quick_button_overlay[1] < 0)
      asked.push_back("SYS_QB_ON2");
  }
  // This runs after all button pictures and overlays are loaded, so the graphs match them.
  MakeQuickButtonGraphs();
  int parts = LoadImageByName("win_parts");
  int pw = 0, ph = 0;
  if (parts >= 0 && SoftImagePixels32(parts, &pw, &ph) && (pw < 3 || ph < 3)) {
    // Too small to cut into thirds: the grey stand-in takes its place.
    delete_soft_image(parts);
    parts = -1;
  }
  if (parts < 0) {
    // The 48 x 48 grey of alpha 0x80 cuts into 16-pixel thirds for BuildFrameImage.
    parts = make_soft_image_argb(48, 48);
    int w, h;
    uint32_t* px = SoftImagePixels32(parts, &w, &h);
    if (px)
      for (int i = 0; i < w * h; ++i) px[i] = 0x80404040u;
  }
  replace_image(WindowImages.parts, parts);
  // The window pictures are emptied here; SetWindowStyle(0) below loads them again.
  replace_image(WindowImages.window, -1);
  replace_image(WindowImages.window2, -1);
  replace_image(ClickWaitIcon.image, -1);
  delete_graph(ClickWaitGraph);
  ClickWaitGraph = -1;
  ClickWaitIcon.frame_w = ClickWaitIcon.frame_h = 0;
  int frames = EngineConfig.ClickWaitIconConfig[1];
  if (frames > 0) {
    ClickWaitIcon.image = LoadImageByName("sys_clickw");
    if (ClickWaitIcon.image < 0) asked.push_back("sys_clickw");  // the settings give it frames
    int w = 0, h = 0;
    if (SoftImagePixels32(ClickWaitIcon.image, &w, &h)) {
      // The icon's frames sit side by side: for example, 256 pixels over 8 frames gives 32-pixel
      // frames.
      ClickWaitIcon.frame_w = w / frames;
      ClickWaitIcon.frame_h = h;
      ClickWaitGraph = make_graph_from_soft_image(ClickWaitIcon.image);
    }
  }
  replace_image(WindowImages.name_plate, LoadImageByName("sys_np"));
  for (int i = 0; i < BacklogPartCount; ++i)
    replace_image(WindowImages.backlog[i], LoadImageByName(kBacklogParts[i]));
  int sel = LoadImageByName("sys_sel");
  // A missing sys_sel is replaced by a 500 x 40 frame cut from the parts, so the parts must be
  // loaded first.
  if (sel < 0) sel = BuildFrameImage(500, 40);
  replace_image(WindowImages.choice_frame, sel);
  replace_image(WindowImages.choice_hover, LoadImageByName("sys_sel2"));
  replace_image(WindowImages.name_text,
                make_soft_image_argb(EngineConfig.NamePlateImageSize[0], EngineConfig.NamePlateImageSize[1]));
  WindowImages.name_text_width = 0;
  // Forcing -1 makes SetWindowStyle(0) rebuild even when style 0 was applied before. ClearTextPage
  // then starts an empty page.
  SysVar[S_TextWindowStyle] = -1;
  AppliedWindowStyle = -1;
  SetWindowStyle(0);
  ClearTextPage();
  return asked;
}

}  // namespace

void LoadWindowParts() {
  // Reports are made after load_window_parts returns, when its quiet scope has ended, so they are
  // not silenced.
  for (const std::string& name : load_window_parts()) ReportMissingPicture(name);
}

void SetWindowStyle(int style) {
  bool forced = SysVar[S_TextWindowStyle] == -1;
  bool new_picture = style == 2 && WindowImageName != g_applied_image_name;
  // A repeat of the applied style only updates the cell.
  if (style == AppliedWindowStyle && !forced && !new_picture) {
    SysVar[S_TextWindowStyle] = style;
    return;
  }
  AppliedWindowStyle = style;
  SysVar[S_TextWindowStyle] = style;
  EngineConfigRecord& cfg = EngineConfig;
  if (cfg.DeriveTextGrid) {
    // This rewrites the config arrays in place. Repeating it gives the same counts, since they
    // depend only on pitch and area.
    derive_grid(cfg.TextWindowLayout);
    derive_grid(cfg.FullScreenTextLayout);
  }
  if (style == 0) {
    const Layout l = layout_of(cfg.TextWindowLayout);
    apply_layout(l, true);
    SysVar[194] = cfg.NamePlateOffset[0];
    SysVar[195] = cfg.NamePlateOffset[1];
    WindowImageSize = {l.image_w, l.image_h};
    LoadWindowImage(0);
    replace_image(WindowImages.window2, -1);
    // window2 is loaded only if it exists. window_face is replaced only if it exists, so otherwise
    // the earlier face stays.
    if (ImageExists("sys_tw2")) WindowImages.window2 = LoadImageByName("sys_tw2");
    if (ImageExists("sys_tw_face"))
      replace_image(WindowImages.window_face, LoadImageByName("sys_tw_face"));
    int w, h;
    // The loaded picture's size overrides the layout's image size; without a picture the layout
    // size stays.
    if (SoftImagePixels32(WindowImages.window, &w, &h)) WindowImageSize = {w, h};
    TextPitch = {l.pitch_x, l.pitch_y};
  } else if (style == 1) {
    const Layout l = layout_of(cfg.FullScreenTextLayout);
    // The full-screen style puts the window at 0,0 and neither reloads a picture nor remakes the
    // window graph.
    SysVar[184] = 0;
    SysVar[185] = 0;
    apply_layout(l, false);
    TextPitch = {l.pitch_x, l.pitch_y};
  } else if (style == 2) {
    const Layout l = layout_of(cfg.TextWindowLayout);
    // Only the pitch changes; position, area and counts stay as the previous style left them.
    SysVar[192] = l.pitch_x;
    SysVar[193] = l.pitch_y;
    TextPitch = {l.pitch_x, l.pitch_y};
    replace_image(WindowImages.window, LoadImageByName(WindowImageName));
    g_applied_image_name = WindowImageName;
    int w = 0, h = 0;
    if (SoftImagePixels32(WindowImages.window, &w, &h)) WindowImageSize = {w, h};
  }
  if (style == 0 || style == 2) remake_window_graph();
  QuickButtonPageHook();
}

void ShowTextWindow(int duration) {
  // The shown flag is set only when a fade-in ends, so a repeated call during the fade restarts it
  // from the current level.
  if (SysVar[S_WindowShown]) return;
  // For example, duration 600 gives 10 frames, and from level 0 the step is 6553. Integer
  // remainders are fixed by StepWindowFade setting the target at the end. Under 120 the window
  // shows at once.
  int frames = duration / 60;
  if (frames < 2 || SkipActive) {
    SysVar[S_WindowShown] = 1;
    WindowFade.level = 0xFFFF;
    WindowFade.frames = 0;
    WindowFade.step = 0;
    WindowFade.target = 0xFFFF;
    return;
  }
  WindowFade.frames = frames;
  WindowFade.step = (0xFFFF - WindowFade.level) / frames;
  WindowFade.target = 0xFFFF;
}

void HideTextWindow(int duration) {
  // The flag clears at once, so a show during this fade-out starts from the current level.
  if (SysVar[S_WindowShown] == 0 && WindowFade.frames == 0) return;
  int frames = duration / 60;
  SysVar[S_WindowShown] = 0;
  if (frames < 2 || SkipActive) {
    WindowFade.level = 0;
    WindowFade.frames = 0;
    WindowFade.step = 0;
    WindowFade.target = 0;
    return;
  }
  WindowFade.frames = frames;
  // For example, from 0xFFFF over 10 frames the step is -6553.
  WindowFade.step = -WindowFade.level / frames;
  WindowFade.target = 0;
}

// The step is left as it was; with frames at 0, StepWindowFade does nothing.
void MarkTextWindowShown() {
  SysVar[S_WindowShown] = 1;
  WindowFade.level = 0xFFFF;
  WindowFade.frames = 0;
  WindowFade.target = 0xFFFF;
}

void StepWindowFade() {
  if (WindowFade.frames <= 0) return;
  WindowFade.level += WindowFade.step;
  // The last frame jumps to the target, absorbing the rounding of the step.
  if (--WindowFade.frames == 0) {
    WindowFade.level = WindowFade.target;
    if (WindowFade.target == 0xFFFF) SysVar[S_WindowShown] = 1;
  }
}

void ShowNamePlate(const std::string& name, int colour) {
  // An empty name clears the speaker and the plate state and leaves the graph as it was.
  if (name.empty()) {
    SpeakerName.clear();
    NamePlateState = 0;
    return;
  }
  int w = 0, h = 0;
  uint32_t* px = SoftImagePixels32(WindowImages.name_text, &w, &h);
  if (px) {
    for (int i = 0; i < w * h; ++i) px[i] = 0;
    int pitch = EngineConfig.TextWindowLayout[0];
    int x = 0;
    if (EngineConfig.NamePlateCentred)
      x = w / 2 - static_cast<int>(name.size()) * pitch / 4 - pitch / 2;
    DrawColorTextToSoftImage(name, x, 0, pitch, WindowImages.name_text,
                             colour == -1 ? 0xFFFFFFFFu : static_cast<uint32_t>(colour));
  }
  NamePlateState = 1;
  SpeakerName = name;
  delete_graph(NamePlateGraphs[1]);
  // Only NamePlateGraphs[1] is rebuilt here, once per call.
  NamePlateGraphs[1] = make_graph_from_soft_image(WindowImages.name_text);
}

void ResetTextWindow() {
  // Every record and handle goes back to its start value, and the style is set unapplied.
  WindowImages = WindowImagesRecord{};
  ClickWaitIcon = ClickWaitIconRecord{};
  ClickWaitGraph = WindowGraph = -1;
  WindowExtraGraphs[0] = WindowExtraGraphs[1] = -1;
  NamePlateGraphs[0] = NamePlateGraphs[1] = -1;
  WindowImageSize = SizeRecord{};
  TextPitch = PitchRecord{};
  WindowImageName.clear();
  WindowFade = WindowFadeRecord{};
  AppliedWindowStyle = -1;
  QuickButtonType = 0;
  g_applied_image_name.clear();
}
