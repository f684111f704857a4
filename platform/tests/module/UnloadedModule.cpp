// A library that is built but never loaded, so the hooker tests can show that looking a
// function up in it neither finds it nor loads the library.
extern "C" __attribute__((visibility("default"))) int UnloadedModuleFunction() {
  return 1;
}
