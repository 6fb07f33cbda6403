// The kit in the headless host: window model, display, fake clock, scripted input, menu strip,
// frames and the lost-device switch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL_keyboard.h>

#include "platform/clock.h"
#include "platform/compositor.h"
#include "platform/graph.h"
#include "platform/host_internal.h"
#include "platform/kit.h"
#include "support/test_support.h"

namespace {

// Shift-JIS texts of the menu.
const std::string kSave = "\x83\x5a\x81\x5b\x83\x75";                  // セーブ
const std::string kLoad = "\x83\x8d\x81\x5b\x83\x68";                  // ロード
const std::string kEnd = "\x8f\x49\x97\xb9";                           // 終了
const std::string kReplayEnd = "\x89\xf1\x91\x7a\x8f\x49\x97\xb9";     // 回想終了
const std::string kStandard = "\x95\x57\x8f\x80\x83\x54\x83\x43\x83\x59";  // 標準サイズ

void start(int w = 640, int h = 480) {
  kit_select_host(KitHost::headless);
  ASSERT_EQ(set_graphics_mode(w, h, 32, 60), 0);
  ASSERT_EQ(kit_init(), 0);
}

void fill_back_buffer(uint8_t b, uint8_t g, uint8_t r) {
  BackBufferView v = get_back_buffer();
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) {
      uint8_t* p = v.pixels + y * v.pitch + x * 4;
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = 255;
    }
}

TEST(HostHeadless, WindowModelFollowsOptions) {
  kit_select_host(KitHost::headless);
  EXPECT_EQ(set_draw_target(-2), -1);  // refused before the kit runs
  set_main_window_text("\x83\x65\x83\x58\x83\x67");  // テスト
  set_window_icon_id(165);
  set_window_resizable(0, 1);
  ASSERT_EQ(set_graphics_mode(800, 600, 32, 60), 0);
  ASSERT_EQ(kit_init(), 0);
  EXPECT_EQ(kit_is_running(), 1);
  EXPECT_EQ(set_draw_target(-2), 0);
  HeadlessWindow w = headless_window();
  EXPECT_TRUE(w.open);
  EXPECT_EQ(w.title, "\x83\x65\x83\x58\x83\x67");
  EXPECT_EQ(w.icon_id, 165);
  EXPECT_FALSE(w.resizable);
  EXPECT_EQ(w.client_width, 800);
  EXPECT_EQ(w.client_height, 600);
  EXPECT_EQ(w.menu_strip_height, 0);  // no item: no strip

  // A menu item brings the strip; the picture keeps its size below it.
  add_menu_item(kSave);
  w = headless_window();
  EXPECT_EQ(w.menu_strip_height, host::kMenuStripHeight);
  EXPECT_EQ(w.client_height, 600 + host::kMenuStripHeight);
  int x = 0, y = 0;
  set_mouse_position(10, 0);
  get_mouse_position(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 0);

  // Pseudo full screen: borderless, at (0, 0), scaled to the desktop height; no strip.
  clear_menu();
  set_window_style_mode(2);
  set_window_position(0, 0);
  ASSERT_EQ(set_graphics_mode(1067, 600, 32, 60), 0);
  set_window_extend_rate(1080.0 / 600.0, -1.0);
  w = headless_window();
  EXPECT_EQ(w.style, 2);
  EXPECT_EQ(w.client_width, 1920);  // 1067 x 1.8 = 1920.6, kept inside the display
  EXPECT_EQ(w.client_height, 1080);
  EXPECT_DOUBLE_EQ(get_window_extend_rate(), 1080.0 / 600.0);

  EXPECT_EQ(kit_end(), 0);
  EXPECT_FALSE(headless_window().open);
  EXPECT_EQ(process_messages(), -1);
}

TEST(HostHeadless, ExtendRateIsKeptExactlyUntilThePlayerResizes) {
  start(640, 480);
  const double odd = 1040.0 / (480 + 64);
  ASSERT_EQ(set_window_extend_rate(odd, -1.0), 0);
  EXPECT_EQ(get_window_extend_rate(), odd);  // exact equality is what the engine tests
  HeadlessWindow w = headless_window();
  EXPECT_EQ(w.client_width, 1224);  // round(640 x 1.9117...)
  EXPECT_EQ(w.client_height, 918);
  EXPECT_EQ(set_window_extend_rate(0.0, -1.0), -1);
  EXPECT_EQ(set_window_extend_rate(-2.0, -1.0), -1);
  EXPECT_EQ(get_window_extend_rate(), odd);

  // A player resize to 1280 x 800: the picture fits the smaller ratio.
  ASSERT_EQ(headless_set_script_input({"0 resize 1280 800"}), 0);
  EXPECT_EQ(process_messages(), 0);
  EXPECT_DOUBLE_EQ(get_window_extend_rate(), 800.0 / 480.0);
  w = headless_window();
  EXPECT_EQ(w.client_width, 1280);
  EXPECT_EQ(w.client_height, 800);
}

