// A library that looks like a plug-in but lacks get_Config: the host must skip it.
#include <QString>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void get_Name(QString* name) { *name = QStringLiteral("No Config"); }
EXPORT void get_Status(int* status) { *status = 0; }
EXPORT void put_Parent(void*) {}
EXPORT void get_Type(int* type) { *type = 0; }
EXPORT void put_Config(void*) {}
EXPORT int StartPlugin() { return 0; }
EXPORT int StopPlugin() { return 0; }
