// The C library keeps the locale path of a locale opened while LOCPATH is
// set (the country-settings tests open locales they compiled themselves);
// that is its own, not a leak of ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\nleak:__argz_create_sep\n"; }
