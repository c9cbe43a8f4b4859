#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "host/cli.h"
#include "host/window.h"

bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

int run_window() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return report_failed_start("the program's own folder could not be found");
    // In the build folder the module lies beside the program; installed, it
    // lies in the program's own library folder (VANTREL_INSTALLED_WINDOW_MODULE
    // is that path relative to the program's folder).
    auto module_path = program.parent_path() / "libvantrel-window.so";
    if (!std::filesystem::exists(module_path, error)) {
        module_path = program.parent_path() / VANTREL_INSTALLED_WINDOW_MODULE;
    }
    void* module = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return report_failed_start(dlerror());
    auto* entry = reinterpret_cast<int (*)()>(dlsym(module, "vantrel_run_window"));
    if (!entry) return report_failed_start(dlerror());
    return entry();
}
