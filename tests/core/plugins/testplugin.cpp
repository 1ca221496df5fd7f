// A plugin library for the loader's tests, built in several variants (PLUGIN_VARIANT_*). It reports what
// happens to it through `gmrTestPluginEvent`, which the test program exports, as "<tag>:<event>".
#include "core/pluginsig.h"

#include <stdexcept>
#include <string>

extern "C" void gmrTestPluginEvent(const char *event);
extern "C" void WaitShow(const char *text);
extern "C" void SetProgress(unsigned char percent);

namespace {

void report(const char *event)
{
    gmrTestPluginEvent((std::string(PLUGIN_TAG) + ":" + event).c_str());
}

/// Tells when the library is mapped and when it is unloaded again.
struct Lifetime
{
    Lifetime() { report("load"); }
    ~Lifetime() { report("unload"); }
} lifetime;

} // namespace

extern "C" {

#if !defined(PLUGIN_VARIANT_noinfo)
__attribute__((visibility("default"))) const char *LibInfo()
{
    static const std::string sig = gmrplugin::signature();
#if defined(PLUGIN_VARIANT_badsig)
    return "Gildmore plugin library; GCC1; QT1";
#else
    return sig.c_str();
#endif
}
#endif

__attribute__((visibility("default"))) const char *InitializeLib(void *application)
{
    report(application ? "init" : "init without application");
#if defined(PLUGIN_VARIANT_badinit)
    return "Some other plugin library";
#elif defined(PLUGIN_VARIANT_throwinit)
    throw std::runtime_error("plugin failed");
#else
    // What a plugin does with the program: the busy window's published functions, reached by name.
    WaitShow("Плагин загружается");
    SetProgress(40);
    return gmrplugin::kInitAnswer;
#endif
}

__attribute__((visibility("default"))) void ShowFrame() {}
__attribute__((visibility("default"))) void Run() {}

} // extern "C"
