/*
 * Puts the engine's global state back to program start by calling one reset per unit in a fixed
 * list. The engine units come first: the frame loop and its hooks, boot, logs, archives,
 * configuration, graphics, screens, script and sound state. The platform layer follows.
 */
#include "engine/engine_reset.h"

#include "core/debug_log.h"
#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/engine_random.h"
#include "core/kit_archive_layer.h"
#include "core/mode_cells.h"
#include "engine/boot.h"
#include "engine/frame_loop.h"
#include "engine/game_step.h"
#include "extras/extras.h"
#include "graphics/background.h"
#include "graphics/composer.h"
#include "graphics/effect_objects.h"
#include "graphics/glyph_atlas.h"
#include "graphics/bg_animation.h"
#include "extras/message_file.h"
#include "extras/staff_roll.h"
#include "extras/viewer.h"
#include "graphics/message_layout.h"
#include "graphics/movie.h"
#include "graphics/picture_cache.h"
#include "graphics/text_renderers.h"
#include "graphics/scene_objects.h"
#include "graphics/sprite_definitions.h"
#include "graphics/sprites.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/text_window.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "platform/compositor.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/graph.h"
#include "platform/instance_lock.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "platform/soft_image.h"
#include "platform/web_open.h"
#include "screens/choices.h"
#include "screens/save_load.h"
#include "screens/screen_draws.h"
#include "screens/screens.h"
#include "interpreter/read_text.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "script/sync_queue.h"
#include "sound/sound.h"

void ResetEngineState() {
  // Engine units: the loop, core, script, graphics, screens, extras (handles they hold are
  // dropped with the platform's tables below).
  ResetModeCells();
  ResetFrameLoopCalls();
  // The hook table is filled again right after the loop calls. Units below the engine reach
  // SetScreenMode through it.
  InstallLoopHooks();
  ResetGameStepTables();
  // This also clears BootSystemFileRead. EngineMain checks that flag to decide whether a failed
  // kit start may still write the system save file at exit.
  ResetBootState();
  ResetDebugLogs();
  ResetDebugSourceList();
  ResetArchiveTables();
  ResetArchiveLayer();
  // Display modes and kit set-up read the game size and WindowResizePolicy from EngineConfig, so
  // they see the start-up values again.
  ResetEngineConfig();
  ResetGlyphEntries();
  ResetSmallGlyphCache();
  ResetSprites();
  ResetSceneObjects();
  ResetSaveLoadState();
  ResetSaveLoadScreen();
  ResetBacklogScreen();
  ResetSeltree();
  ResetTransitions();
  ResetChoiceState();
  ResetRandom();
  ResetScriptContexts();
  ResetInterpreterState();
  ResetScriptVariables();
  ResetReadTextState();
  ResetSyncQueue();
  ResetBackgroundState();
  ResetComposerState();
  ResetGraphicsRestoreState();
  ResetPictureCaches();
  ResetSpriteDefinitions();
  ResetGlyphAtlas();
  ResetMessageLayout();
  ResetTextPage();
  ResetTextWindow();
  ResetTextRenderers();
  ResetBattle();
  ResetQuickButtons();
  ResetConfigScreen();
  // The platform layer.
  reset_kit();
  // This drops the clock state that RunFrame reads through get_now_ms for FrameStartTime and
  // frame-skip ticks.
  reset_clock();
  reset_graphs();
  reset_soft_images();
  reset_compositor();
  reset_font_state();
  reset_files();
  reset_settings_store();
  reset_instance_locks();
  reset_web_open();
  ResetSoundState();
  ResetSystemDefinitions();
  ResetWindowMenu();
  ResetPopupMenu();
  ResetConfirmPanel();
  ResetManpu();
  ResetMovieState();
  ResetSoundState();
  ResetViewerState();
  ResetStaffRollState();
  ResetMessageFileState();
  ResetSoundState();
}
