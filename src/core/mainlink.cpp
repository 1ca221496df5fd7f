/*
 * One process-wide settings object, built on first call.
 */
#include "core/mainlink.h"

TLiveCfg &LiveCfg()
{
    static TLiveCfg cfg;
    return cfg;
}
