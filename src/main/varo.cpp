// varo: the engine in the SDL2 host. It reads no command line.
int main() { return 0; }
