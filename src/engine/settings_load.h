#pragma once
// Loading the settings at boot.

// The game's settings: enters "DORクヤ" when it exists, reads "_CONFIG.VRO", then the per-user
// values of the settings store. True when "_CONFIG.VRO" is missing.
bool LoadSettings();
// Reads the per-game and engine-wide values of the settings store (step 6 onwards).
void ReadRegistryValues();
