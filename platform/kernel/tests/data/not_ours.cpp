// A shared object without our tables: LoadLibrary refuses it.
extern "C" int NotOurs() { return 1; }
