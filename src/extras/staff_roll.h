#pragma once
// The staff roll (GameMode 7): credit lines that scroll up over a background that can cross-fade,
// driven by the script one instruction at a time.
#include <cstdint>
#include <string>

constexpr int kStaffRollMaxSlots = 4096;

struct StaffRollLine {
  int32_t image = -1, graph = -1;
  int32_t x = 0, y = 0, alpha = 0;
};
struct StaffRollState {
  int32_t line_height = 1;
  int32_t column_x = 0;
  int32_t interval = 0;
  int32_t slot_count = 0;
  int32_t next_slot = 0;
  int32_t timer = 0;
  int32_t fast = 0;
  int32_t ending = 0;
  int32_t frozen = 0;
  int32_t running = 0;
  StaffRollLine lines[kStaffRollMaxSlots];
  int32_t bg_image[2] = {-1, -1};
  int32_t bg_graph[2] = {-1, -1};
  int32_t bg_alpha[2] = {0, 0};
  int32_t bg_current = 0;
};
extern StaffRollState StaffRoll;
// The line request read by the game step: 1 = run one script instruction this frame.
extern int32_t StaffRollLineRequest;

void StartStaffRoll(int x_centre, int speed, int line_height);
void EndStaffRoll();
void AddStaffRollLine(const std::string& text);
void SetStaffRollPicture(const std::string& name);
void StopStaffRollScroll();
// 1 when the staff roll asks for its next credit line.
int StaffRollWantsLine();
void StepStaffRoll();
// Draws the roll; at the end of its fade releases every line and picture of it, ends the mode
// and returns 1 (the frame composer then rebuilds every graph: RestoreAllGraphics(0)), else 0.
int DrawStaffRoll();
int HandleStaffRollClick(int flags);
void AbortStaffRoll();
void ResetStaffRollState();
