// The SDL2 host: a real window with the back buffer scaled into it, the menu strip above it, and
// the window system's events turned into the kit's input state.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/compositor.h"
#include "platform/host_internal.h"
#include "platform/sjis.h"

namespace host {

namespace {

// Frames presented whatever they hold after the window changed (shown, exposed, resized, another
// display mode) or the render device was reset: half a second at 60 Hz. The window system applies
// a new size or mode a little later than the kit asks for it, and the renderer may take the
// window's new size only at a later present.
constexpr int kPresentsAfterWindowChange = 30;
// How long a window that has just got its frame back is kept at its place while the window
// manager puts the frame around it.
constexpr int64_t kFramePlaceWatchUs = 1000000;
// How long a size the window manager has just refused is not asked for again.
constexpr int64_t kRefusedSizeUs = 1000000;

class SdlBackend : public Backend {
 public:
  int init() override {
    if (!ensure_video()) return -1;
    KitState& s = state();
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // The window system's own messages come too: the sizes the window manager tells.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    int w = 0, h = 0;
    wanted_client_size(&w, &h);
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (s.style == 2) flags |= SDL_WINDOW_BORDERLESS;
    int x = s.position_set ? s.win_x : SDL_WINDOWPOS_CENTERED;
    int y = s.position_set ? s.win_y : SDL_WINDOWPOS_CENTERED;
    std::string title = sjis_to_utf8(s.title);
    window_ = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
    if (!window_) {
      release_video();
      return -1;
    }
    int iw = 0, ih = 0;
    const uint32_t* icon = window_icon_pixels(&iw, &ih);
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon), iw, ih, 32,
                                                           iw * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surf) {
      SDL_SetWindowIcon(window_, surf);
      SDL_FreeSurface(surf);
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      release_video();
      return -1;
    }
    note_requested_size(w, h);
    SDL_GetWindowSize(window_, &s.client_w, &s.client_h);
    SDL_ShowCursor(s.cursor_visible ? SDL_ENABLE : SDL_DISABLE);
    last_present_us_ = 0;
    must_present_ = kPresentsAfterWindowChange;
    cover_fallback_ = false;
    place_until_us_ = 0;
    told_size_ = false;
    refused_w_ = refused_h_ = kept_w_ = kept_h_ = 0;
    if (!s.windowed) change_window_mode(0);
    // Keys held when the window appears (Left Shift at start-up) come as events once it has the
    // focus: give the window system a moment to map the window and hand the focus over.
    for (int i = 0; i < 40; ++i) {
      pump();
      if (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) break;
      SDL_Delay(5);
    }
    pump();
    take_held_modifiers();
    // Active only when the window system gave the window the focus (the focus events that follow
    // keep this up to date).
    s.focus = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
    return 0;
  }

  void end() override {
    destroy_textures();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    release_video();
  }

