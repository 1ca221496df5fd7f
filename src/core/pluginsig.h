#pragma once

// The signature a plugin library's `LibInfo` must answer: header only, so a plugin built with the same
// compiler and Qt computes the same text. Plugin libraries include it as well.
#include <QtGlobal>

#include <string>

namespace gmrplugin {

/// The answer `InitializeLib` must give for the library to stay loaded.
inline constexpr char kInitAnswer[] = "Gildmore plugin library";

/// "Gildmore plugin library; <compiler tag>; <Qt tag>": each tag is letters and the version as a number.
inline std::string signature()
{
#if defined(__clang__)
    const std::string compiler = "CLANG"
                                 + std::to_string(__clang_major__ * 10000 + __clang_minor__ * 100
                                                  + __clang_patchlevel__);
#elif defined(__GNUC__)
    const std::string compiler = "GCC" + std::to_string(__GNUC__ * 10000 + __GNUC_MINOR__ * 100 + __GNUC_PATCHLEVEL__);
#else
    const std::string compiler = "CC0";
#endif
    const std::string widgets = "QT"
                                + std::to_string(QT_VERSION_MAJOR * 10000 + QT_VERSION_MINOR * 100 + QT_VERSION_PATCH);
    std::string sig = kInitAnswer;
    sig.append("; ").append(compiler).append("; ").append(widgets);
    return sig;
}

} // namespace gmrplugin
