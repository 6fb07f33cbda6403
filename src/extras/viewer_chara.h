#pragma once
// The character viewer's part of the open page (page type 4), called by the viewer's screen
// operations (viewer_screen.cpp).

// Pictures, label images, first display and the message file at page open.
void OpenCharaView();
// Hit ids 120..136 (0 none).
int CharaHitTest(int x, int y);
// A click on a character-viewer id.
void CharaClick(int id);
// The drag of scroll mode; true when the hover update ends there.
bool CharaHoverDrag();
// The wheel in scroll mode; true when used.
bool CharaWheel();
void DrawCharaView();
void CloseCharaView();
void MakeCharaGraphs();