  void pump() override {
    if (!window_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    if (follow_told_size())
      while (SDL_PollEvent(&e)) handle(e);
    keep_framed_place();
    // Minimised (under a window manager the window is unmapped too, which SDL reports as hidden
    // and minimised): nothing of the window is seen.
    state().minimised = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
  }

  void apply_window() override {
    if (!window_) return;
    must_present_ = kPresentsAfterWindowChange;
    KitState& s = state();
    if (!s.windowed) {
      if (cover_fallback_) cover_display();
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      note_requested_size(w, h);
      return;
    }
    const Uint32 before = SDL_GetWindowFlags(window_);
    SDL_SetWindowBordered(window_, s.style == 2 ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(window_, s.resizable ? SDL_TRUE : SDL_FALSE);
    int w = 0, h = 0;
    wanted_client_size(&w, &h);
    SDL_Rect bounds{0, 0, 0, 0};
    SDL_GetDisplayBounds(display_index(), &bounds);
    bool covers = s.style == 2 && s.position_set && s.win_x == bounds.x && s.win_y == bounds.y &&
                  w == bounds.w && h == bounds.h;
    Uint32 fs = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (fs && !(covers && fs == SDL_WINDOW_FULLSCREEN_DESKTOP)) SDL_SetWindowFullscreen(window_, 0);
    // A window its manager keeps maximised refuses every other size. It stays maximised while
    // the engine asks for no other scale than the one the maximised size gives (the menu strip
    // came or went, say): the picture fits the size it has. Any other size leaves the maximised
    // state first, as the manager's restore button would, and the size follows.
    if (!covers && sdl_window_maximised(window_)) {
      if (s.style == 0 && keeps_maximised_size()) return;
      sdl_leave_maximised(window_);
      refused_w_ = refused_h_ = 0;
    }
    // A size the window manager has just refused is not asked for again while the window keeps
    // the size it kept then: it would be refused again, and the engine, which puts back a scale
    // the player may not change, would ask every frame.
    int now_w = 0, now_h = 0;
    SDL_GetWindowSize(window_, &now_w, &now_h);
    if (w != refused_w_ || h != refused_h_ || now_w != kept_w_ || now_h != kept_h_ ||
        monotonic_us() > refused_until_us_) {
      note_requested_size(w, h);
      SDL_SetWindowSize(window_, w, h);
    }
    if (s.position_set) SDL_SetWindowPosition(window_, s.win_x, s.win_y);
    // A frame that comes or goes (framed again out of a borderless window or full screen, or
    // borderless): the window manager changes the frame a little later, and the place was asked
    // for with the frame's edges as they were then. For a second the window is put back where it
    // was asked to stand once the frame is known.
    const bool was_framed = !(before & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP));
    if (s.position_set && (was_framed != (s.style == 0) || place_until_us_ != 0)) {
      place_until_us_ = monotonic_us() + kFramePlaceWatchUs;
      place_x_ = s.win_x;
      place_y_ = s.win_y;
      frame_edges(&place_left_, &place_top_);
    }
    // A borderless window covering the display also asks for the desktop full-screen state, so
    // that panels are covered too.
    if (covers && fs != SDL_WINDOW_FULLSCREEN_DESKTOP)
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  // A frame whose picture is the one the window shows already (same back buffer pixels, window
  // size, picture place and menu strip) is not sent again: on a still page the window costs
  // nothing. The pacing stays the same either way. After a window event (expose, resize, restore),
  // a window or display mode change or a lost render device the next frames present whatever
  // they hold.
  int present() override {
    if (!window_ || !renderer_) return -1;
    if (state().minimised) {
      // Nothing is seen: no frame goes to the window; the game keeps the display's pace. The
      // window events of its return draw it anew.
      compositor_frame_presented();
      pace();
      return 0;
    }
    BackBufferView v = get_back_buffer();
    Rect r = picture_rect();
    std::string menu = menu_signature();
    int first = 0, last = -1;
    if (!changed_rows(v, r, menu, &first, &last)) {
      compositor_frame_presented();
      pace();
      return 0;
    }
    if (v.pixels) {
      if (!picture_ || picture_w_ != v.width || picture_h_ != v.height) {
        if (picture_) SDL_DestroyTexture(picture_);
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, v.width, v.height);
        picture_w_ = v.width;
        picture_h_ = v.height;
        if (picture_) SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
        first = 0;
        last = v.height - 1;
      }
      // Only the rows that changed go to the texture; the others hold the frame shown.
      SDL_Rect rows{0, first, v.width, last - first + 1};
      if (picture_ && last >= first)
        SDL_UpdateTexture(picture_, &rows, v.pixels + static_cast<size_t>(first) * v.pitch, v.pitch);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect dst{r.x, r.y, r.w, r.h};
    if (picture_) SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
    draw_menu(menu);
    SDL_RenderPresent(renderer_);
    keep_shown(v, r, menu, first, last);
    compositor_frame_presented();
    pace();
    return 0;
  }

  int change_window_mode(int windowed) override {
    if (!window_) return -1;
    must_present_ = kPresentsAfterWindowChange;
    if (windowed) {
      if (cover_fallback_) {
        cover_fallback_ = false;
        return 0;  // apply_window gives the window its frame and size back
      }
      return SDL_SetWindowFullscreen(window_, 0) == 0 ? 0 : -1;
    }
    return enter_full_screen();
  }

  int graphics_mode_changed(int) override {
    if (!window_) return 0;
    must_present_ = kPresentsAfterWindowChange;
    KitState& s = state();
    if (!s.windowed && !cover_fallback_) {
      // A new display mode of the new size.
      SDL_SetWindowFullscreen(window_, 0);
      if (enter_full_screen() != 0) return -1;
    }
    return 0;
  }

  void text_input_rect(int wx, int wy, int ww, int wh) override {
    SDL_Rect r{wx, wy, ww, wh};
    SDL_SetTextInputRect(&r);
  }
  void warp_mouse(int wx, int wy) override {
    if (window_) SDL_WarpMouseInWindow(window_, wx, wy);
  }
  void set_cursor_visible(int visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
  int message_box(const std::string& utf8_title, const std::string& utf8_text) override {
    // SDL shows this box without a window of the engine's and before the video system starts.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, utf8_title.c_str(), utf8_text.c_str(), window_) == 0 ? 0
                                                                                                              : -1;
  }

  void set_title(const std::string& sjis) override {
    if (window_) SDL_SetWindowTitle(window_, sjis_to_utf8(sjis).c_str());
  }

  int display_size(int* w, int* h) override {
    *w = *h = 0;
    if (!ensure_video_for_query()) return -1;
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(display_index(), &m) != 0) return -1;
    *w = m.w;
    *h = m.h;
    return 0;
  }
  int window_place(int* x, int* y) override {
    if (!window_) return -1;
    SDL_GetWindowPosition(window_, x, y);
    return 0;
  }
  int work_area(int* x, int* y, int* w, int* h) override {
    *x = *y = *w = *h = 0;
    if (!ensure_video_for_query()) return -1;
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(display_index(), &r) != 0) return -1;
    *x = r.x;
    *y = r.y;
    *w = r.w;
    *h = r.h;
    return 0;
  }
  int refresh_rate() override {
    if (!ensure_video_for_query()) return 60;
    SDL_DisplayMode m;
    if (SDL_GetCurrentDisplayMode(display_index(), &m) != 0 || m.refresh_rate <= 0) return 60;
    return m.refresh_rate;
  }
  std::vector<DisplayModeInfo> display_modes() override {
    std::vector<DisplayModeInfo> out;
    if (!ensure_video_for_query()) return out;
    int d = display_index();
    int n = std::min(SDL_GetNumDisplayModes(d), 1000);
    for (int i = 0; i < n; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(d, i, &m) != 0) continue;
      int bpp = SDL_BYTESPERPIXEL(m.format) == 4 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(m.format));
      out.push_back(DisplayModeInfo{m.w, m.h, bpp, m.refresh_rate});
    }
    return out;
  }
  // A wait keeps the window showing the picture it waits on: after the window was shown again,
  // uncovered or resized, that picture is presented anew.
  void idle_wait() override {
    if (must_present_ > 0 && window_ && !state().minimised)
      present();
    else
      SDL_Delay(5);
  }
  // The window is taken as shown at once, so that the next frame is drawn: the window system may
  // map it only later, and the wait then presents that frame when it does.
  void show_minimised() override {
    if (!window_ || !state().minimised) return;
    SDL_RestoreWindow(window_);
    state().minimised = false;
    must_present_ = kPresentsAfterWindowChange;
  }

  void shut_down() override {
    end();
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = false;
    picture_w_ = picture_h_ = menu_w_ = menu_h_ = 0;
    menu_signature_.clear();
    last_present_us_ = 0;
    std::vector<uint8_t>().swap(shown_);
    shown_w_ = shown_h_ = 0;
    cover_fallback_ = false;
  }

 SDL_Window* window() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  int picture_w_ = 0, picture_h_ = 0;
  SDL_Texture* menu_ = nullptr;
  int menu_w_ = 0, menu_h_ = 0;
  std::string menu_signature_;
  int64_t last_present_us_ = 0;
  // The frame the window shows: back buffer pixels (pitch width x 4), client size, picture place
  // and menu strip. must_present_: frames still to present whatever they hold (the window's
  // contents may be gone or stale).
  std::vector<uint8_t> shown_;
  int shown_w_ = 0, shown_h_ = 0;
  int shown_client_w_ = 0, shown_client_h_ = 0;
  Rect shown_rect_;
  std::string shown_menu_;
  int must_present_ = kPresentsAfterWindowChange;
  // Until when the place of a window that has just got its frame back is watched, and the place.
  int64_t place_until_us_ = 0;
  int place_x_ = 0, place_y_ = 0;
  int place_left_ = 0, place_top_ = 0;  // the frame's edges the place was asked with
  bool cover_fallback_ = false;  // "full screen" as a borderless window covering the display
  // The client size the window manager told last (its ConfigureNotify), not yet compared with
  // SDL's.
  bool told_size_ = false;
  int told_w_ = 0, told_h_ = 0;
  // The size the window manager refused last, the size the window kept instead, and until when
  // that size is not asked for again.
  int refused_w_ = 0, refused_h_ = 0, kept_w_ = 0, kept_h_ = 0;
  int64_t refused_until_us_ = 0;
  bool video_ = false;  // SDL's video subsystem is up

  // SDL's video subsystem is started once and stays up until the process ends (or the kit's
  // reset): kit_end closes the window only. (Stopping it unloads the window system's libraries, and what they keep
  // would then show as lost memory.)
  bool ensure_video() {
    if (!video_ && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    video_ = true;
    return true;
  }
  bool ensure_video_for_query() { return ensure_video(); }
  void release_video() {}
  int display_index() {
    int d = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    return d < 0 ? 0 : d;
  }
  void destroy_textures() {
    if (picture_) SDL_DestroyTexture(picture_);
    if (menu_) SDL_DestroyTexture(menu_);
    picture_ = menu_ = nullptr;
    picture_w_ = picture_h_ = menu_w_ = menu_h_ = 0;
    menu_signature_.clear();
    must_present_ = kPresentsAfterWindowChange;
  }

  // Exclusive full screen at the display mode nearest the back buffer. Where the window system
  // does not give the window the mode's size (no window manager, a refused mode), the window
  // covers the display without a frame instead; the picture is letterboxed the same way.
  int enter_full_screen() {
    KitState& s = state();
    set_closest_display_mode(s.bb_w, s.bb_h);
    SDL_DisplayMode mode{};
    SDL_GetWindowDisplayMode(window_, &mode);
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0) {
      SDL_PumpEvents();
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      if (w == mode.w && h == mode.h) {
        note_requested_size(w, h);
        return 0;
      }
      SDL_SetWindowFullscreen(window_, 0);
    }
    cover_fallback_ = true;
    cover_display();
    return 0;
  }

  void cover_display() {
    SDL_Rect bounds{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(display_index(), &bounds) != 0) return;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowResizable(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    note_requested_size(bounds.w, bounds.h);
  }

  // The scale asked for is the one the window's size gives now (the rate a maximised window took).
  bool keeps_maximised_size() {
    const KitState& s = state();
    if (s.rate_y >= 0 && s.rate_y != s.rate_x) return false;
    return std::abs(rate_of_client_size(s.client_w, s.client_h) - s.rate_x) < 1e-9;
  }

  // SDL takes a size it asked for as the window's at once, and when the window manager refuses
  // it (a maximised or tiled window) and says so with the size the window keeps, SDL overlooks
  // that as no change: it would draw, and map the pointer, for a size the window does not have.
  // The window manager's word wins: SDL is given the size the window has (it asks for the size
  // the window has, which changes nothing), and the kit takes it as a size the window system
  // imposed. True when SDL had another size.
  bool follow_told_size() {
    if (!told_size_) return false;
    told_size_ = false;
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w == told_w_ && h == told_h_) return false;
    refused_w_ = w;
    refused_h_ = h;
    kept_w_ = told_w_;
    kept_h_ = told_h_;
    refused_until_us_ = monotonic_us() + kRefusedSizeUs;
    SDL_SetWindowSize(window_, told_w_, told_h_);
    on_client_size_kept(told_w_, told_h_);
    return true;
  }

  // The left and top edges of the window manager's frame as SDL knows them now (0 without one).
  void frame_edges(int* left, int* top) {
    int bottom = 0, right = 0;
    *left = *top = 0;
    if (SDL_GetWindowBordersSize(window_, top, left, &bottom, &right) != 0) *left = *top = 0;
  }

  // A window whose frame came or went and that stands off its place by exactly the change of the
  // frame's left and top edges was placed with the old frame: it is moved back once the new
  // frame is known. Any other place (the player moved it) is left alone.
  void keep_framed_place() {
    if (place_until_us_ == 0) return;
    if (monotonic_us() > place_until_us_ || (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED))) {
      place_until_us_ = 0;
      return;
    }
    int x = 0, y = 0, left = 0, top = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    frame_edges(&left, &top);
    if ((left != place_left_ || top != place_top_) && x == place_x_ + left - place_left_ &&
        y == place_y_ + top - place_top_) {
      SDL_SetWindowPosition(window_, place_x_, place_y_);
      place_left_ = left;
      place_top_ = top;
    }
  }

  void take_held_modifiers() {
    KitState& s = state();
    for (int code : sdl_held_modifier_keys(window_))
      if (!s.keys_held[code]) on_key(code, true);
  }

  void set_closest_display_mode(int w, int h) {
    SDL_DisplayMode want{};
    want.w = w;
    want.h = h;
    SDL_DisplayMode got;
    if (SDL_GetClosestDisplayMode(display_index(), &want, &got)) SDL_SetWindowDisplayMode(window_, &got);
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: on_close(); break;
      case SDL_WINDOWEVENT:
        // Shown, exposed, moved, resized, restored, another display: the window's contents are
        // drawn anew at the next frame.
        must_present_ = kPresentsAfterWindowChange;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: on_close(); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            on_focus(true);
            take_held_modifiers();
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST: on_focus(false); break;
          case SDL_WINDOWEVENT_SIZE_CHANGED: on_client_size(e.window.data1, e.window.data2); break;
          default: break;
        }
        break;
      case SDL_MOUSEMOTION: on_mouse_move(e.motion.x, e.motion.y); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = e.button.button == SDL_BUTTON_LEFT    ? 1
                : e.button.button == SDL_BUTTON_RIGHT ? 2
                : e.button.button == SDL_BUTTON_MIDDLE ? 4
                                                       : 0;
        on_mouse_move(e.button.x, e.button.y);
        if (b) on_mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEWHEEL: {
        double n = e.wheel.preciseY;
        if (n == 0) n = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) n = -n;
        on_wheel(n);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (!e.key.repeat) on_key(key_code_from_scancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        break;
      case SDL_DROPFILE:
        if (e.drop.file) {
          on_drop(e.drop.file);
          SDL_free(e.drop.file);
        }
        break;
      case SDL_TEXTINPUT: on_text(e.text.text); break;
      case SDL_TEXTEDITING: on_composition(e.edit.text); break;
      case SDL_DISPLAYEVENT: must_present_ = kPresentsAfterWindowChange; break;
      case SDL_SYSWMEVENT:
        if (sdl_configured_size(e.syswm.msg, window_, &told_w_, &told_h_)) told_size_ = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET: destroy_textures(); break;
      default: break;
    }
  }

  // What the menu strip shows now (its size, items, open drop-down and hovered item); "" while
  // there is no strip.
  std::string menu_signature() {
    KitState& s = state();
    if (strip_height() == 0) return std::string();
    int w = std::max(s.client_w, 1), h = std::max(s.client_h, 1);
    std::string sig = std::to_string(w) + "x" + std::to_string(h) + ":" + std::to_string(s.open_dropdown) +
                      ":" + std::to_string(menu_hover_index());
    for (const MenuEntry& m : s.menu) sig += "|" + m.text + "/" + m.parent + (m.enabled ? "1" : "0");
    return sig;
  }

  void draw_menu(const std::string& sig) {
    if (sig.empty()) return;
    KitState& s = state();
    int w = std::max(s.client_w, 1), h = std::max(s.client_h, 1);
    if (!menu_ || menu_w_ != w || menu_h_ != h) {
      if (menu_) SDL_DestroyTexture(menu_);
      menu_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
      menu_w_ = w;
      menu_h_ = h;
      menu_signature_.clear();
      if (menu_) SDL_SetTextureBlendMode(menu_, SDL_BLENDMODE_BLEND);
    }
    if (!menu_) return;
    if (sig != menu_signature_) {
      std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0);
      render_menu(px.data(), w, h);
      SDL_UpdateTexture(menu_, nullptr, px.data(), w * 4);
      menu_signature_ = sig;
    }
    // Without an open drop-down only the strip has pixels: the rest of the texture is not blended.
    SDL_Rect strip{0, 0, w, std::min(strip_height(), h)};
    const SDL_Rect* part = s.open_dropdown < 0 ? &strip : nullptr;
    SDL_RenderCopy(renderer_, menu_, part, part);
  }

  // The rows first..last of the back buffer that differ from the frame the window shows (all of
  // them when the window must be drawn anew anyway). False when the window shows this frame.
  bool changed_rows(const BackBufferView& v, const Rect& r, const std::string& menu, int* first, int* last) {
    const KitState& s = state();
    *first = 0;
    *last = v.height - 1;
    if (must_present_ > 0 || !v.pixels || !picture_ || shown_w_ != v.width || shown_h_ != v.height) return true;
    if (shown_client_w_ != s.client_w || shown_client_h_ != s.client_h) return true;
    if (shown_rect_.x != r.x || shown_rect_.y != r.y || shown_rect_.w != r.w || shown_rect_.h != r.h) return true;
    const size_t row = static_cast<size_t>(v.width) * 4;
    auto same_row = [&](int y) {
      return std::memcmp(shown_.data() + static_cast<size_t>(y) * row, v.pixels + static_cast<size_t>(y) * v.pitch,
                         row) == 0;
    };
    while (*first < v.height && same_row(*first)) ++*first;
    if (*first == v.height) {
      // Same picture: only a new menu strip needs a present (the picture stays in its texture).
      *first = 0;
      *last = -1;
      return shown_menu_ != menu;
    }
    while (same_row(*last)) --*last;
    return true;
  }

  // Remembers the frame just presented. Only its rows first..last differ from the copy kept (all
  // of them whenever the copy does not hold the frame shown before).
  void keep_shown(const BackBufferView& v, const Rect& r, const std::string& menu, int first, int last) {
    const KitState& s = state();
    if (must_present_ > 0) --must_present_;
    shown_w_ = shown_h_ = 0;
    if (!v.pixels || !picture_) return;
    const size_t row = static_cast<size_t>(v.width) * 4;
    shown_.resize(row * static_cast<size_t>(v.height));
    for (int y = std::max(first, 0); y <= last && y < v.height; ++y)
      std::memcpy(shown_.data() + y * row, v.pixels + static_cast<size_t>(y) * v.pitch, row);
    shown_w_ = v.width;
    shown_h_ = v.height;
    shown_client_w_ = s.client_w;
    shown_client_h_ = s.client_h;
    shown_rect_ = r;
    shown_menu_ = menu;
  }

  // Presents at most once per refresh period: when the swap did not wait for the display, wait
  // here for the rest of the period.
  void pace() {
    int rate = refresh_rate();
    if (rate < 20) rate = 20;
    int64_t period = 1000000 / rate;
    int64_t now = monotonic_us();
    if (last_present_us_ > 0 && now < last_present_us_ + period && now >= last_present_us_) {
      int64_t until = last_present_us_ + period;
      std::this_thread::sleep_for(std::chrono::microseconds(until - now));
      last_present_us_ = until;
    } else {
      last_present_us_ = now;
    }
  }
};

}  // namespace

namespace {
SdlBackend& the_sdl_backend() {
  static SdlBackend b;
  return b;
}
}  // namespace

Backend& sdl_backend() { return the_sdl_backend(); }

void* sdl_window() { return the_sdl_backend().window(); }

}  // namespace host