TEST(HostHeadless, PictureIsLetterboxedInsideTheClient) {
  start(640, 480);
  host::KitState& s = host::state();
  struct Case {
    int cw, ch, strip_items;
    host::Rect want;
  } cases[] = {
      {640, 480, 0, {0, 0, 640, 480}},
      {1280, 480, 0, {320, 0, 640, 480}},    // bars left and right
      {640, 960, 0, {0, 240, 640, 480}},     // bars above and below
      {1280, 980, 1, {0, 20, 1280, 960}},    // strip above
      {1281, 961, 0, {0, 0, 1281, 961}},     // rounding
  };
  for (const Case& c : cases) {
    clear_menu();
    if (c.strip_items) add_menu_item(kSave);
    s.client_w = c.cw;
    s.client_h = c.ch;
    host::Rect r = host::picture_rect();
    EXPECT_EQ(r.x, c.want.x) << c.cw << "x" << c.ch;
    EXPECT_EQ(r.y, c.want.y) << c.cw << "x" << c.ch;
    EXPECT_EQ(r.w, c.want.w) << c.cw << "x" << c.ch;
    EXPECT_EQ(r.h, c.want.h) << c.cw << "x" << c.ch;
  }
  // Window to back buffer: over the strip and the bars the position is negative.
  clear_menu();
  add_menu_item(kSave);
  s.client_w = 1280;
  s.client_h = 980;
  int bx = 0, by = 0;
  host::window_to_back_buffer(0, 0, &bx, &by);
  EXPECT_EQ(bx, 0);
  EXPECT_EQ(by, -10);
  host::window_to_back_buffer(1279, 979, &bx, &by);
  EXPECT_EQ(bx, 639);
  EXPECT_EQ(by, 479);
  host::window_to_back_buffer(3, 21, &bx, &by);
  EXPECT_EQ(bx, 1);
  EXPECT_EQ(by, 0);
  // And back: every back-buffer pixel returns to itself.
  for (int x : {0, 1, 17, 639})
    for (int y : {0, 5, 479}) {
      int wx = 0, wy = 0;
      host::back_buffer_to_window(x, y, &wx, &wy);
      host::window_to_back_buffer(wx, wy, &bx, &by);
      EXPECT_EQ(bx, x);
      EXPECT_EQ(by, y);
    }
}

TEST(HostHeadless, DisplayIsConfigurable) {
  kit_select_host(KitHost::headless);
  HeadlessDisplay d;
  d.desktop_width = 1280;
  d.desktop_height = 1024;
  d.work_height = 984;
  d.refresh = 75;
  d.modes = {{640, 480, 16, 75}, {1280, 1024, 32, 75}};
  headless_set_display(d);
  int w = 0, h = 0, x = 0, y = 0;
  get_display_size(&w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 1024);
  get_work_area(&x, &y, &w, &h);
  EXPECT_EQ(h, 984);
  EXPECT_EQ(get_refresh_rate(), 75);
  ASSERT_EQ(get_display_mode_count(), 2);
  DisplayModeInfo m;
  ASSERT_EQ(get_display_mode(1, &m), 0);
  EXPECT_EQ(m.width, 1280);
  EXPECT_EQ(m.bits_per_pixel, 32);
  EXPECT_EQ(get_display_mode(2, &m), -1);
  EXPECT_EQ(get_display_mode(-1, &m), -1);

  // Without a list, a common list that holds the desktop size at both depths.
  d.modes.clear();
  headless_set_display(d);
  bool has32 = false, has16 = false;
  for (int i = 0; get_display_mode(i, &m) == 0; ++i) {
    EXPECT_LE(m.width, 1280);
    EXPECT_LE(m.height, 1024);
    if (m.width == 1280 && m.height == 1024) (m.bits_per_pixel == 32 ? has32 : has16) = true;
  }
  EXPECT_TRUE(has32 && has16);
}

