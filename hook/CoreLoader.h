#pragma once

#include "hook/HmoduleWithLoadedCore.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

namespace Hook {

// File name of the core library when neither a resource nor the "CorePath" setting names it.
inline constexpr char kDefaultCoreFileName[] = "libVeltraneCore.so";
inline constexpr unsigned int kMaxCorePathBytes = 2047;
inline constexpr unsigned int kMaxHookConfigBytes = 1023;

// What the loader needs of the module that contains it. The module's own environment reads the
// blobs linked into this module and this module's folder; tests give their own.
struct CoreLoaderEnvironment {
    // The module's resource of that type and name ("XQCORE", "PATH"); null data when absent.
    std::function<std::span<const std::byte>(std::string_view type, std::string_view name)> findResource;
    // The folder that holds the module's file, without a trailing '/'.
    std::function<XqCore::Private::String()> moduleFolder;
    // The module's short name; none when it has none.
    std::function<std::optional<XqCore::Private::String>()> shortName;

    static CoreLoaderEnvironment OwnModule();
};

// Finds, loads and shares the core library. Any thread: one mutex is held for the whole search and
// load (including any error box), so concurrent callers wait and then share one record. The loader
// keeps only a weak reference: the core stays loaded while some holder exists.
class CoreLoader {
public:
    using String = XqCore::Private::String;

    explicit CoreLoader(CoreLoaderEnvironment environment);

    // The loaded core, loading it first when no holder keeps it alive; none after a reported error.
    LoadedCore GetLoadedCore();

    // The steps, in the order GetLoadedCore uses them.
    std::optional<String> LoadHookConfigResource() const;
    std::optional<String> LocateCorePath() const;
    std::optional<String> ReadCorePathFromSetting() const;
    std::optional<String> LocateBesideModule() const;
    LoadedCore LoadCoreModule() const;

private:
    CoreLoaderEnvironment m_environment;
    std::mutex m_mutex;
    std::weak_ptr<const HmoduleWithLoadedCore> m_current;
};

// The loader of this module, built on first use; every part of the module takes the core from it.
CoreLoader& ModuleCoreLoader();
LoadedCore GetLoadedCore();

// Test seam: replaces the environment of the module's loader before its first use (later calls have
// no effect once the loader exists). Returns whether it took effect.
bool SetModuleCoreLoaderEnvironment(CoreLoaderEnvironment environment);

// A "Fatal Error" box with the given text; never throws.
void ShowFatalError(const XqCore::Private::String& text) noexcept;

// The text of a resource's bytes, up to the first NUL (all of them without one).
XqCore::Private::String TextBeforeNul(std::span<const std::byte> bytes);

// A text resource of this module (its blob named "TYPE/NAME"), up to the first NUL.
std::span<const std::byte> FindOwnModuleResource(std::string_view type, std::string_view name);

} // namespace Hook
