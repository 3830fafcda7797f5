/*
 * Writes the version's three parts through pointers that must not be null.
 */
#include "qnd_numlib.h"

QND_EXPORT void QNDVERSION(int* major, int* minor, int* revision) {
    *major = QND_VERSION_MAJOR;
    *minor = QND_VERSION_MINOR;
    *revision = QND_VERSION_PATCH;
}
