#pragma once
// What closes every screen and mode: a script's restart, a return to the title, a load.

// Closes every screen and mode and empties the scene.
void ResetScene();
// Ends a replay from the viewer: the scene reset, then the viewer's page again where it was left.
void ReturnToViewer();
