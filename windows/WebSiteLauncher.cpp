/*
 * Takes both the visit caption and the address handed to the shell from one host constant, so
 * label and destination stay in step.
 */
#include "windows/WebSiteLauncher.h"

#include "platform/forms/Runtime.h"
#include "product/Product.h"

#include <cstdint>

namespace lullabrook {

std::string_view productHostName() {
    return product::kHost;
}

std::string visitButtonCaption() {
    // Copied into a std::string first, because + cannot join a literal and a string_view.
    return "Visit " + std::string(productHostName());
}

void launchWebSite(Runtime& runtime) {
    const std::int32_t result = runtime.shell().execute(std::string(product::kHost));
    if (result <= 32)
        runtime.msgBox("Browser unavailable at this time.", MsgBoxStyle::Critical, "Error");
}

}  // namespace lullabrook
