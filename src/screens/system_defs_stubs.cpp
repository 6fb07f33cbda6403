// External characters of the "_system" definition file: none until that unit is built.
#include <string>

#include "screens/screens.h"

std::string GaijiChars;
int GetGaijiImage(int) { return -1; }

void ResetSystemDefinitionStubs() { GaijiChars.clear(); }
