#pragma once
// Input polling and event dispatch of the game step.

// Reads mouse, keys, wheel, menu and dropped files and dispatches them; 1 when the input
// consumed the frame (the game step then only composes).
int ProcessInput();
