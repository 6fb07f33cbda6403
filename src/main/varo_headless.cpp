// varo-headless: the engine in the headless host, driven by options for tests.
int main() { return 0; }
