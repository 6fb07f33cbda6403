#pragma once
// Opening a web address in the user's browser ("xdg-open", started without a shell).
#include <string>
#include <string_view>

// Checks an address (Shift-JIS) and opens it: only "http://" and "https://" addresses, and host
// names that begin "www." (opened as "http://" + name), with no blanks or control characters.
// Returns 0 when the browser was started, -1 when the address was refused or nothing started.
int open_web_address(std::string_view address);
// The address open_web_address would pass to the browser (UTF-8), or empty when refused.
std::string web_address_for(std::string_view address);
// Test hook: replaces the launcher (nullptr restores xdg-open). The function gets the UTF-8
// address and returns 0 or -1.
void set_web_launcher(int (*launcher)(const std::string& url));

// Program start: the system's own launcher.
void reset_web_open();