TEST(HostHeadless, InjectedFailures) {
  kit_select_host(KitHost::headless);
  headless_fail_kit_init(1);
  EXPECT_EQ(kit_init(), -1);
  EXPECT_EQ(kit_is_running(), 0);
  headless_fail_kit_init(0);
  start(640, 480);

  // set_graphics_mode: the 32-bit request fails once, the 16-bit one succeeds.
  headless_fail_set_graphics_mode(1, 32);
  EXPECT_EQ(set_graphics_mode(853, 480, 32, 60), -1);
  int w = 0, h = 0;
  get_graphics_mode(&w, &h);
  EXPECT_EQ(w, 640);  // unchanged
  EXPECT_EQ(set_graphics_mode(853, 480, 16, 60), 0);
  get_graphics_mode(&w, &h);
  EXPECT_EQ(w, 853);
  EXPECT_EQ(get_back_buffer().width, 853);

  // change_window_mode: full screen refused twice with -2, then accepted.
  headless_fail_change_window_mode(2, 0, -2);
  EXPECT_EQ(change_window_mode(0), -2);
  EXPECT_EQ(change_window_mode(1), 0);
  EXPECT_EQ(change_window_mode(0), -2);
  EXPECT_FALSE(headless_window().full_screen);
  EXPECT_EQ(change_window_mode(0), 0);
  EXPECT_TRUE(headless_window().full_screen);
  EXPECT_EQ(get_menu_strip_height(), 0);
  EXPECT_EQ(change_window_mode(1), 0);
  EXPECT_FALSE(headless_window().full_screen);
  EXPECT_EQ(set_graphics_mode(0, 480, 32, 60), -1);
  EXPECT_EQ(set_graphics_mode(640, 480, 8, 60), -1);
}

TEST(HostHeadless, FakeClockAdvancesOnPresentAndSleep) {
  start();
  EXPECT_EQ(get_now_ms(), 0);
  present_frame();
  EXPECT_EQ(get_now_ms(), 16);  // 16.667 ms
  present_frame();
  EXPECT_EQ(get_now_ms(), 33);
  present_frame();
  EXPECT_EQ(get_now_ms(), 50);
  sleep_ms(5);
  EXPECT_EQ(get_now_ms(), 55);
  present_frame();  // to the next refresh, not a whole period later
  EXPECT_EQ(get_now_ms(), 66);
  headless_advance_ms(40);
  EXPECT_EQ(get_now_ms(), 106);
  headless_set_query_step_ms(3);
  EXPECT_EQ(get_now_ms(), 106);
  EXPECT_EQ(get_now_ms(), 109);
  headless_set_query_step_ms(0);

  headless_set_start_date(2026, 2, 28, 23, 59, 59);
  headless_advance_ms(1000 - 112 % 1000 + 1000);  // just past two seconds boundaries
  DateTime t;
  get_date_time(&t);
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 1);
  EXPECT_EQ(t.day_of_week, 0);  // a Sunday

  HeadlessDisplay d;
  d.refresh = 30;
  headless_set_display(d);
  int64_t before = headless_now_ms();
  present_frame();
  EXPECT_LE(headless_now_ms() - before, 34);
  EXPECT_GE(headless_now_ms() - before, 1);
}

