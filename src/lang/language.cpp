/*
 * Carries a language into the running program: its code goes to the settings store and the shared
 * context, its text rows into the fields of ctx().texts, and the bound windows of the section are
 * then rebound. ApplyLanguageTo serves a language already known, while ApplyLanguage reads the
 * stored code, tests it and keeps the language menu's check marks in step. Both rely on SetSection
 * for the texts themselves. Texts naming the provider are held as a pattern and as a finished
 * text, so they can be composed again when the provider changes.
 */
#include "lang/language.h"

#include "core/context.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/binder.h"
#include "platform/registry.h"

#include <QAction>
#include <QMetaMethod>

#include <optional>

namespace lang {

namespace {

constexpr int kTextKind = -1;

// Finds the method through the meta-object, so this code needs no knowledge of the window's class.
// Only methods known to that system, such as slots and invokables, are found. A null object or an
// absent method means that nothing happens.
void callMethodByName(QObject *object, const char *name) {
    if (!object)
        return;
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // The call below passes no arguments, so overloads that take parameters are passed over.
        if (method.name() == name && method.parameterCount() == 0) {
            // A direct call finishes before this returns. ApplyLanguage depends on that: the menu
            // must be unloaded before the captions change, not at some later turn of the event
            // loop.
            QMetaObject::invokeMethod(object, name, Qt::DirectConnection);
            return;
        }
    }
}

// Each row names its target by a pointer to a member of LangTexts, so one loop fills every
// variable of the section. Address marks are replaced first, which puts the finished addresses
// into the stored patterns too.
void SetVariables(Section section, Language language) {
    core::LangTexts &texts = core::ctx().texts;
    const QString provider = core::ctx().settings.ProviderShortName;
    // The maker's addresses are looked up once, when the first text names
    // one.
    std::optional<QString> makerSite, makerMail;
    for (const VarRow &row : VariableRows()) {
        if (row.section != section)
            continue;
        QString text = row.texts.get(language);
        if (text.contains(QLatin1String(kMakerSite))) {
            if (!makerSite)
                makerSite = MakerSite();
            text.replace(QLatin1String(kMakerSite), *makerSite);
        }
        if (text.contains(QLatin1String(kMakerMail))) {
            if (!makerMail)
                makerMail = MakerMail();
            text.replace(QLatin1String(kMakerMail), *makerMail);
        }
        if (row.kind == VarKind::Provider) {
            // The pattern stays for composing with the provider of the moment;
            // the variable holds the text as it reads now.
            if (row.field == &core::LangTexts::TxtStatusAccessingServer)
                texts.PatternStatusAccessingServer = text;
            else if (row.field == &core::LangTexts::TxtServerUnreachable)
                texts.PatternServerUnreachable = text;
            else if (row.field == &core::LangTexts::TxtSiteError)
                texts.PatternSiteError = text;
            // A provider row for any other field keeps no pattern; its text holds the provider's
            // name as it was at this run.
            texts.*(row.field) = ComposeProviderText(text, provider);
        } else {
            texts.*(row.field) = text;
        }
    }
}

// Checks one item of the main window's language menu and clears the others.
void CheckLanguageItem(int checked) {
    QObject *mainWindow = BoundWindow(QStringLiteral("frmMain"));
    if (!mainWindow)
        return;
    // The loop number is both the menu element and the value of Language, so the two orders must
    // agree. Passing -1 matches no item and clears them all.
    for (int i = 0; i < kLanguageCount; ++i) {
        auto *item = mainWindow->findChild<QAction *>(ElementName(QStringLiteral("mOptionsLanguageSelect"), i));
        if (!item)
            continue;
        // An action shows a check mark only while it is checkable, so this has to come before
        // setChecked. Items that were never chosen stay uncheckable and are left alone below.
        if (checked == i)
            item->setCheckable(true);
        if (item->isCheckable())
            item->setChecked(checked == i);
    }
}

QString ComposeCurrent(const QString &pattern) {
    return ComposeProviderText(pattern, core::ctx().settings.ProviderShortName);
}

} // namespace

