// The program's shared state: one context object holding what the original
// kept in globals. Code reaches it through ctx(); a test builds a fresh one
// with ScopedContext.
#pragma once

#include "core/appstate.h"
#include "core/clock.h"
#include "core/disk_stat.h"
#include "core/traffic_state.h"
#include "core/usage_stats.h"

#include <QString>
#include <memory>

namespace platform { class Registry; class UserIdleTime; }

namespace core {

class FormRegistry;   // interfaces.h
class SettingsEffects; // interfaces.h
class StatusSink;      // interfaces.h
class MonthMenu;       // interfaces.h
struct SettingsValues; // settings_values.h
struct LangTexts;      // lang_texts.h

class Context {
    // The settings and texts are held apart so that this header needs only
    // their names: a file that reads them includes their own headers, and a
    // new setting or text recompiles only those files.
    std::unique_ptr<SettingsValues> settingsOwner_;
    std::unique_ptr<LangTexts> textsOwner_;

public:
    // registryPath empty: the default store path (VONDREL_REGISTRY or the XDG path).
    explicit Context(const QString &registryPath = QString());
    ~Context();
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    platform::Registry &registry();
    // The session's idle time, one source (and its X connection) for the
    // context's life, its readings timed by `clock`; tests install their own.
    platform::UserIdleTime &userIdle();
    void setUserIdle(std::unique_ptr<platform::UserIdleTime> source);

    AppState app;
    SettingsValues &settings;  // the `Settings` of the catalogue
    UsageStats stats;          // the account's usage statistics
    TrafficState traffic;      // the traffic service's sample, speeds and histories
    LangTexts &texts;          // the shared language text variables
    QString PageBuffer;        // text of the last fetched page
    DiskTable disks;           // the disk monitor's drive table (DiskStat, DriveNumberList)

    // Time source; tests inject their own.
    Clock *clock = nullptr;

    // Interfaces implemented by higher layers (may be null).
    FormRegistry *forms = nullptr;
    // Takes ownership of the window registry (and so of the windows); they are
    // released before the rest of the context.
    void adoptForms(std::unique_ptr<FormRegistry> registry);
    void releaseForms();
    SettingsEffects *settingsEffects = nullptr;
    StatusSink *status = nullptr;
    MonthMenu *monthMenu = nullptr;

private:
    std::unique_ptr<platform::Registry> registry_;
    std::unique_ptr<FormRegistry> formsOwner_;
    std::unique_ptr<Clock> systemClock_;
    std::unique_ptr<platform::UserIdleTime> userIdle_;
};

// The current context. One is created on first use when none is installed.
Context &ctx();

// Installs a fresh context for its lifetime (tests), restoring the previous one after.
class ScopedContext {
public:
    explicit ScopedContext(const QString &registryPath = QString());
    ~ScopedContext();
    Context &operator*() { return *ctx_; }
    Context *operator->() { return ctx_.get(); }
private:
    std::unique_ptr<Context> ctx_;
    Context *previous_;
};

} // namespace core