TEST(HostHeadless, ScriptLinesAreCheckedBeforeUse) {
  kit_select_host(KitHost::headless);
  struct Case {
    const char* line;
    bool ok;
  } cases[] = {
      {"0 move 10 20", true},
      {"3 click 5 5", true},
      {"3 rclick 5 5", true},
      {"1 down left", true},
      {"1 up middle", true},
      {"2 wheel -1.5", true},
      {"2 key Left Shift down", true},
      {"2 key Return up", true},
      {"4 press Escape", true},
      {"5 text \xe3\x81\x82", true},
      {"5 drop /tmp/ep02.cmp", true},
      {"5 menu \xe3\x82\xbb\xe3\x83\xbc\xe3\x83\x96", true},
      {"6 focus off", true},
      {"7 close", true},
      {"8 resize 800 600", true},
      {"# a comment", true},
      {"", true},
      {"x move 1 2", false},
      {"-1 move 1 2", false},
      {"0 move 1", false},
      {"0 move 1 2 3", false},
      {"0 down both", false},
      {"0 wheel", false},
      {"0 wheel up", false},
      {"0 key Nokey down", false},
      {"0 key Return sideways", false},
      {"0 press", false},
      {"0 text", false},
      {"0 focus maybe", false},
      {"0 close now", false},
      {"0 resize 0 10", false},
      {"0 jump", false},
      {"0", false},
  };
  for (const Case& c : cases) {
    std::string error;
    int r = headless_set_script_input({"0 move 1 1", c.line}, &error);
    if (c.ok) {
      EXPECT_EQ(r, 0) << c.line << ": " << error;
    } else {
      EXPECT_EQ(r, 2) << c.line;
      EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
  }
}

TEST(HostHeadless, ScriptedInputArrivesByFrame) {
  start(640, 480);
  ASSERT_EQ(headless_set_script_input({
                "0 move 100 50",
                "1 click 200 120",
                "3 wheel 0.5",
                "4 wheel 0.75",
                "5 key Left Shift down",
                "5 press Up",
                "6 key Left Shift up",
                "7 press Keypad Enter",
                "7 press Right Ctrl",
                "8 focus off",
                "9 focus on",
                "10 close",
            }),
            0);
  int x = 0, y = 0;
  uint8_t keys[256];
  // Frame 0.
  EXPECT_EQ(is_window_closed(), 0);
  EXPECT_EQ(process_messages(), 0);
  get_mouse_position(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(get_mouse_buttons(), 0);
  present_frame();
  // Frame 1: the click presses; frame 2 releases.
  get_mouse_position(&x, &y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 120);
  EXPECT_EQ(get_mouse_buttons(), 1);
  present_frame();
  EXPECT_EQ(get_mouse_buttons(), 0);
  present_frame();
  // Frames 3 and 4: half notches add up to one, the remainder stays.
  EXPECT_EQ(get_mouse_wheel(1), 0);
  present_frame();
  EXPECT_EQ(get_mouse_wheel(0), 1);
  EXPECT_EQ(get_mouse_wheel(1), 1);
  EXPECT_EQ(get_mouse_wheel(1), 0);
  present_frame();
  // Frame 5: key codes of the engine.
  get_all_key_states(keys);
  EXPECT_EQ(keys[42], 1);
  EXPECT_EQ(keys[200], 1);
  EXPECT_EQ(is_key_down(42), 1);
  present_frame();
  get_all_key_states(keys);
  EXPECT_EQ(keys[42], 0);
  EXPECT_EQ(keys[200], 0);
  present_frame();
  get_all_key_states(keys);
  EXPECT_EQ(keys[156], 1);
  EXPECT_EQ(keys[157], 1);
  EXPECT_EQ(keys[28], 0);
  present_frame();
  EXPECT_EQ(is_window_active(), 0);
  present_frame();
  EXPECT_EQ(is_window_active(), 1);
  present_frame();
  EXPECT_EQ(is_window_closed(), 1);  // seen without the message pump too
  EXPECT_EQ(process_messages(), -1);
  EXPECT_EQ(process_messages(), -1);
}

TEST(HostHeadless, PressesShorterThanAFrameAreSeenOnce) {
  start();
  ASSERT_EQ(headless_set_script_input({"1 down left", "1 up left", "1 key Space down", "1 key Space up",
                                       "2 down right"}),
            0);
  EXPECT_EQ(get_mouse_buttons(), 0);
  present_frame();
  // Pressed and released before the poll: held for this one poll.
  EXPECT_EQ(get_mouse_buttons(), 1);
  EXPECT_EQ(get_mouse_buttons(), 0);
  uint8_t keys[256];
  get_all_key_states(keys);
  EXPECT_EQ(keys[57], 1);
  get_all_key_states(keys);
  EXPECT_EQ(keys[57], 0);
  // Every reader of keys sees the tap once: the frame's poll above took it, a single key's
  // reader still gets it.
  EXPECT_EQ(is_key_down(57), 1);
  EXPECT_EQ(is_key_down(57), 0);
  present_frame();
  EXPECT_EQ(get_mouse_buttons(), 2);
  EXPECT_EQ(get_mouse_buttons(), 2);  // still held
}

TEST(HostHeadless, DroppedFilesAndTextComeMostRecentFirst) {
  start();
  ASSERT_EQ(headless_set_script_input({"0 drop /games/a/ep01.cmp", "0 drop /games/\xe3\x81\x82.cmp",
                                       "0 drop /games/\xf0\x9f\x98\x80.cmp", "0 text \xe3\x81\x82\x62"}),
            0);
  EXPECT_EQ(get_dropped_file_count(), 3);
  std::string path;
  EXPECT_EQ(take_dropped_file(path), -1);  // an emoji has no Shift-JIS form: taken, not given
  EXPECT_EQ(get_dropped_file_count(), 2);
  EXPECT_EQ(take_dropped_file(path), 0);
  EXPECT_EQ(path, "/games/\x82\xa0.cmp");
  EXPECT_EQ(take_dropped_file(path), 0);
  EXPECT_EQ(path, "/games/a/ep01.cmp");
  EXPECT_EQ(take_dropped_file(path), -1);
  std::string text;
  EXPECT_EQ(take_text_input(text), 0);
  EXPECT_EQ(text, "\x82\xa0\x62");
  EXPECT_EQ(take_text_input(text), -1);

  ASSERT_EQ(headless_set_script_input({"0 drop /a.cmp", "0 drop /b.cmp"}), 0);
  EXPECT_EQ(get_dropped_file_count(), 2);
  clear_dropped_files();
  EXPECT_EQ(get_dropped_file_count(), 0);
}

TEST(HostHeadless, MenuItemsByText) {
  start();
  add_menu_item(kSave);
  add_menu_item(kLoad);
  add_menu_item(kReplayEnd, kEnd);  // the parent is made at the top level
  add_menu_item(kSave);             // already there: nothing changes
  EXPECT_EQ(add_menu_item(kLoad + "x", kLoad + "x"), -1);  // its own parent
  EXPECT_EQ(add_menu_item(""), -1);
  HeadlessWindow w = headless_window();
  ASSERT_EQ(w.menu.size(), 4u);
  EXPECT_EQ(w.menu[0].text, kSave);
  EXPECT_EQ(w.menu[1].text, kLoad);
  EXPECT_EQ(w.menu[2].text, kEnd);
  EXPECT_EQ(w.menu[2].parent, "");
  EXPECT_EQ(w.menu[3].text, kReplayEnd);
  EXPECT_EQ(w.menu[3].parent, kEnd);

  // Greyed items cannot be chosen; a choice waits until it is read, once.
  EXPECT_EQ(set_menu_item_enabled(kLoad, 0), 0);
  EXPECT_EQ(set_menu_item_enabled(kStandard, 0), -1);  // not present: ignored
  headless_select_menu_item(kLoad);
  headless_select_menu_item(kSave);
  EXPECT_EQ(menu_item_selected(kLoad), 0);
  EXPECT_EQ(menu_item_selected(kSave), 1);
  EXPECT_EQ(menu_item_selected(kSave), 0);
  EXPECT_EQ(menu_item_selected(kStandard), 0);
  EXPECT_FALSE(headless_window().menu[1].enabled);
  set_menu_item_enabled(kLoad, 1);
  ASSERT_EQ(headless_set_script_input({"0 menu \xe3\x83\xad\xe3\x83\xbc\xe3\x83\x89"}), 0);  // ロード
  EXPECT_EQ(menu_item_selected(kLoad), 1);

  // Deleting a parent takes its drop-down; the strip goes when the bar is empty.
  EXPECT_EQ(delete_menu_item(kEnd), 0);
  EXPECT_EQ(headless_window().menu.size(), 2u);
  EXPECT_EQ(delete_menu_item(kEnd), -1);
  EXPECT_EQ(get_menu_strip_height(), host::kMenuStripHeight);
  clear_menu();
  EXPECT_EQ(get_menu_strip_height(), 0);
  EXPECT_EQ(headless_window().client_height, 480);
}

// A parent that the menu made for a child goes with its last child; a parent added as an item of
// its own (before its child or after) stays. The bar is then what it was before the child.
TEST(HostHeadless, MenuParentMadeForAChildGoesWithItsLastChild) {
  start();
  const std::string kOther = kReplayEnd + "2";
  struct Case {
    const char* what;
    bool parent_first;   // the parent added by its text before the child
    bool parent_after;   // ... or after the child made it
    bool second_child;   // another child under it, which stays
    std::vector<std::string> left;  // the bar after the child's deletion
  };
  const Case cases[] = {
      {"made for the child", false, false, false, {kSave}},
      {"added before the child", true, false, false, {kSave, kEnd}},
      {"added after the child", false, true, false, {kSave, kEnd}},
      {"made, with another child left", false, false, true, {kSave, kEnd, kOther}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_menu();
    add_menu_item(kSave);
    if (c.parent_first) add_menu_item(kEnd);
    add_menu_item(kReplayEnd, kEnd);
    if (c.second_child) add_menu_item(kOther, kEnd);
    if (c.parent_after) add_menu_item(kEnd);
    EXPECT_EQ(headless_window().menu.size(), c.second_child ? 4u : 3u);
    EXPECT_EQ(delete_menu_item(kReplayEnd), 0);
    std::vector<std::string> left;
    for (const HeadlessMenuItem& e : headless_window().menu) left.push_back(e.text);
    EXPECT_EQ(left, c.left);
  }
  // The last of two children takes the parent with it; a second run of the same steps (a second
  // scene replay) leaves the same bar.
  for (int round = 0; round < 2; ++round) {
    clear_menu();
    add_menu_item(kSave);
    add_menu_item(kReplayEnd, kEnd);
    add_menu_item(kOther, kEnd);
    delete_menu_item(kOther);
    delete_menu_item(kReplayEnd);
    ASSERT_EQ(headless_window().menu.size(), 1u);
    EXPECT_EQ(headless_window().menu[0].text, kSave);
  }
}

TEST(HostHeadless, MenuStripClicks) {
  start();
  add_menu_item(kSave);
  add_menu_item(kReplayEnd, kEnd);
  std::vector<host::MenuBox> boxes = host::menu_layout();
  ASSERT_EQ(boxes.size(), 2u);  // the drop-down is closed
  host::Rect save = boxes[0].rect, end = boxes[1].rect;
  EXPECT_EQ(save.y, 0);
  EXPECT_EQ(save.h, host::kMenuStripHeight);
  EXPECT_GE(end.x, save.x + save.w);

  // A press on an item chooses it and does not reach the game.
  host::on_mouse_move(save.x + 2, 5);
  host::on_mouse_button(1, true);
  host::on_mouse_button(1, false);
  EXPECT_EQ(get_mouse_buttons(), 0);
  EXPECT_EQ(menu_item_selected(kSave), 1);
  int x = 0, y = 0;
  get_mouse_position(&x, &y);
  EXPECT_LT(y, 0);  // over the strip

  // A parent opens its drop-down; its row chooses the child.
  host::on_mouse_move(end.x + 2, 5);
  host::on_mouse_button(1, true);
  boxes = host::menu_layout();
  ASSERT_EQ(boxes.size(), 3u);
  host::Rect row = boxes[2].rect;
  EXPECT_EQ(row.y, host::kMenuStripHeight);
  host::on_mouse_move(row.x + 2, row.y + 2);
  host::on_mouse_button(1, true);
  EXPECT_EQ(menu_item_selected(kReplayEnd), 1);
  EXPECT_EQ(menu_item_selected(kEnd), 0);
  EXPECT_EQ(host::menu_layout().size(), 2u);
  EXPECT_EQ(get_mouse_buttons(), 0);

  // Greyed child: no choice. A press elsewhere only closes the drop-down.
  set_menu_item_enabled(kReplayEnd, 0);
  host::on_mouse_move(end.x + 2, 5);
  host::on_mouse_button(1, true);
  host::on_mouse_move(row.x + 2, row.y + 2);
  host::on_mouse_button(1, true);
  EXPECT_EQ(menu_item_selected(kReplayEnd), 0);
  EXPECT_EQ(host::menu_layout().size(), 3u);  // still open
  host::on_mouse_move(300, 300);
  host::on_mouse_button(1, true);
  EXPECT_EQ(get_mouse_buttons(), 0);
  EXPECT_EQ(host::menu_layout().size(), 2u);
  host::on_mouse_button(1, true);  // now the game gets it
  EXPECT_EQ(get_mouse_buttons(), 1);
  host::on_mouse_button(1, false);
  EXPECT_EQ(get_mouse_buttons(), 0);

  // Escape closes an open drop-down and goes no further, its release neither; with no drop-down
  // open the game gets it.
  uint8_t keys[256];
  get_all_key_states(keys);
  host::on_mouse_move(end.x + 2, 5);
  host::on_mouse_button(1, true);
  host::on_mouse_button(1, false);
  ASSERT_EQ(host::menu_layout().size(), 3u);
  host::on_key(1, true);
  EXPECT_EQ(host::menu_layout().size(), 2u);
  get_all_key_states(keys);
  EXPECT_EQ(keys[1], 0);
  EXPECT_EQ(is_key_down(1), 0);
  host::on_key(1, false);
  get_all_key_states(keys);
  EXPECT_EQ(keys[1], 0);
  host::on_key(1, true);
  get_all_key_states(keys);
  EXPECT_EQ(keys[1], 1);
  host::on_key(1, false);

  // The strip is drawn: its colour at the top, untouched pixels below it.
  host::KitState& s = host::state();
  std::vector<uint32_t> px(static_cast<size_t>(s.client_w) * s.client_h, 0);
  host::render_menu(px.data(), s.client_w, s.client_h);
  EXPECT_EQ(px[0] >> 24, 0xFFu);
  EXPECT_EQ(px[static_cast<size_t>(s.client_w) * (host::kMenuStripHeight + 5) + 5], 0u);
  bool dark = false;  // some text pixels
  for (int yy = 0; yy < host::kMenuStripHeight; ++yy)
    for (int xx = save.x; xx < save.x + save.w; ++xx)
      if ((px[yy * s.client_w + xx] & 0xFF) < 0x60) dark = true;
  EXPECT_TRUE(dark);

  // The item under the pointer is lit; a greyed one is not.
  uint32_t plain = px[static_cast<size_t>(1) * s.client_w + save.x + 1];
  host::on_mouse_move(save.x + 3, 3);
  EXPECT_EQ(host::menu_hover_index(), 0);
  host::render_menu(px.data(), s.client_w, s.client_h);
  EXPECT_NE(px[static_cast<size_t>(1) * s.client_w + save.x + 1], plain);
  set_menu_item_enabled(kSave, 0);
  host::render_menu(px.data(), s.client_w, s.client_h);
  EXPECT_EQ(px[static_cast<size_t>(1) * s.client_w + save.x + 1], plain);
}

TEST(HostHeadless, WaitAnyInput) {
  start();
  ASSERT_EQ(headless_set_script_input({"0 key Space down", "0 key Space up", "40 press A"}), 0);
  // A key held when the wait starts must be released first; then the next press ends it,
  // taken early since nothing else can happen while waiting.
  EXPECT_EQ(wait_any_input(), 0);
  EXPECT_GT(headless_now_ms(), 0);
  // No more input can come: the wait ends as if the window were closed.
  EXPECT_EQ(wait_any_input(), -1);
  EXPECT_EQ(process_messages(), -1);
}

TEST(HostHeadless, WaitAnyInputTakesThePressThatEndsItAndItsRelease) {
  start();
  // A button the game saw held before the wait, released during it; a wheel turned, then a click
  // ends the wait; then a key held for a while ends the next one.
  ASSERT_EQ(headless_set_script_input({"0 down left", "10 up left", "20 wheel 3", "30 click 5 5",
                                       "40 key Return down", "60 key Return up", "80 press A"}),
            0);
  present_frame();
  EXPECT_EQ(get_mouse_buttons(), 1);
  EXPECT_EQ(wait_any_input(), 0);
  // Nothing of the wait's is left for the game: no button, no wheel; the button it saw before
  // reads as released.
  EXPECT_EQ(get_mouse_buttons(), 0);
  EXPECT_EQ(get_mouse_wheel(1), 0);
  EXPECT_EQ(wait_any_input(), 0);
  uint8_t keys[256];
  get_all_key_states(keys);
  EXPECT_EQ(keys[28], 0);
  EXPECT_EQ(is_key_down(28), 0);
  EXPECT_EQ(get_mouse_buttons(), 0);
}

int g_restores = 0;
void count_restore() { ++g_restores; }

TEST(HostHeadless, LostDeviceRunsTheRestoreCallback) {
  start();
  set_graphics_restore_callback(count_restore);
  EXPECT_EQ(kit_graphics_lost(), 0);
  headless_simulate_device_loss();
  EXPECT_EQ(kit_graphics_lost(), 1);
  EXPECT_EQ(g_restores, 0);
  EXPECT_EQ(process_messages(), 0);
  EXPECT_EQ(kit_graphics_lost(), 0);
  EXPECT_EQ(g_restores, 1);
  headless_simulate_device_loss();
  present_frame();
  EXPECT_EQ(g_restores, 2);
  present_frame();
  EXPECT_EQ(g_restores, 2);
}

// The composer's probe: a 1 x 1 graph drawn at opacity 0 answers -1 while the device is lost;
// at the next pump every graph is gone and the engine rebuilds them in the callback.
int g_rebuilt_graph = -1;
void rebuild_graphs() { g_rebuilt_graph = make_graph(1, 1); }

TEST(HostHeadless, LostDeviceWithTheCompositor) {
  start(64, 48);
  set_graphics_restore_callback(rebuild_graphs);
  int probe = make_graph(1, 1);
  ASSERT_GE(probe, 0);
  set_blend_mode(1, 0);
  EXPECT_EQ(draw_graph(0, 0, probe, 1), 0);
  headless_simulate_device_loss();
  EXPECT_EQ(draw_graph(0, 0, probe, 1), -1);
  EXPECT_EQ(is_graph_valid(probe), 1);  // still there until the pump
  EXPECT_EQ(process_messages(), 0);
  EXPECT_EQ(is_graph_valid(probe), 0);
  ASSERT_GE(g_rebuilt_graph, 0);
  EXPECT_NE(g_rebuilt_graph, probe);
  EXPECT_EQ(draw_graph(0, 0, g_rebuilt_graph, 1), 0);
}

std::vector<uint64_t> g_hashes;
void record_hash(int) { g_hashes.push_back(headless_frame_hash()); }

// A small game: the colour follows the pointer and the buttons.
std::vector<uint64_t> run_loop() {
  g_hashes.clear();
  start(320, 240);
  headless_set_present_callback(record_hash);
  headless_close_after_frames(12);
  EXPECT_EQ(headless_set_script_input({"1 move 10 20", "2 click 30 40", "5 wheel 2", "7 press Return"}), 0);
  int frames = 0;
  for (;;) {
    int x = 0, y = 0;
    get_mouse_position(&x, &y);
    int b = get_mouse_buttons();
    uint8_t keys[256];
    get_all_key_states(keys);
    fill_back_buffer(static_cast<uint8_t>(x), static_cast<uint8_t>(y + get_mouse_wheel(1)),
                     static_cast<uint8_t>(b * 40 + keys[28] * 7 + get_now_ms()));
    if (process_messages() == -1) break;
    present_frame();
    ++frames;
  }
  EXPECT_EQ(frames, 12);
  EXPECT_EQ(headless_frames_presented(), 12);
  kit_end();
  headless_set_present_callback(nullptr);
  return g_hashes;
}

TEST(HostHeadless, FrameLoopIsDeterministic) {
  std::vector<uint64_t> a = run_loop();
  std::vector<uint64_t> b = run_loop();
  ASSERT_EQ(a.size(), 12u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a[0], a[1]);
  EXPECT_NE(a[0], 0u);
}

TEST(HostHeadless, FramesAreReadableAndSaved) {
  start(4, 3);
  EXPECT_EQ(headless_frame_hash(), 0u);
  EXPECT_EQ(headless_save_png("/nonexistent/dir/x.png"), -1);
  fill_back_buffer(10, 20, 30);
  uint64_t bb = headless_back_buffer_hash();
  present_frame();
  EXPECT_EQ(headless_frame_hash(), bb);
  fill_back_buffer(0, 0, 0);
  EXPECT_NE(headless_back_buffer_hash(), bb);
  EXPECT_EQ(headless_frame_hash(), bb);  // the presented frame stays
  int w = 0, h = 0;
  const std::vector<uint8_t>& px = headless_presented_pixels(&w, &h);
  ASSERT_EQ(w, 4);
  ASSERT_EQ(h, 3);
  EXPECT_EQ(px[0], 10);
  EXPECT_EQ(px[1], 20);
  EXPECT_EQ(px[2], 30);

  std::string dir = testsupport::make_temp_dir("host");
  ASSERT_EQ(headless_save_png(dir + "/f.png"), 0);
  std::string bytes;
  ASSERT_TRUE(testsupport::read_file(dir + "/f.png", bytes));
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  EXPECT_EQ(static_cast<unsigned char>(bytes[19]), 4u);  // width in the header
  EXPECT_EQ(static_cast<unsigned char>(bytes[23]), 3u);  // height
  EXPECT_EQ(bytes[25], 2);                               // RGB
}

TEST(HostHeadless, GameOriginShiftsScriptCoordinates) {
  start(1067, 600);
  headless_set_game_origin_source([](int* x, int* y) {
    *x = 133;
    *y = 0;
  });
  ASSERT_EQ(headless_set_script_input({"0 move 10 20"}), 0);
  int x = 0, y = 0;
  get_mouse_position(&x, &y);
  EXPECT_EQ(x, 143);
  EXPECT_EQ(y, 20);
  headless_set_game_origin_source(nullptr);
}

TEST(HostKeys, TableGivesTheEngineCodes) {
  struct Case {
    const char* name;
    int code;
  } cases[] = {
      {"Escape", 1},      {"Backspace", 14},  {"W", 17},         {"R", 19},
      {"Return", 28},     {"Left Ctrl", 29},  {"A", 30},         {"S", 31},
      {"L", 38},          {"Left Shift", 42}, {"Right Shift", 54}, {"Space", 57},
      {"Keypad Enter", 156}, {"Right Ctrl", 157}, {"Up", 200},    {"PageUp", 201},
      {"Down", 208},      {"PageDown", 209},  {"F1", 59},        {"Left", 203},
      {"Right", 205},     {"Delete", 211},    {"Keypad 0", 82},  {"Right Alt", 184},
  };
  for (const Case& c : cases) {
    SDL_Scancode sc = SDL_GetScancodeFromName(c.name);
    ASSERT_NE(sc, SDL_SCANCODE_UNKNOWN) << c.name;
    EXPECT_EQ(host::key_code_from_scancode(sc), c.code) << c.name;
  }
  EXPECT_EQ(host::key_code_from_scancode(-1), 0);
  EXPECT_EQ(host::key_code_from_scancode(100000), 0);
  // No two keys of a plain keyboard share a code (except the two backslash positions).
  int seen[256] = {};
  for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_KP_PERIOD; ++sc) {
    int code = host::key_code_from_scancode(sc);
    if (code == 0 || sc == SDL_SCANCODE_NONUSHASH || sc == SDL_SCANCODE_SYSREQ) continue;
    EXPECT_EQ(seen[code], 0) << "scancode " << sc << " code " << code;
    seen[code] = sc;
  }
}

}  // namespace
