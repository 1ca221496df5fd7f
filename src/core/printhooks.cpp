/*
 * One process-wide hook table, made on first use, plus a guarded call.
 */
#include "core/printhooks.h"

TPrintHooks &PrintHooks()
{
    static TPrintHooks hooks;
    return hooks;
}

void RunUpdateFRControls()
{
    if (PrintHooks().UpdateFRControls)
        PrintHooks().UpdateFRControls();
}
