#include "engine/engine_reset.h"

#include "core/debug_log.h"
#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/frame_loop.h"
#include "extras/message_file.h"
#include "extras/staff_roll.h"
#include "extras/viewer.h"
#include "graphics/message_layout.h"
#include "graphics/text_renderers.h"
#include "graphics/scene_objects.h"
#include "graphics/sprites.h"
#include "screens/save_load.h"
#include "graphics/transitions.h"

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
  ResetTransitions();
  ResetViewerState();
  ResetStaffRollState();
  ResetMessageFileState();
}
