/*
 * Supplies one shared do-nothing hooks object, created on first call.
 */
#include "library/LibraryHooks.h"

LibraryHooks& nullLibraryHooks()
{
    static NullLibraryHooks hooks;
    return hooks;
}
