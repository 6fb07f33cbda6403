#pragma once
// Colours and places of the demo game's pictures. The picture generator draws with them and the
// end-to-end checks probe the composed frames for them, so both always agree.
#include <cmath>
#include <cstdint>

namespace demo {

struct Rgb {
  uint8_t r, g, b;
};

// The game area (the demo's "_CONFIG.VRO" asks for 1024 x 768, the size the engine lays the
// battle out for).
constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

// BG_SORA (engine format, "vr_gra.vro"): a morning sky over green hills with a sun.
constexpr Rgb kSkyTop{40, 80, 170};       // sky colour at y = 0
constexpr Rgb kSkyHorizon{250, 190, 140};  // sky colour at y = kHillTop
constexpr int kHillTop = 360;              // the sky gradient runs from 0 to here
constexpr Rgb kHill{70, 150, 80};
constexpr int kSunX = 600, kSunY = 150, kSunR = 60;
constexpr Rgb kSun{255, 230, 120};
// The hill line: y = kHillTop + 30 + 20 sin(x / 70); everything below is hill.
// A point well inside the hill and well inside the sky:
constexpr int kHillProbeX = 400, kHillProbeY = 430;
constexpr int kSkyProbeX = 100, kSkyProbeY = 40;

// BG_HEYA (engine format) with its layer parts: a room, composed by "#HEYA" of "_bgset".
constexpr Rgb kWall{215, 195, 160};
constexpr Rgb kFloor{130, 85, 55};
constexpr int kFloorTop = 400;
// HEYA_MADO (engine format layer part): a window on the wall.
constexpr int kMadoX = 80, kMadoY = 70, kMadoW = 240, kMadoH = 180;
constexpr Rgb kMadoFrame{110, 70, 40};
constexpr Rgb kMadoGlass{150, 205, 245};
// HEYA_RANPU (PNG layer part, "vr_pg"): a round lamp with a transparent surround.
constexpr int kRanpuX = 540, kRanpuY = 90, kRanpuW = 160, kRanpuH = 220;
constexpr Rgb kRanpuShade{250, 225, 110};
// Centre of the shade, in screen pixels.
constexpr int kRanpuShadeX = kRanpuX + 80, kRanpuShadeY = kRanpuY + 70, kRanpuShadeR = 60;

// BG_MACHI (PNG, "vr_pg"): a town at night with a moon.
constexpr Rgb kNightTop{15, 15, 45};
constexpr Rgb kNightLow{60, 40, 90};
constexpr int kMoonX = 650, kMoonY = 110, kMoonR = 45;
constexpr Rgb kMoon{240, 240, 215};
constexpr Rgb kBuilding{45, 45, 65};
constexpr Rgb kLitWindow{255, 215, 100};
// A building spans x 60..220 from y 250 down; a point on its wall between windows:
constexpr int kBuildingProbeX = 64, kBuildingProbeY = 300;

// Solid colour background of the second scene, written "SF84" in the script: F0 80 40.
constexpr Rgb kSolidOrange{0xF0, 0x80, 0x40};
// Solid background under the overlay scene ("S468") and the overlay "S00F8" (blue, alpha 0x80).
constexpr Rgb kSolidSlate{0x40, 0x60, 0x80};
constexpr Rgb kOverlayBlue{0x00, 0x00, 0xF0};
constexpr int kOverlayAlpha = 0x80;

// Text window "sys_tw": 1004 x 170 at (10, 588), across the bottom, dark blue with alpha, light
// border.
constexpr int kWindowX = 10, kWindowY = 588, kWindowW = 1004, kWindowH = 170;
constexpr Rgb kWindowFill{20, 30, 70};
constexpr int kWindowAlpha = 210;
constexpr Rgb kWindowBorder{170, 185, 255};
// Text area inside the window (offset 30, 15; 940 x 120).
constexpr int kTextX = kWindowX + 30, kTextY = kWindowY + 15, kTextW = 940, kTextH = 120;
// Name plate "sys_np": 200 x 36 at window + (20, -40).
constexpr int kPlateW = 200, kPlateH = 36;
constexpr int kPlateX = kWindowX + 20, kPlateY = kWindowY - 40;
constexpr Rgb kPlateFill{110, 45, 120};
// Click-wait strip "sys_clickw": 4 frames of 24 x 24, at window + (960, 116).
constexpr int kClickFrames = 4, kClickSize = 24;
constexpr int kClickX = 960, kClickY = 116;
constexpr Rgb kClickColour{255, 235, 140};
// Frame source "win_parts" (48 x 48) and the choice frames "sys_sel", "sys_sel2" (500 x 40).
constexpr Rgb kChoiceFill{30, 60, 110};
constexpr Rgb kChoiceHover{200, 90, 60};

// Character sprites: 300 x 500 pictures with alpha.
constexpr int kCharW = 300, kCharH = 500;
constexpr Rgb kSkin{255, 225, 200};
constexpr Rgb kMinaHair{90, 55, 45};
constexpr Rgb kMinaDress{220, 90, 125};
constexpr Rgb kMinaUniform{60, 80, 150};
constexpr Rgb kHaruHair{40, 40, 50};
constexpr Rgb kHaruCoat{90, 140, 90};
// Where the face parts sit on a body (the offsets of _sprset).
constexpr int kFaceX = 90, kFaceY = 110;
// Face pictures of the text window (KAO_MINA engine format, KAO_HARU PNG): 96 x 96, a round
// face on a transparent ground; the skin probe lies at (48, 62).
constexpr int kKaoSize = 96;
constexpr int kKaoSkinX = 48, kKaoSkinY = 62;
// The layer object OBJ_HOSHI (PNG): a 64 x 64 star with a transparent surround.
constexpr int kHoshiSize = 64;
constexpr Rgb kHoshi{255, 215, 60};

// YOZORA_TATE (engine format): a 1024 x 1200 night sky for the picture scroll. After the scroll
// the background shows its top 1024 x 768.
constexpr int kTateH = 1200;
constexpr Rgb kTateTop{5, 5, 25};
constexpr Rgb kTateBottom{120, 70, 110};
constexpr int kCrescentX = 200, kCrescentY = 130, kCrescentR = 50;
constexpr Rgb kCrescent{250, 245, 200};
constexpr Rgb kMountain{25, 20, 40};

// UMI01..UMI24 (JPEG, "vr_jpg"): a looping sea, 400 x 300 frames stretched over the game area.
constexpr int kUmiFrames = 24, kUmiW = 400, kUmiH = 300;
constexpr Rgb kUmiSkyTop{90, 150, 220};
constexpr Rgb kUmiSkyLow{190, 220, 240};
constexpr int kUmiHorizon = 140;  // in frame pixels
constexpr Rgb kUmiSea{20, 70, 140};

// Movies ("vr_anim.vro"), written through FFmpeg's encoders by demo-picgen.
// OPENING.MPG: MPEG-1 with an MPEG audio tone, 400 x 300 at 30 frames per second, 5 seconds: the
// sky changes colour every second (kOpeningSky[second]) while a sun rises over a dark hill.
constexpr int kOpeningW = 400, kOpeningH = 300, kOpeningFps = 30, kOpeningFrames = 150, kOpeningToneHz = 440;
constexpr Rgb kOpeningSky[5] = {{30, 42, 110}, {110, 58, 140}, {224, 120, 74}, {240, 200, 96}, {140, 200, 240}};
constexpr Rgb kOpeningHill{40, 64, 32};
constexpr Rgb kOpeningSun{255, 240, 176};
constexpr int kOpeningHillY = 240;  // in frame pixels
// SHIO.OGV: Theora with a Vorbis tone, 320 x 240 at 30 frames per second, 20 frames: sea over
// sand with a white wave moving from left to right (two thirds of a second).
constexpr int kShioW = 320, kShioH = 240, kShioFps = 30, kShioFrames = 20, kShioToneHz = 660;
constexpr Rgb kShioSea{40, 120, 160};
constexpr Rgb kShioSand{216, 192, 136};
constexpr Rgb kShioWave{240, 248, 255};
constexpr int kShioSandY = 180;  // in frame pixels

// LOGO (PNG): an overlay picture with alpha, a banner with a star in the middle of the screen.
constexpr int kLogoX0 = 150, kLogoY0 = 110, kLogoX1 = 510, kLogoY1 = 290;
constexpr Rgb kLogoBanner{255, 250, 240};
constexpr int kLogoBannerAlpha = 190;
constexpr Rgb kLogoStar{240, 170, 40};
constexpr int kLogoStarX = 330, kLogoStarY = 200;
// SYS_TW_YUU (engine format): the window picture of the named window style (CHG_TW), 1004 x 170,
// with a lighter gutter down its left side (window x 4..34) where the engine puts the click-wait
// mark in that style.
constexpr Rgb kYuuFill{80, 35, 25};
constexpr int kYuuAlpha = 215;
constexpr Rgb kYuuGutter{120, 60, 40};
constexpr int kYuuGutterX0 = 4, kYuuGutterX1 = 34;
constexpr Rgb kYuuBorder{255, 200, 120};

// MAP_MACHI (engine format): a town map seen from above for the map choice, 1024 x 768, with the
// places the map's pins stand on, spread across it. MAP_PIN_KOEN, MAP_PIN_EKI, MAP_PIN_TOSHO and each with 2, 3, 4
// (engine format, 120 x 50): the pin of the park, the station and the library with the place's
// name right of its dot, as normal, hovered, decided and greyed (a place that cannot be chosen).
// The fill shows left of the dot, at (kPinProbeX, kPinH / 2).
constexpr Rgb kMapGround{200, 225, 170};
constexpr Rgb kMapRoad{235, 230, 215};
constexpr Rgb kMapPark{90, 170, 90};
constexpr Rgb kMapStation{190, 120, 100};
constexpr Rgb kMapLibrary{130, 140, 190};
constexpr int kPinW = 120, kPinH = 50, kPinProbeX = 10;
constexpr Rgb kPinBorder{60, 50, 40};
constexpr Rgb kPinFill{250, 250, 245};
constexpr Rgb kPinHover{255, 220, 90};
constexpr Rgb kPinDecided{250, 140, 60};
constexpr Rgb kPinGrey{150, 150, 150};
// Pins of the park on the left, the station (under (400, 300), where the demo's scripted clicks
// land) and the library on the right.
constexpr int kParkPinX = 110, kParkPinY = 200;
constexpr int kStationPinX = 340, kStationPinY = 275;
constexpr int kLibraryPinX = 800, kLibraryPinY = 200;
// Confirmation panel "sys_panel" (400 x 200, opaque, centred by the engine: at (312, 284)) and its
// buttons (100 x 36): "sys_panel_y1/y2" yes, "sys_panel_n1/n2" no, "sys_panel_o1/o2" the single
// button; 1 normal, 2 under the pointer. Yes at (362, 432), no and the single button at (562, 432).
constexpr int kPanelW = 400, kPanelH = 200;
constexpr int kPanelX = (kScreenW - kPanelW) / 2, kPanelY = (kScreenH - kPanelH) / 2;
constexpr Rgb kPanelFill{40, 50, 90};
constexpr Rgb kPanelBorder{230, 220, 170};
constexpr int kPanelButtonW = 100, kPanelButtonH = 36;
constexpr int kPanelYesX = kPanelX + kPanelW / 4 - kPanelButtonW / 2;
constexpr int kPanelNoX = kPanelX + 3 * kPanelW / 4 - kPanelButtonW / 2;
constexpr int kPanelButtonY = kPanelY + kPanelH - kPanelButtonH - 16;
constexpr Rgb kPanelYes{60, 140, 80}, kPanelYesHover{120, 220, 140};
constexpr Rgb kPanelNo{150, 60, 60}, kPanelNoHover{230, 120, 120};
constexpr Rgb kPanelOk{70, 90, 160}, kPanelOkHover{130, 160, 240};
// Quick buttons "SYS_QB01" skip, "SYS_QB02" hide the window, "SYS_QB04" auto (60 x 16, opaque,
// labelled "スキップ", "かくす", "オート"), in the text window's bottom strip at window offsets
// (kQuickX + i * kQuickPitch, kQuickY), i = 0, 1, 2; "A" normal, "B" under the pointer, "C" on
// (skip or auto running). The label leaves the button's colour at (kQuickProbe, kQuickProbe).
// The buttons lie in the window's bottom strip: below the glyphs of the fourth line (which end at
// window offset 141) and above the window's 3-pixel border (167..170). The settings give them as
// screen places (window + offset), the same in every window style.
constexpr int kQuickW = 60, kQuickH = 16, kQuickX = 766, kQuickY = 146, kQuickPitch = 64, kQuickProbe = 2;
constexpr Rgb kQuickNormal{150, 90, 30}, kQuickHover{230, 150, 40}, kQuickOn{40, 160, 60};
// Configuration screen: "SYS_CFG1" the base (1024 x 768, opaque), "SYS_CFG2" the selected look
// (the same size, one colour), "SYS_CFG3" the slider knob (12 x 24). Two columns under the title:
// the text on the left (text speed 90..92 and auto speed 95..97 from "_system", 80 x 32 at x
// kCfgChoiceX[i], y 220 and 300; the font picker's row 30 below them), the sound on the right (the
// BGM volume slider 24 of the settings and the two voice sliders of "_system", 260 x 24 at x 696);
// OK 64 and Cancel 65 at the bottom right. Both pictures carry the labels: the screen's title, the
// columns' headings and what each row sets on the base, the choices' and buttons' own words in
// their boxes (on both). A box's colour shows at (x1 + kCfgProbe, y1 + kCfgProbe).
constexpr Rgb kCfgBase{30, 40, 60}, kCfgSelected{200, 60, 90}, kCfgKnob{240, 240, 120};
constexpr int kCfgChoiceX[3] = {256, 348, 440}, kCfgChoiceW = 80, kCfgChoiceH = 32;
constexpr int kCfgTextSpeedY = 220, kCfgAutoSpeedY = 300, kCfgProbe = 2;
// The voice volume sliders of Mina and Haru (rows 100, 101: "FLT00", "FLT01" and "FILTER_VOLUME"
// of "_system"): 260 x 24 at (696, 304) and (696, 384).
constexpr int kCfgVoiceX1 = 696, kCfgVoiceX2 = 956, kCfgVoiceY1[2] = {304, 384}, kCfgVoiceH = 24;
constexpr int kCfgKnobW = 12, kCfgKnobH = 24;
constexpr int kCfgBgmX1 = 696, kCfgBgmY1 = 224, kCfgBgmX2 = 956, kCfgBgmY2 = 248;
constexpr int kCfgFontX1 = 256, kCfgFontY1 = 380, kCfgFontW = 180, kCfgFontH = 32;  // row 30
constexpr int kCfgOkX1 = 664, kCfgCancelX1 = 824, kCfgButtonY1 = 664, kCfgButtonW = 140, kCfgButtonH = 40;
// The title and the columns' headings.
constexpr int kCfgTitleX = 64, kCfgTitleY = 48, kCfgTextColumnX = 64, kCfgSoundColumnX = 576, kCfgHeadingY = 160;
// The title script "stitle" shows the solid colour "S624".
constexpr Rgb kTitleColour{0x60, 0x20, 0x40};
// Effect objects (engine format, used by "_object"): MP_ASE a sweat drop (16 x 24, an opaque
// ellipse of radii 7 x 11 at its centre), MP_HIKARI a flash (64 x 64, a disc of radius 18 with
// eight rays), MP_HANA1 and MP_HANA2 the two faces of a petal (20 x 14 ellipses), MP_BIKKURI an
// exclamation mark (16 x 40: a bar over a dot).
constexpr Rgb kAseDrop{120, 190, 255};
constexpr Rgb kHikari{255, 250, 190};
constexpr Rgb kHanaFront{255, 175, 205};
constexpr Rgb kHanaBack{215, 95, 150};
constexpr Rgb kBikkuri{235, 40, 40};
// #HEYA_MINA (_bgset): the room with Mina (CH_MINA_B1 at (kMinaLeft, kMinaTop), surprised face
// CH_MINA_BIKU at + (90, 110)).
constexpr int kMinaLeft = 250, kMinaTop = 100;

// Text colour of unread message text (TextColourDefaults[0]).
constexpr Rgb kTextWhite{255, 255, 255};

// The extras pages (s12_omake.s, "_view"): OMAKE_BASE and OMAKE_HOVER (1024 x 768) are the page and
// its hover sheet. Both carry the heading "おまけ", the page buttons "画廊", "回想", "音楽" and the
// exit button "戻る" (on the page in kOmakeButton, on the sheet lit in kOmakeButtonLit), so that
// every button reads the same whether the pointer is on it or not. OMAKE_MUSIC and
// OMAKE_MUSIC_HOVER are the same pages for the music room with a box per track: a note, "曲 n" and
// the track's name, white on kOmakeTrack on the page and on kOmakeTrackLit on the sheet. The viewer
// lights a hovered track from the sheet and pulses the playing one by blending the sheet over the
// page at every opacity, so the words are the same white on both and both boxes are dark enough
// for it: the words read in every state and every blend of the two. OMAKE_LOCK is the plate on a locked item: a padlock and "？？？" on kOmakeLock,
// the plate's own colour at its corners. TH_* are the flat 160 x 120 thumbnails.
constexpr Rgb kOmakeBase{30, 40, 60};
constexpr Rgb kOmakeHover{90, 110, 150};
constexpr Rgb kOmakeLock{120, 30, 30};
constexpr Rgb kOmakeButton{60, 75, 115}, kOmakeButtonLit{150, 175, 230};
constexpr Rgb kOmakeTrack{50, 65, 100}, kOmakeTrackLit{55, 105, 190};
constexpr Rgb kThSora{100, 170, 240};
constexpr Rgb kThMachi{200, 150, 60};
constexpr Rgb kThYoru{60, 40, 120};
constexpr Rgb kThKaiso{220, 120, 180};
constexpr int kThumbW = 160, kThumbH = 120;
constexpr int kOmakeItemX[3] = {112, 432, 752};
constexpr int kOmakeItemY = 160;
// The buttons (x1, y1, x2, y2): the page buttons at the bottom left, the exit at the bottom right.
constexpr int kOmakeButtonY1 = 680, kOmakeButtonY2 = 730;
constexpr int kOmakePageX1[3] = {40, 180, 320};
constexpr int kOmakeButtonW = 120;
constexpr int kOmakeExitX1 = 864;
// The music room's tracks (BGM 1..3) by the scenes that play them.
inline constexpr const char* kTrackNames[3] = {"朝の空", "音のひびき", "夜のまち"};

// RULE_MARU (PNG, "vr_pg"): a grey rule picture for the transitions, dark in the middle and light
// toward the corners: level = distance from the centre x 255 / 500 (at most 255). A rule fade
// takes the old picture away where the rule is darkest first: the new one opens from the middle.
inline int RuleMaruLevel(int x, int y) {
  const double d = std::sqrt(double(x - kScreenW / 2) * (x - kScreenW / 2) + double(y - kScreenH / 2) * (y - kScreenH / 2));
  const int level = static_cast<int>(d * 255.0 / 500.0);
  return level > 255 ? 255 : level;
}

// The save/load screen (layout in game-config.txt): sheets of the whole screen per mode. Ten page
// tabs of 60 x 36 along the top at (40 + 64 j, 48); under them the slot frames of 308 x 108 in two
// columns of five at (40 + 328 c, 104 + 124 r), from x 40 to 676 and y 104 to 708. The column on
// the right (x 740..960) holds the mode's name and what to do at the top, the thumbnail of the
// slot under the pointer in a frame, and the buttons: delete, copy, move, to save, to load, the
// page back and forward side by side, and close at the bottom, level with the last slot row.
constexpr int kSlotW = 308, kSlotH = 108, kSlotX0 = 40, kSlotY0 = 104, kSlotPitchX = 328, kSlotPitchY = 124;
constexpr int kTabW = 60, kTabH = 36, kTabX0 = 40, kTabY0 = 48, kTabStep = 64;
constexpr int kSaveButtonX1 = 740, kSaveButtonX2 = 960;
// Button rows (y1): delete, copy, move, to save, to load, page back / forward, close.
constexpr int kDeleteY = 272, kCopyY = 320, kMoveY = 368, kToSaveY = 432, kToLoadY = 480, kPageY = 556, kCloseY = 672;
constexpr int kSaveButtonH = 36;
// The page row's two buttons: back from kSaveButtonX1 to kPageBackX2, forward from kPageForwardX1
// to kSaveButtonX2.
constexpr int kPageBackX2 = 846, kPageForwardX1 = 854;
// The thumbnail (160 x 120, the size the saves keep) and the mode's name above it.
constexpr int kThumbX = 770, kThumbY = 120;
constexpr int kSaveTitleX = 740, kSaveTitleY = 44;
// Inside a slot panel: the date and time on the left, the comment beside them, the latest-save
// mark at the top right.
constexpr int kSlotTextX = 16, kSlotDateY = 30, kSlotTimeY = 56, kSlotCommentX = 150;
constexpr int kLatestMarkX = 272, kLatestMarkY = 12, kLatestMarkSize = 24;
constexpr Rgb kSaveSheet{30, 40, 70}, kSaveSheet2{200, 120, 40}, kSaveHover{90, 200, 230};
constexpr Rgb kLoadSheet{30, 60, 40}, kLoadSheet2{200, 60, 120}, kLoadHover{120, 230, 120};
constexpr Rgb kSaveButton{70, 90, 140}, kLoadButton{70, 130, 90};
// Every sheet carries the words of the tabs (page numbers) and buttons, centred in their blocks,
// and its mode's name: a block's colour shows at (x1 + kSaveProbe, y1 + 10).
constexpr int kSaveProbe = 3;
constexpr Rgb kSlotFrame{60, 70, 110}, kSlotFrameHover{110, 130, 200};
constexpr Rgb kLatestMark{250, 220, 40};
// The backlog screen (layout in game-config.txt, the exit in _system.s): the text panel of
// 840 x 660 at (80, 48), sixteen lines 40 pixels apart, the voice buttons (32 x 32) left of it at
// x 36; the bar (40 x 600) at (944, 48) with its arrows at its top and bottom and the thumb's
// track between them; the exit button (50 x 50, BLOG_EXIT) under the bar.
constexpr int kBlPanelX = 80, kBlPanelY = 48, kBlPanelW = 840, kBlPanelH = 660, kBlPitch = 40, kBlVoiceX = 36;
constexpr int kBlVoiceSize = 32;
constexpr int kBlBarX = 944, kBlBarY = 48, kBlBarW = 40, kBlBarH = 600, kBlArrowH = 30;
constexpr int kBlExitX = 939, kBlExitY = 672, kBlExitSize = 50;
constexpr Rgb kBlBar{80, 80, 100}, kBlThumb{220, 220, 240}, kBlArrow{150, 150, 180}, kBlArrowHover{250, 200, 80};
constexpr Rgb kBlVoice{60, 160, 220}, kBlVoiceHover{250, 250, 120}, kBlExit{160, 60, 60}, kBlExitHover{240, 120, 120};
// The choice tree: a base per level (with its heading and a plate where seltree.s puts its nodes,
// centred across the screen: (312, 160) and (312, 256)), the hidden node (a plate of kTreeMask)
// and the hovered node: a frame of kTreeHover, 4 pixels wide, open in the middle so that the
// node's label stays readable; the exit ("戻る", 80 x 40) at the bottom right. Nodes are 400 x 56;
// on the entries' level the engine writes a node's counter of seen scenes 304 pixels right of
// the node's left edge, inside it.
constexpr Rgb kTreeBase0{20, 50, 50}, kTreeBase1{40, 40, 70}, kTreeBase2{60, 30, 50};
constexpr Rgb kTreeHover{80, 160, 160}, kTreeMask{10, 10, 10}, kTreeExit{160, 100, 40}, kTreeExitHover{240, 180, 80};
constexpr Rgb kTreePlate{0, 0, 0};
constexpr int kTreePlateAlpha = 70;
constexpr int kTreeNodeW = 400, kTreeNodeH = 56, kTreeFrame = 4;
constexpr int kTreeNodeX = 312, kTreeNodeY[2] = {160, 256};
constexpr int kTreeCounterX = 304, kTreeCounterY = 14;
constexpr int kTreeExitX = 880, kTreeExitY = 680, kTreeExitW = 80, kTreeExitH = 40;
constexpr int kTreeHeadingX = 64, kTreeHeadingY = 48;
// The battle (s17_tatakai.s): button states 0..3, the border, the HP bars and the charge gauge.
// Each button carries its word ("こうげき" on the four attacks, "ひっさつ" on attack 5, "ガード"),
// white, grey on a button that is not available.
inline constexpr Rgb kBattleButton[4] = {{90, 90, 100}, {70, 130, 220}, {110, 180, 255}, {250, 220, 90}};
inline constexpr Rgb kBattleBorder{30, 30, 40};
inline constexpr Rgb kBattleHpLeft{60, 200, 90};
inline constexpr Rgb kBattleHpRight{220, 70, 60};
inline constexpr Rgb kBattleGauge{250, 200, 40};
// BT_FRAME2, the frame over the two sides: dark plates behind the HP bars, the two names and the
// two gauges (so that an empty part of a bar or gauge shows as empty), the numbers 1..4 beside
// the attack buttons and the gauges' names "ため" and "てき" under them. The plates are drawn at
// kBattlePlateAlpha.
inline constexpr Rgb kBattlePlate{20, 24, 40};
inline constexpr int kBattlePlateAlpha = 200;
// The plates behind the two names. The engine draws each name centred into its 234 x 60 picture
// 8 rows down, so the glyphs of the 24-pixel text stand at about y 77..105: each plate is
// centred on its name picture's middle (x 189 and 817) and on the glyphs' rows, 9 rows clear of
// them above and below.
inline constexpr int kBattleNamePlateY0 = 68, kBattleNamePlateY1 = 114;
inline constexpr int kBattleNamePlateX0[2] = {82, 710}, kBattleNamePlateX1[2] = {296, 924};
// The engine's places: the HP bars (357 x 26) at (38, 24) and (629, 24), the name images (234 x 60)
// at (72, 61) and (700, 61), the charge gauge at x 400..432 and the enemy's wait bar at x 592..624,
// both from y 215 to 626.
// The two sides (TACHI_VORLAN, the player's knight "ヴォルラン" the engine names, and the
// enemy TACHI_SURAIMU "はるスライム"), 300 x 500 with a transparent surround.
inline constexpr Rgb kKnightArmour{175, 185, 205};
inline constexpr Rgb kKnightCape{60, 70, 160};
inline constexpr Rgb kKnightPlume{200, 40, 50};
inline constexpr Rgb kSlime{245, 150, 185};
// Where the knight's breastplate and the slime's body show on the battle screen (the sides stand
// at CHR_OFS of mapctrl.s: the knight's picture at (122, 348), the slime's at (622, 348)).
inline constexpr int kKnightProbeX = 122 + 150, kKnightProbeY = 348 + 400;
inline constexpr int kSlimeProbeX = 622 + 150, kSlimeProbeY = 348 + 350;
// DAM_L and DAM_R (400 x 650, drawn at (10, 118) and (637, 118) while a side is hit): a pale burst
// over that side, around the knight's chest (272, 580) and the slime's middle (772, 640), at most
// 140 pixels from it. BTL_NUM: the combo's digits, 30 x 45 cells 0..9, the point at x 300 (10 wide),
// the sign "×" at x 314 (30 wide).
inline constexpr Rgb kBattleBurst{255, 235, 235};

}  // namespace demo
