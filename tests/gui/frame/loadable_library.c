/* A library with nothing in it but one function, for the system-files report
   to test-load and release. */
int pelorin_loadable_library_answer(void) { return 1; }
