#pragma once
// The one-line text entry of the name-entry panel: committed text from the host's text input (an
// input method where the desktop has one; `text` events headless), Backspace to delete, Enter to
// finish, Escape to cancel. The entry reads the keyboard itself while it is open.
#include <string>

// States of check_key_input.
enum KeyInputState { KeyInputEditing = 0, KeyInputFinished = 1, KeyInputCancelled = 2, KeyInputLost = -1 };

// A new entry of at most max_chars characters (a double-byte character counts once); text typed
// before it opened is dropped. Returns its handle (> 0).
int make_key_input(int max_chars);
// Gives the entry the keyboard; 0, or -1 for a handle that is not the live entry.
int set_active_key_input(int handle);
// Reads the typed text and keys since the last call and reports the entry's state.
int check_key_input(int handle);
// The entry's text (Shift-JIS); empty for a bad handle.
std::string get_key_input_text(int handle);
// Draws the text with a caret at (x, y) of the back buffer.
void draw_key_input(int x, int y, int handle);
// The input method's mode cannot be read through the host: nothing is drawn.
void draw_input_mode_text(int x, int y);
// Deletes every entry: the next check finds the handle lost.
void delete_all_key_inputs();
void ResetKeyInputs();
