#include "core/context.h"

#include "platform/registry.h"

namespace core {

namespace {
Context *g_current = nullptr;
std::unique_ptr<Context> g_default;
} // namespace

Context::Context(const QString &registryPath)
    : registry_(std::make_unique<platform::Registry>(registryPath)), systemClock_(std::make_unique<Clock>()) {
    clock = systemClock_.get();
}

Context::~Context() = default;

platform::Registry &Context::registry() { return *registry_; }

Context &ctx() {
    if (!g_current) {
        if (!g_default)
            g_default = std::make_unique<Context>();
        g_current = g_default.get();
    }
    return *g_current;
}

ScopedContext::ScopedContext(const QString &registryPath)
    : ctx_(std::make_unique<Context>(registryPath)), previous_(g_current) {
    g_current = ctx_.get();
}

ScopedContext::~ScopedContext() { g_current = previous_; }

} // namespace core
