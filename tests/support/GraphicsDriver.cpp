#include "GraphicsDriver.h"

#include <dlfcn.h>
#include <link.h>

#include <string_view>

namespace {

// Mesa's drivers live in a dri/ folder; newer releases put the shared part in libgallium.
bool IsGraphicsDriver(std::string_view path) {
    return path.find("/dri/") != std::string_view::npos || path.find("libgallium") != std::string_view::npos;
}

int PinDriver(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name && IsGraphicsDriver(info->dlpi_name))
        // Already loaded (NOLOAD); the extra reference is never closed and NODELETE keeps it mapped.
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

}  // namespace

void KeepGraphicsDriverLoaded() { dl_iterate_phdr(PinDriver, nullptr); }
