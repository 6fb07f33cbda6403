#include "engine/engine_reset.h"

#include "core/debug_log.h"
#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/frame_loop.h"
#include "graphics/message_layout.h"
#include "graphics/text_renderers.h"
#include "graphics/scene_objects.h"
#include "graphics/sprites.h"
#include "screens/save_load.h"
#include "graphics/transitions.h"
#include "screens/screens.h"
#include "sound/sound.h"

void ResetEngineState() {
  ResetModeCells();
  ResetFrameLoopCalls();
  ResetDebugLogs();
  ResetDebugSourceList();
  ResetArchiveTables();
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
  ResetSystemDefinitions();
  ResetWindowMenu();
  ResetPopupMenu();
  ResetConfirmPanel();
  ResetSoundState();
}
