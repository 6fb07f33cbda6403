#pragma once
// Message drawing with the typewriter reveal, inline commands as they are reached, the page
// end with its backlog entry, and the instant display of a list of lines.
#include <cstdint>
#include <string>
#include <vector>

constexpr int BacklogMax = 300;
constexpr int BacklogTrim = 50;
// The four parallel lists of finished pages, oldest first.
extern std::vector<std::string> BacklogTextList;
extern std::vector<std::string> BacklogSceneList;
extern std::vector<std::string> BacklogVoiceList;
extern std::vector<std::string> BacklogSpriteList;
// Substitute wait in milliseconds after an inline voice that did not play.
extern int32_t VoiceHoldCounter;
// Empties the lines of the current page and the four backlog lists (a new game).
void ClearBacklog();

void DrawMessageGlyphs(int alpha);
void FinishCurrentGlyph();
void ShowAllGlyphs();
void ShowAllGlyphsIfTyping();
void ClearTextPage();
void ShowTextPageInstant(int colour, const std::vector<std::string>& lines);
// The backlog text of a page: lines joined by LF, voice tags taken out into voices,
// escapes and tags removed.
std::string BacklogTextOfPage(const std::vector<std::string>& lines, std::string& voices);

// The backlog lists and the voice hold counter back to program start.
void ResetTextPage();
