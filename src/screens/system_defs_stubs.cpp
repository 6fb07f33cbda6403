// External characters of the "_system" definition file: none until that unit is built.
#include <string>

std::string GaijiChars;
int GetGaijiImage(int) { return -1; }