namespace {

// Sets a section's texts and captions in a language.
void SetSection(Language language, const QString &section) {
    // In each branch the variables and the applied code are set before the rebinding, so whatever
    // that reads from ctx().texts is already in the new language.
    const QString code = LanguageCode(language);
    core::LangTexts &texts = core::ctx().texts;
    if (section.isEmpty()) {
        SetVariables(Section::Main, language);
        texts.AppliedMainLanguage = code;
        RebindSection(Section::Main);
    } else if (section == QLatin1String("Settings")) {
        SetVariables(Section::Settings, language);
        texts.AppliedSettingsLanguage = code;
        RebindSection(Section::Settings);
    }
}

// Tells whether a section has had its texts set, by the code SetSection leaves behind. An unknown
// section counts as applied, since it has no texts that the English fallback could fill.
bool SectionApplied(const QString &section) {
    const core::LangTexts &texts = core::ctx().texts;
    if (section.isEmpty())
        return !texts.AppliedMainLanguage.isEmpty();
    if (section == QLatin1String("Settings"))
        return !texts.AppliedSettingsLanguage.isEmpty();
    return true;
}

} // namespace

// Does not touch the language menu; the check mark moves only in ApplyLanguage.
void ApplyLanguageTo(Language language, const QString &section) {
    const QString code = LanguageCode(language);
    core::SaveSetting(QStringLiteral("Language"), code, QString(), QStringLiteral("-1"), platform::HKEY_CURRENT_USER);
    core::ctx().settings.Language = code;
    SetSection(language, section);
}

void ApplyLanguageEN(const QString &section) { ApplyLanguageTo(Language::EN, section); }
void ApplyLanguageFR(const QString &section) { ApplyLanguageTo(Language::FR, section); }
void ApplyLanguageNL(const QString &section) { ApplyLanguageTo(Language::NL, section); }
void ApplyLanguageDE(const QString &section) { ApplyLanguageTo(Language::DE, section); }

void ApplyLanguage(bool refresh, const QString &section) {
    if (refresh)
        callMethodByName(BoundWindow(QStringLiteral("frmMain")), "UnloadMenu");
    CheckLanguageItem(-1);

    // A read without a result becomes an empty string and goes through the same test as any other
    // code.
    const QString stored = core::GetSetting(QStringLiteral("Language"), QStringLiteral("EN"), QStringLiteral("0"),
                                            QStringLiteral("1"), kTextKind, QStringLiteral("-1"))
                               .value_or(QString());
    // A code that is none of the four (another language, lower case) runs no
    // table, checks no item and stays in the store as it is; the texts keep
    // their values. Only where no language has been applied yet, which would
    // leave every text empty, the English texts are set.
    Language language = Language::EN;
    if (LanguageFromCode(stored, &language)) {
        ApplyLanguageTo(language, section);
        CheckLanguageItem(static_cast<int>(language));
    } else if (!SectionApplied(section)) {
        // Calls SetSection directly because ApplyLanguageTo would also overwrite the stored code
        // with "EN".
        SetSection(Language::EN, section);
    }

    // Both branches above come through here. An early return added before this point would leave
    // the menu unloaded.
    if (refresh)
        callMethodByName(BoundWindow(QStringLiteral("frmMain")), "LoadMenu");
}

// Joins the parts by hand, so a "%" sign in the provider's name is inserted as it is. With "Site
// %1 is down" and "Abc", the mark is at 5, the rest starts at 7, and the result is "Site Abc is
// down". A pattern without the mark comes back unchanged.
QString ComposeProviderText(const QString &pattern, const QString &provider) {
    const qsizetype at = pattern.indexOf(QLatin1String(kProviderMark));
    if (at < 0)
        return pattern;
    return pattern.left(at) + provider + pattern.mid(at + qsizetype(qstrlen(kProviderMark)));
}

// These three compose at each call, so a new provider name shows without another language run.
QString StatusAccessingServerText() { return ComposeCurrent(core::ctx().texts.PatternStatusAccessingServer); }
QString ServerUnreachableText() { return ComposeCurrent(core::ctx().texts.PatternServerUnreachable); }
QString SiteErrorText() { return ComposeCurrent(core::ctx().texts.PatternSiteError); }

} // namespace lang
