#pragma once
// The frame composer: one whole frame in the fixed layer order (movie, scene of the game mode,
// text window, choices, system screens, transition, letterbox). It walks every layer up to the
// system screens, so it sits on their floor; the composer's cells and its parts live in
// graphics/composer.h.

void ComposeFrame();
// Composes and presents frames until no screen effect runs, without reading input. Returns 0, or
// -1 when the window was closed meanwhile (the effect is then left as it is).
int WaitTransition();
