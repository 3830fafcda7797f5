/*
 * Reports three version numbers, skipping each one whose pointer is null.
 */
#include "qnd_numlib.h"

QND_EXPORT void QND_DLL_VERSION(int* first, int* second, int* third) {
    if (first) *first = 1;
    if (second) *second = QND_VERSION_MAJOR;
    if (third) *third = QND_VERSION_MINOR;
}
