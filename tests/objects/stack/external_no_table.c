/* A shared library without the table export: loading it is skipped. */
#ifdef _WIN32
__declspec(dllexport)
#endif
int qb_not_an_external(void) { return 1; }
