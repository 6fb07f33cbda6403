#pragma once
// The character viewer's text-window sample: the player's own "メッセージ.txt" in the game
// folder (line 1 the speaker, lines 2 and 3 the message), picked up again when it changes.
#include <cstdint>
#include <string>
#include <vector>

// Files larger than this are not read (a message needs three short lines).
constexpr int64_t kMessageFileMaxBytes = 64 * 1024;

struct MessageFileState {
  int64_t stamp = 0;  // last-write time of the file shown (ns), 0 = no file seen
  std::vector<std::string> lines;
  int32_t name_image = -1, name_graph = -1;
};
extern MessageFileState MessageFile;

// Splits the file's bytes into lines ended by CR, LF or CR LF.
std::vector<std::string> SplitMessageFile(const std::string& bytes);
// The speaker and the (at most two) message lines of a file's lines; false when it has none.
bool ParseMessageFile(const std::vector<std::string>& lines, std::string& speaker, std::vector<std::string>& message);
// mode 0 when a character-viewer page opens, 1 every frame while its text window is on.
void PollMessageFile(int mode);
// Draws the speaker's name into the name image (-1 colour: opaque white).
void ShowCharaViewName(const std::string& name, int colour);
void ResetMessageFileState();
