#pragma once
// Identification of the platform layer build.
const char* platform_name();
