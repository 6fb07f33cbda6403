// Quick-button bar hooks: nothing to do until the quick-button unit is built.
void QuickButtonPageHook() {}
