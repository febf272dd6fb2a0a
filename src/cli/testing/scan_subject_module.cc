// A harmless library for the Process Scan's test, mapped into the test program.
extern "C" const char kZefoScanSubjectModule[] = "zefo process scan subject module: a harmless test library";
extern "C" const char* ZefoScanSubjectModule() { return kZefoScanSubjectModule; }
