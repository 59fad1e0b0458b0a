#include "core/context.h"

#include "core/debuglog.h"
#include "core/interfaces.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "platform/idle.h"
#include "platform/registry.h"

namespace core {

namespace {
Context *g_current = nullptr;
std::unique_ptr<Context> g_default;
} // namespace

Context::Context(const QString &registryPath)
    : settingsOwner_(std::make_unique<SettingsValues>()), textsOwner_(std::make_unique<LangTexts>()),
      settings(*settingsOwner_), texts(*textsOwner_), registry_(std::make_unique<platform::Registry>(registryPath)),
      systemClock_(std::make_unique<Clock>()) {
    clock = systemClock_.get();
    // What the store reports (a store file deleted while in use) goes to the debug log as well.
    registry_->setNoticeHandler([](const QString &text) { WriteDebugLog(text, false, false); });
}

Context::~Context() { releaseForms(); }

void Context::adoptForms(std::unique_ptr<FormRegistry> registry) {
    formsOwner_ = std::move(registry);
    forms = formsOwner_.get();
}

void Context::releaseForms() {
    auto owned = std::move(formsOwner_);
    owned.reset();
    forms = nullptr;
}

platform::Registry &Context::registry() { return *registry_; }

platform::UserIdleTime &Context::userIdle() {
    if (!userIdle_)
        setUserIdle(std::make_unique<platform::UserIdleTime>());
    return *userIdle_;
}

void Context::setUserIdle(std::unique_ptr<platform::UserIdleTime> source) {
    userIdle_ = std::move(source);
    // Its readings are timed by the context's clock, as the counter is.
    if (userIdle_)
        userIdle_->setClock([this] { return clock->now(); });
}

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

ScopedContext::~ScopedContext() {
    // The windows go while their context is still the current one.
    ctx_->releaseForms();
    g_current = previous_;
}

} // namespace core

namespace core {

void CheckOnlyMonthItem(int index) {
    MonthMenu *menu = ctx().monthMenu;
    if (!menu || index < 0 || index > 11)
        return;
    for (int i = 0; i < 12; ++i)
        menu->SetMonthItemChecked(i, false);
    menu->SetMonthItemChecked(index, true);
}

} // namespace core
