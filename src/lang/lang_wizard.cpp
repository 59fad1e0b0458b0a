// The first-run wizard's texts in English, French, Dutch and German.
#include "lang/lang_wizard.h"

#include <array>

namespace lang {
namespace {

// A macro and not a constant, because the tables paste it between neighbouring string literals,
// which the preprocessor and compiler join into one.
#define CRLF "\r\n"
// The four texts go in the order English, French, Dutch, German. All four are plain literals, so
// two swapped columns would still compile and show up only as the wrong language on screen.
#define ROW(c, i, en, fr, nl, de) WizardTextRow{c, i, LiteralTexts(en, fr, nl, de)}
// For a text that does not change with the language: the one literal fills all four columns, so a
// reader of the rows needs no special case.
#define SAME(c, i, text) WizardTextRow{c, i, LiteralTexts(text, text, text, text)}

// Marks a control that stands alone. Indexes from 0 up name an element of a control array, as the
// two "lblPUB" rows do.
constexpr int kNotInArray = -1;

// The terms in English; German shows them too.
#define TERMS_EN                                                                                                      \
    "Vondrel is written by its maker and is free for non-commercial use. Vondrel is not affiliated with any of the " \
    "providers listed in this program. Vondrel stays free thanks to the donations of its users, so please consider " \
    "making one. By pressing the \"Finish\" button you declare that you have read these terms and agree to them."

// The row count is deduced, so a row can be added without changing a number. The terms under
// "lblDonate" quote the finish button by its caption ("Finish", "Finition", "Voltooien"); those
// words must stay equal to the ones in kFinish, or the user is told to press a button that carries
// another name.
const auto kStepTexts = std::to_array<WizardTextRow>({
    ROW("lblProviderEnter", kNotInArray,
        "&Select your provider. If it does not appear, select \"Other\" at the bottom of the list.",
        "&Choisissez votre fournisseur. s'il n'apparaît pas, choisissez \"Other\" au fond de la liste.",
        "&Selecteer uw provider. Als deze niet voorkomt, selecteer dan \"Other\" onderaan de lijst.",
        "&Select your provider. If it does not appear, select \"Other\" at the bottom of the list."),
    ROW("lblAccountEnter", kNotInArray, "Enter the login and password you use to log in at your providers website.",
        "Entrez le login et le mot de passe que vous employez pour accesez votre fournisseur.",
        "Geef het login en paswoord in waarmee u aanmeldt op de website van uw provider.",
        "Enter the login and password you use to log in at your providers website."),
    ROW("lblTypeEnter", kNotInArray, "&Select your subscription.", "&Selectez vous abonnement.", "&Selecteer uw abonnement.",
        "&Select your subscription."),
    ROW("lblLogin", kNotInArray, "&Login", "&Login", "&Login", "&Login"),
    ROW("lblPassword", kNotInArray, "&Password", "&Mot de passe", "&Paswoord", "&Password"),
    ROW("cmdNext", kNotInArray, "&Next", "&Après", "&Volgende", "&Next"),
    ROW("cmdDonate", kNotInArray, "Please consider &donating! Click here to learn more...",
        "Considérez de &donner! Cliquetez ici pour apprendre...", "Overweeg een &donatie! Klik hier voor meer info...",
        "Please consider &donating! Click here to learn more..."),
    ROW("lblDonate", kNotInArray, TERMS_EN,
        "Vondrel est écrit par son auteur et est gratuit pour un usage non commercial. Vondrel n'a aucun lien avec les "
        "fournisseurs cités dans ce programme. Vondrel reste gratuit grâce aux dons de ses utilisateurs : pensez, vous "
        "aussi, à faire un don. En appuyant sur le bouton \"Finition\", vous déclarez avoir lu ces conditions et les "
        "accepter.",
        "Vondrel wordt geschreven door zijn maker en is gratis voor niet-commercieel gebruik." CRLF CRLF
        "Vondrel heeft geen banden met de providers in dit programma. De gegevens worden opgehaald bij externe "
        "diensten en er wordt geen persoonlijke informatie verzameld." CRLF CRLF
        "Vondrel blijft gratis dankzij de giften van zijn gebruikers. Overweeg daarom een donatie; die geeft u "
        "bovendien toegang tot de online diensten." CRLF CRLF
        "Door op \"Voltooien\" te drukken, verklaart u deze voorwaarden gelezen te hebben en ermee akkoord te gaan.",
        TERMS_EN),
});

// "lblPUB" appears twice and only the index tells the two rows apart, so a lookup here has to use
// the name and the index together.
const auto kAssociationTexts = std::to_array<WizardTextRow>({
    SAME("lblPUB", 0,
         "Maak kennis met een onafhankelijke vereniging van alle telecom- en internetklanten." CRLF CRLF
         "Ze vertegenwoordigt vandaag de klanten van twee Belgische providers, maar staat open voor iedereen."),
    SAME("lblPUB", 1,
         "De vereniging heeft uw hulp nodig!" CRLF
         "Word nu gratis lid." CRLF
         "- Uw belangen worden verdedigd bij uw provider" CRLF
         "- U ontvangt regelmatig een nieuwsbrief" CRLF
         "- Uw suggesties bereiken de directie van de providers" CRLF
         "- Structurele problemen worden opgevolgd" CRLF
         "- De vereniging onderhoudt contacten met de overheid"),
    SAME("cmdSuscribe", kNotInArray, "&Lid worden"),
    SAME("cmdInfo", kNotInArray, "Meer &info"),
});

const auto kFixedTexts = std::to_array<WizardTextRow>({
    SAME("", kNotInArray, "Vondrel"),
    SAME("lblLanguage", kNotInArray, "&Language / Taal / Langue / Sprache"),
    SAME("lblDisclaimer", kNotInArray, "Disclaimer"),
});

// Kept apart from the row tables, where "cmdNext" already has its ordinary caption; this one is
// asked for by language through WizardFinishCaption.
const LiteralTexts kFinish("&Finish", "&Finition", "&Voltooien", "&Finish");

#undef TERMS_EN
#undef SAME
#undef ROW
#undef CRLF

} // namespace

// The spans point into constant arrays that live as long as the program, so a caller may keep one
// without copying the rows.
std::span<const WizardTextRow> WizardStepTexts() { return kStepTexts; }
std::span<const WizardTextRow> WizardAssociationTexts() { return kAssociationTexts; }
std::span<const WizardTextRow> WizardFixedTexts() { return kFixedTexts; }

// Takes no language, since the choice is made on that very page. The text equals the English
// "cmdNext" row.
QString WizardNextCaption() { return QStringLiteral("&Next"); }

QString WizardFinishCaption(Language language) { return kFinish.get(language); }

// Reads the caption once from left to right, taking "&&" as a pair before it looks for a single
// mark. "&Next" gives "Next", "A && B" gives "A & B", and "&&&N" gives "&N": the first two make
// the plain sign and the third is a mark.
QString WithoutAccessKeyMarks(const QString &caption) {
    QString out;
    // The result is never longer than the caption, so this one reservation is enough.
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            // The bounds test comes first because a caption may end in "&"; such a last single
            // mark is simply dropped.
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&') {
                out.append(u'&');
                // Steps over the second "&" of the pair, which the next round would otherwise read
                // as a mark of its own.
                ++i;
            }
            continue;
        }
        out.append(caption.at(i));
    }
    return out;
}

} // namespace lang
