// The shared text variables in English, French, Dutch and German, in the
// order of their declaration. Texts that a reader joins directly before a
// value end with a blank; texts joined directly after a value begin with one.
#include "lang/lang_data.h"
#include "lang/lang_source.h"

#include <array>
#include <cstddef>

namespace lang {
namespace {

// A variable as written.
struct VarSource {
    // The preprocessor makes this literal from the member's identifier (#n in the macros below),
    // so the row for TxtYes holds exactly "TxtYes" and the name cannot drift away from field.
    // Renaming the member means renaming the row's first argument, and the string follows by
    // itself; code that compares with the old spelling as text is not caught by the compiler. The
    // converter hands the name to put just like the four texts, so it ends up in the same block of
    // characters.
    const char *name;
    // A pointer to a data member: it picks a place inside a core::LangTexts object but belongs to
    // no particular one, so a reader needs an object to use it, as in object.*field. This keeps
    // the table constant and free of any object's lifetime, and VariableText can compare the
    // pointer without having an object at all. The type admits QString members only, so a row for
    // a member of another type does not compile. The converter copies it unchanged, since there is
    // no text in it to put.
    QString core::LangTexts::*field;
    // Set by the choice of macro and not written in the row: NODE gives Settings, MAIN and PROV
    // give Main. VariableText does not look at it, so a text of either section can be fetched by
    // its member. A row moved to another macro still compiles and only its section or kind
    // changes, so check who reads the text before moving one.
    Section section;
    // Also fixed by the macro, and not compared with the texts. A "%1" in a MAIN row compiles, but
    // the row then says Plain; a PROV row without the mark compiles too and says Provider.
    // VariableText ignores the kind and returns the mark as it stands: TxtSiteError in English
    // comes back as "%1 site error".
    VarKind kind;
    // Position decides the language, in the order of the Language values 0 to 3: for
    // TxtMinutesSuffix, text[2] is " minuten". LiteralTexts has no default constructor and takes
    // four strings, so a row with three is an error, but two strings in swapped order go
    // unnoticed. A word that the languages share is still written out, as "mIRC" is four times for
    // TxtNodeMirc, because get() reads just the one entry and does not fall back on another
    // language.
    LiteralTexts texts;
};

// A macro and not a constant, because the compiler joins neighbouring string literals only when
// they are literal tokens: "available." CRLF "What" becomes one literal with the two characters 13
// and 10 in the middle. VONDREL_MAKER_MAIL works in the same way, so "at " VONDREL_MAKER_MAIL "."
// is the single text "at %MAKERMAIL%.". A comma between such pieces would start another macro
// argument and break the row. The name is undefined again after the table, like the three row
// macros, so that these short names do not reach the code below.
#define CRLF "\r\n"
// Takes the member's bare name once and uses it twice, as text and as &core::LangTexts::n, so a
// misspelt name fails to compile instead of giving a row that matches no member. NODE(TxtNodeTray,
// ...) yields the name "TxtNodeTray", the pointer to that member, Settings and Plain. The macro
// takes exactly five arguments, so a text left out stops the build here, before LiteralTexts is
// reached. Commas inside the quotes do not split arguments, and pieces written side by side
// without a comma count as one.
#define NODE(n, en, fr, nl, de) \
    VarSource{#n, &core::LangTexts::n, Section::Settings, VarKind::Plain, LiteralTexts(en, fr, nl, de)}
// Differs from NODE in the section alone. The texts are stored exactly as written, outer blanks
// included, and the joined ones depend on it: with the value 5 between TxtNextUpdateIn and
// TxtMinutesSuffix the English reads "Next update in 5 minutes" and the Dutch "Volgende
// vernieuwing over 5 minuten". An edit that trims such a blank glues the number to the word, and
// no check reports it.
#define MAIN(n, en, fr, nl, de) \
    VarSource{#n, &core::LangTexts::n, Section::Main, VarKind::Plain, LiteralTexts(en, fr, nl, de)}
// For texts in which the name's place depends on the language, which joining a fixed front and
// back could not express: TxtSiteError begins with the mark in English but has it in the middle in
// Dutch. For a provider called Abc these become "Abc site error" and "Fout op Abc site". Each of
// the four texts needs a mark of its own, for a language without it would lose the name, and a
// second mark breaks the rule of VarKind::Provider. The compiler checks neither.
#define PROV(n, en, fr, nl, de) \
    VarSource{#n, &core::LangTexts::n, Section::Main, VarKind::Provider, LiteralTexts(en, fr, nl, de)}

// std::to_array takes the length from the rows, so adding or removing one changes size() and stops
// the build at the assertion after the table until the number there is changed too. That assertion
// counts rows and does not compare members: a member written twice passes if another is left out.
// In menu captions Qt shows a doubled ampersand as a single one, so "Info && Help Center" appears
// as "Info & Help Center"; keep both when editing. The functions at the end read the built table
// and not this one.
constexpr auto kVariableSource = std::to_array<VarSource>({
    // Page names of the settings tree.
    NODE(TxtNodeAccount, "Account", "Compte", "Account", "Konto"),
    NODE(TxtNodeUpdate, "Update", "Mise à jour", "Vernieuwen", "Aktualisierung"),
    NODE(TxtNodeSettings, "Settings", "Préférences", "Instellingen", "Einstellungen"),
    NODE(TxtNodeNetwork, "Traffic Monitor", "Traffic Monitor", "Traffic Monitor", "Traffic Monitor"),
    NODE(TxtNodeNetworkAdaptor, "Adaptor", "Carte réseau", "Netwerkadapter", "Netzwerkadapter"),
    NODE(TxtNodeVisual, "Visual", "Affichage", "Weergave", "Darstellung"),
    NODE(TxtNodeVisualDUMeter, "Window", "Fenêtre", "Venster", "Fenster"),
    NODE(TxtNodeMirc, "mIRC", "mIRC", "mIRC", "mIRC"),
    NODE(TxtNodeCommandLine, "Command-Line", "Ligne de commande", "Opdrachtregel", "Befehlszeile"),
    NODE(TxtNodeTray, "Tray Icon", "Icône de notification", "Tray Icoon", "Taskleistensymbol"),
    NODE(TxtNodeMailChecker, "Mail Checker", "Vérification du courrier", "Mailcontrole", "Mailprüfung"),
    NODE(TxtNodeMailAccounts, "Accounts", "Comptes", "Mailaccounts", "Konten"),
    NODE(TxtNodeMailActions, "Actions", "Actions", "Acties", "Aktionen"),
    NODE(TxtNodeNewsTracker, "News Tracker", "Suivi des actualités", "Nieuwsticker", "Nachrichtenticker"),
    NODE(TxtNodeNewsSites, "Sites", "Sites web", "Websites", "Webseiten"),
    NODE(TxtNodeWarning, "Warning", "Avertissement", "Waarschuwing", "Warnung"),
    NODE(TxtNodePremium, "My Vondrel", "Mon Vondrel", "Mijn Vondrel", "Mein Vondrel"),
    NODE(TxtNodePremiumOptions, "Signature Bars", "Barres de signature", "Handtekeningbalken", "Signaturbalken"),
    NODE(TxtNodeDUTray, "Tray Icon", "Icône de notification", "Tray Icoon", "Taskleistensymbol"),
    NODE(TxtNodeDUColors, "Colors", "Couleurs", "Kleuren", "Farben"),
    NODE(TxtNodeDiskMonitor, "Disk Monitor", "Disk Monitor", "Disk Monitor", "Disk Monitor"),
    NODE(TxtNodeSpeedTest, "Speed Test", "Test de vitesse", "Snelheidstest", "Geschwindigkeitstest"),

    // Status texts of the fetch cycle and the provider modules.
    MAIN(TxtStatusUpdating, "Updating...", "Mise à jour...", "Bezig met vernieuwen...", "Wird aktualisiert..."),
    MAIN(TxtEnterLoginPassword, "Enter your login and password",
         "Entrez votre nom d'utilisateur et votre mot de passe", "Geef uw gebruikersnaam en wachtwoord in",
         "Geben Sie Ihren Benutzernamen und Ihr Passwort ein"),
    PROV(TxtStatusAccessingServer, "Accessing %1 server...", "Connexion à %1 en cours...", "Connectie %1 server...",
         "Verbinde mit %1 Server"),
    MAIN(TxtStatusReadingData, "Reading data...", "Lecture des données...", "Gegevens worden gelezen...",
         "Daten werden gelesen..."),
    MAIN(TxtStatusReadingLog, "Reading log...", "Lecture du journal...", "Logbestand wordt gelezen...",
         "Protokoll wird gelesen..."),
    MAIN(TxtStatusStatsUpdated, "Statistics updated", "Statistiques mises à jour", "Statistieken vernieuwd",
         "Statistiken aktualisiert"),
    MAIN(TxtStatusReadingWebspace, "Reading webspace data...", "Lecture des données webspace...",
         "Webspacegegevens worden gelezen...", "Webspace-Daten werden gelesen..."),
    MAIN(TxtStatusUpdateFailed, "Update failed", "Échec de la mise à jour", "Vernieuwen mislukt",
         "Aktualisierung fehlgeschlagen"),
    MAIN(TxtUnknownLogin, "Unknown login", "Nom d'utilisateur inconnu", "Onbekende gebruikersnaam",
         "Unbekannter Benutzername"),
    MAIN(TxtInvalidPassword, "Invalid password", "Mot de passe incorrect", "Ongeldig wachtwoord", "Ungültiges Passwort"),
    PROV(TxtServerUnreachable, "%1 server unreachable", "%1 in joignable", "%1 server niet bereikbaar",
         "%1 Server nicht erreichbar"),
    PROV(TxtSiteError, "%1 site error", "%1 erreur site", "Fout op %1 site", "%1 Seiten Fehler"),
    MAIN(TxtErrorReadingLog, "Error reading log file", "Erreur de lecture du fichier journal",
         "Fout bij het lezen van het logbestand", "Fehler beim Lesen der Protokolldatei"),
    MAIN(TxtErrorUpdatingLog, "Error updating log file", "Erreur de mise à jour du fichier journal",
         "Fout bij het bijwerken van het logbestand", "Fehler beim Aktualisieren der Protokolldatei"),
    MAIN(TxtInvalidLogin, "Invalid login or password", "Nom d'utilisateur ou mot de passe incorrect",
         "Ongeldige gebruikersnaam of wachtwoord", "Benutzername oder Passwort ungültig"),
    MAIN(TxtTryAgainLater, "Try again later", "Réessayez plus tard", "Probeer het later opnieuw",
         "Versuchen Sie es später noch einmal"),
    MAIN(TxtYes, "Yes", "Oui", "Ja", "Ja"),
    MAIN(TxtNo, "No", "Non", "Nee", "Nein"),
    MAIN(TxtCheckingForUpdate, "Checking for update...", "Recherche de mise à jour...", "Zoeken naar updates...",
         "Suche nach Updates..."),
    MAIN(TxtNewVersionAvailable,
         "A new version is available." CRLF "What would you like to do?",
         "Une Nouvelle Version est disponible." CRLF "Comment Voulez-vous continuez?",
         "Een nieuwe versie is beschikbaar." CRLF "Hoe wenst u verder te gaan?",
         "Eine neuere Version ist Verfügbar." CRLF "Was möchtest Sie nun machen ?"),
    MAIN(TxtStatusReady, "Ready", "Prêt", "Klaar", "Bereit"),

    // The update dialog.
    MAIN(TxtUpdateRestartNotice, "Vondrel will close and restart after all files have been processed.",
         "Vondrel va se fermer et redémarrer une fois tous les fichiers traités.",
         "Vondrel wordt afgesloten en opnieuw gestart zodra alle bestanden verwerkt zijn.",
         "Vondrel wird geschlossen und neu gestartet, sobald alle Dateien verarbeitet wurden."),
    MAIN(TxtUpdateGathering, "Gathering information...", "Collecte des informations...", "Informatie wordt verzameld...",
         "Informationen werden gesammelt..."),
    MAIN(TxtUpdateDownloading, "Downloading file...", "Téléchargement du fichier...", "Bestand wordt gedownload...",
         "Datei wird heruntergeladen..."),
    MAIN(TxtUpdateExecuting, "Executing file...", "Exécution du fichier...", "Bestand wordt uitgevoerd...",
         "Datei wird ausgeführt..."),
    MAIN(TxtUpdateRemoving, "Removing file...", "Suppression du fichier...", "Bestand wordt verwijderd...",
         "Datei wird entfernt..."),
    MAIN(TxtUpdateReplacing, "Updating file...", "Mise à jour du fichier...", "Bestand wordt bijgewerkt...",
         "Datei wird aktualisiert..."),
    MAIN(TxtUpdateFinishing, "Finishing...", "Finalisation...", "Bezig met afronden...", "Wird abgeschlossen..."),
    MAIN(TxtUpdateDone, "All files have been succesfully updated.", "Tous les fichiers ont été mis à jour avec succès.",
         "Alle bestanden zijn met succes bijgewerkt.", "Alle Dateien wurden erfolgreich aktualisiert."),
    MAIN(TxtUpdateOpenFile, "Open this downloaded file with its program now?",
         "Ouvrir maintenant ce fichier téléchargé avec son programme ?",
         "Dit gedownloade bestand nu openen met zijn programma?",
         "Diese heruntergeladene Datei jetzt mit ihrem Programm öffnen?"),
    MAIN(TxtUpdateFilesKept, "The downloaded files are in this folder:",
         "Les fichiers téléchargés se trouvent dans ce dossier :",
         "De gedownloade bestanden staan in deze map:",
         "Die heruntergeladenen Dateien befinden sich in diesem Ordner:"),
    MAIN(TxtErrorFileList,
         "A invalid file list was detected." CRLF
         "This means the server cannot be reached correctly." CRLF
         "Please try again later and check your security settings." CRLF
         "If the problem persists, please contact us at " VONDREL_MAKER_MAIL ".",
         "Une liste inadmissible de fichier a été détectée." CRLF
         "Ceci signifie que le serveur ne peut pas être atteint correctement." CRLF
         "Essayez svp encore plus tard et vérifiez vos arrangements de sécurité." CRLF
         "Si le problème persiste, veuillez nous contactent à " VONDREL_MAKER_MAIL ".",
         "Er is geen geldige bestandenlijst gededecteert." CRLF
         "Dit betekent dat de server niet correct bereikt kan worden." CRLF
         "Probeer later opnieuw en kijk uw beveiligings-instellingen na." CRLF
         "Als het probleem blijft aanhouden, neem dan contact met ons op via " VONDREL_MAKER_MAIL ".",
         "Eine ungültige Dateiliste wurde entdeckt. Dies bedeutet, das eine korrekte Verbindung zum Server "
         "fehlgeschlagen ist." CRLF
         "Bitte versuchen Sie es später noch einmal und überprüfen ihre Sicherheitseinstellungen." CRLF
         "Wenn das Problem weiterhin besteht, kontaktieren Sie uns bitte per Mail " VONDREL_MAKER_MAIL),
    MAIN(TxtErrorFileTransfer,
         "An error has occured in the file transfer or write." CRLF
         "This means the server cannot be reached correctly or cannot be saved to your hard disk." CRLF
         "Please try again later and check your security settings." CRLF
         "If the problem persists, please contact us at " VONDREL_MAKER_MAIL ".",
         "Une erreur s'est produite dans le transfert de fichier ou écrit." CRLF
         "Ceci signifie que le serveur ne peut pas être atteint correctement ou ne peut pas être sauvé à votre "
         "disque dur." CRLF
         "Essayez svp encore plus tard et vérifiez vos arrangements de sécurité." CRLF
         "Si le problème persiste, veuillez nous contactent à " VONDREL_MAKER_MAIL ".",
         "Er is een fout opgetreden bij het aanmaken of ontvangen van een bestand." CRLF
         "Dit betekent dat de server niet correct bereikt kan worden of dat er iets mis gaat bij het aanmaken van "
         "het bestand." CRLF
         "Probeer later opnieuw en kijk uw beveiligings-instellingen na." CRLF
         "Als het probleem blijft aanhouden, neem dan contact met ons op via " VONDREL_MAKER_MAIL ".",
         "Es ist ein Fehler beim Dateitransfer oder schreiben aufgetreten. Das bedeutet, das der Server nicht "
         "erreicht werden konnte, oder das auf ihre Festplatte nicht korrekt geschrieben werden konnte." CRLF
         "Bitte versuchen Sie es später noch einmal und überprüfen ihre Sicherheitseinstellungen." CRLF
         "Wenn das Problem weiterhin besteht, kontaktieren Sie uns bitte per Mail " VONDREL_MAKER_MAIL),
    MAIN(TxtErrorCrc,
         "A CRC Error has occured." CRLF
         "This means one of the files that was downloaded is corrupt." CRLF
         "Please try again later and check your security settings." CRLF
         "If the problem persists, please contact us at " VONDREL_MAKER_MAIL ".",
         "Une erreur de CRC s'est produite." CRLF
         "Ceci signifie qu'un des dossiers qui a été téléchargé est corrompu." CRLF
         "Essayez svp encore plus tard et vérifiez vos arrangements de sécurité." CRLF
         "Si le problème persiste, veuillez nous contactent à " VONDREL_MAKER_MAIL ".",
         "Er is een CRC Fout opgetreden." CRLF
         "Dit betekent dat een van de gedownloade bestande corrupt is." CRLF
         "Probeer later opnieuw en kijk uw beveiligings-instellingen na." CRLF
         "Als het probleem blijft aanhouden, neem dan contact met ons op via " VONDREL_MAKER_MAIL ".",
         "Ein CRC Fehler ist aufgetreten. " CRLF
         "Dies bedeutet, das eine Datei die heruntergeladen wurde korrupt ist." CRLF
         "Bitte versuchen Sie es später noch einmal und überprüfen ihre Sicherheitseinstellungen." CRLF
         "Wenn das Problem weiterhin besteht, kontaktieren Sie uns bitte per Mail " VONDREL_MAKER_MAIL),
    MAIN(TxtErrorNoData,
         "No data came from the server: the test file stopped coming before it was whole." CRLF
         "Please try again later and check your Internet connection.",
         "Aucune donnée n'est venue du serveur : le fichier de test s'est arrêté avant d'être complet." CRLF
         "Veuillez réessayer plus tard et vérifier votre connexion Internet.",
         "Er kwamen geen gegevens van de server: het testbestand stopte voor het volledig was." CRLF
         "Probeer later opnieuw en controleer uw internetverbinding.",
         "Vom Server kamen keine Daten: die Testdatei brach ab, bevor sie vollständig war." CRLF
         "Bitte versuchen Sie es später noch einmal und überprüfen Sie Ihre Internetverbindung."),

    // Schedule count-down.
    MAIN(TxtNoUpdateScheduled, "No update scheduled", "Aucune mise à jour prévue", "Geen vernieuwing gepland",
         "Keine Aktualisierung geplant"),
    MAIN(TxtNextUpdateIn, "Next update in ", "Prochaine mise à jour dans ", "Volgende vernieuwing over ",
         "Nächste Aktualisierung in "),
    MAIN(TxtMinutesSuffix, " minutes", " minutes", " minuten", " Minuten"),

    // Usage labels, summary, tooltip and log grid.
    MAIN(TxtTotal, "Total", "Total", "Totaal", "Gesamt"),
    MAIN(TxtUpstream, "Upstream", "Flux montant", "Upstream", "Upstream"),
    MAIN(TxtPack, "Pack", "Formule", "Pakket", "Paket"),
    MAIN(TxtNetworkTotal, "Network Total", "Total réseau", "Netwerktotaal", "Netzwerk gesamt"),
    MAIN(TxtDownstream, "Downstream", "Flux descendant", "Downstream", "Downstream"),
    MAIN(TxtUsed, "Used", "Utilisé", "Gebruikt", "Verbraucht"),
    MAIN(TxtLeft, "Left", "Restant", "Resterend", "Verbleibend"),
    MAIN(TxtSmallbandUntil, "You are on smallband until at least ", "Votre débit est réduit au moins jusqu'au ",
         "U zit op smalband tot minstens ", "Ihre Verbindung ist gedrosselt bis mindestens "),
    MAIN(TxtYouHave, "You have ", "Vous avez ", "U heeft ", "Sie haben "),
    MAIN(TxtUnusedVolumePacks, " unused Volume Packs", " packs de volume inutilisés", " ongebruikte volumepakketten",
         " ungenutzte Volumenpakete"),
    MAIN(TxtStatisticsUpTo, " Statistics up to ", " Statistiques jusqu'au ", " Statistieken tot ", " Statistiken bis "),
    MAIN(TxtFromInfix, " From ", " sur ", " van ", " von "),
    MAIN(TxtDownstreamScale, "Downstream Scale", "Échelle de réception", "Downstreamschaal", "Downstream-Skala"),
    MAIN(TxtScale, "Scale", "Échelle", "Schaal", "Skala"),
    MAIN(TxtDotNetRequired, "The Microsoft .NET Framework 2.0 is required for this feature.",
         "Le Microsoft .NET Framework 2.0 est requis pour cette fonction.",
         "Voor deze functie is het Microsoft .NET Framework 2.0 vereist.",
         "Für diese Funktion wird das Microsoft .NET Framework 2.0 benötigt."),
    MAIN(TxtHideLogs, "Hide Logs", "Masquer Log", "Verberg Logs", "Verstecke Logs"),
    MAIN(TxtShowLogs, "Show Logs", "Afficher Log", "Toon Logs", "Zeige Logs"),
    MAIN(TxtReleaseIp, "Release IP", "Libérer IP", "IP vrijgeven", "IP freigeben"),
    MAIN(TxtRenewIp, "Renew IP", "Renouveler IP", "IP vernieuwen", "IP erneuern"),
    MAIN(TxtAdapterDisconnect, "Disconnect", "Déconnecter", "Verbreken", "Trennen"),
    MAIN(TxtColDate, "Date", "Date", "Datum", "Datum"),
    MAIN(TxtColTotal, "Total", "Total", "Totaal", "Gesamt"),
    MAIN(TxtColUpstream, "Upstream", "Flux montant", "Upstream", "Upstream"),
    MAIN(TxtColDateTime, "Date / Time", "Date / Heure", "Datum / Tijd", "Datum / Zeit"),
    MAIN(TxtColDuration, "Duration", "Durée", "Duur", "Dauer"),
    MAIN(TxtUpload, "Upload", "Envoi", "Upload", "Upload"),
    MAIN(TxtDownload, "Download", "Téléchargement", "Download", "Download"),
    MAIN(TxtPeriod, "Period", "Période", "Periode", "Zeitraum"),
    MAIN(TxtColMonth, "Month", "Mois", "Maand", "Monat"),
    MAIN(TxtColFrom, "From", "Du", "Van", "Von"),
    MAIN(TxtColTo, "To", "Au", "Tot", "Bis"),
    MAIN(TxtPrice, "Price", "Prix", "Prijs", "Preis"),
    MAIN(TxtDays, "days", "jours", "dagen", "Tage"),

    // Provider links (menu item captions).
    MAIN(TxtLinkHomePage, "Home Page", "Page d'accueil", "Startpagina", "Startseite"),
    MAIN(TxtLinkTelenetPortal, "Telenet Portal", "Portail Telenet", "Telenet Portaal", "Telenet-Portal"),
    MAIN(TxtLinkTelenetGames, "Telenet Games", "Telenet Games", "Telenet Games", "Telenet Games"),
    MAIN(TxtLinkMyTelenet, "My Telenet", "Mon Telenet", "Mijn Telenet", "Mein Telenet"),
    MAIN(TxtLinkTelemeter, "Telemeter", "Telemeter", "Telemeter", "Telemeter"),
    MAIN(TxtLinkNetworkStatus, "Network Status", "État du réseau", "Netwerkstatus", "Netzwerkstatus"),
    MAIN(TxtLinkWebmail, "Webmail", "Messagerie web", "Webmail", "Webmail"),
    MAIN(TxtLinkMySubscription, "My Subscription", "Mon abonnement", "Mijn abonnement", "Mein Abonnement"),
    MAIN(TxtLinkHelpCenter, "Info && Help Center", "Centre d'info && d'aide", "Info && Helpcentrum",
         "Info- && Hilfecenter"),
    MAIN(TxtLinkScarletHelpdesk, "Helpdesk", "Service d'assistance", "Klantendienst", "Kundendienst"),
    MAIN(TxtLinkMyScarlet, "My Scarlet", "Mon Scarlet", "Mijn Scarlet", "Mein Scarlet"),
    MAIN(TxtLinkUserbase, "Userbase", "Base d'utilisateurs", "Gebruikersbasis", "Benutzerbasis"),
    MAIN(TxtLinkPandoraUserBase, "Pandora User Base", "Base d'utilisateurs Pandora", "Pandora Gebruikersbasis",
         "Pandora Benutzerbasis"),
    MAIN(TxtLinkHelpdesk, "Helpdesk", "Service d'assistance", "Klantendienst", "Kundendienst"),
    MAIN(TxtLinkServiceCentre, "Service Centre", "Centre de service", "Servicecentrum", "Servicecenter"),
    MAIN(TxtLinkPip, "PIP", "PIP", "PIP", "PIP"),

    // Mail accounts and the mail checker.
    MAIN(TxtEnterMailAccountName, "Enter a name for this e-mail account.", "Entrez un nom pour ce compte e-mail.",
         "Geef een naam in voor deze e-mailaccount.", "Geben Sie einen Namen für dieses E-Mail-Konto ein."),
    MAIN(TxtEnterMailServer, "Enter a mail server.", "Entrez un serveur de messagerie.", "Geef een mailserver in.",
         "Geben Sie einen Mailserver ein."),
    MAIN(TxtEnterPort, "Enter a port number.", "Entrez un numéro de port.", "Geef een poortnummer in.",
         "Geben Sie eine Portnummer ein."),
    MAIN(TxtEnterLogin, "Enter a login.", "Entrez un nom d'utilisateur.", "Geef een gebruikersnaam in.",
         "Geben Sie einen Benutzernamen ein."),
    MAIN(TxtEnterPassword, "Enter a password.", "Entrez un mot de passe.", "Geef een wachtwoord in.",
         "Geben Sie ein Passwort ein."),
    MAIN(TxtMyAccount, "My Account", "Mon compte", "Mijn account", "Mein Konto"),
    MAIN(TxtEnterValidEmail, "Enter a valid email address.", "Entrez une adresse e-mail valide.",
         "Geef een geldig e-mailadres in.", "Geben Sie eine gültige E-Mail-Adresse ein."),
    MAIN(TxtMailYouHave, "you have ", "vous avez ", "u heeft ", "Sie haben "),
    MAIN(TxtMailNewFrom, " new mail from ", " nouveau message de ", " nieuwe mail van ", " neue Mail von "),
    MAIN(TxtMailNewMails, " new mails", " nouveaux messages", " nieuwe mails", " neue Mails"),
    MAIN(TxtMailNo, "no", "aucun", "geen", "keine"),
    MAIN(TxtMailConnecting, "Connecting to mail server...", "Connexion au serveur de messagerie...",
         "Verbinden met mailserver...", "Verbindung zum Mailserver wird hergestellt..."),
    MAIN(TxtMailUnableToConnect, "Unable to connect (Invalid server / port?)",
         "Connexion impossible (serveur / port incorrect?)", "Kan geen verbinding maken (ongeldige server / poort?)",
         "Verbindung nicht möglich (ungültiger Server / Port?)"),
    MAIN(TxtMailInvalidLogin, "Invalid login", "Nom d'utilisateur incorrect", "Ongeldige gebruikersnaam",
         "Ungültiger Benutzername"),
    MAIN(TxtMailInvalidPassword, "Invalid password", "Mot de passe incorrect", "Ongeldig wachtwoord",
         "Ungültiges Passwort"),
    MAIN(TxtMailTimeout, "Timeout (Invalid login / password?)",
         "Délai dépassé (nom d'utilisateur / mot de passe incorrect?)",
         "Time-out (ongeldige gebruikersnaam / wachtwoord?)",
         "Zeitüberschreitung (ungültiger Benutzername / Passwort?)"),
    MAIN(TxtUnknownError, "Unknown error", "Erreur inconnue", "Onbekende fout", "Unbekannter Fehler"),
    MAIN(TxtMailConnectionOk, "Connection Succesfull", "Connexion réussie", "Verbinding geslaagd",
         "Verbindung erfolgreich"),

    // The usage-warning mail.
    MAIN(TxtWarnMailSubject, " Warning", " Avertissement", " Waarschuwing", " Warnung"),
    MAIN(TxtWarnMailDear, "Dear,", "Bonjour,", "Beste,", "Hallo,"),
    MAIN(TxtWarnMailReason, "You are receiving this mail because the account ",
         "Vous recevez ce message parce que le compte ", "U ontvangt deze mail omdat de account ",
         "Sie erhalten diese Mail, weil das Konto "),
    MAIN(TxtWarnMailAccount, "account ", "compte ", "gebruikersaccount ", "Konto "),
    MAIN(TxtWarnMailExceeds, " exceeds the following limits which you have set:",
         " dépasse les limites suivantes que vous avez définies:",
         " de volgende limieten overschrijdt die u heeft ingesteld:",
         " die folgenden von Ihnen festgelegten Grenzwerte überschreitet:"),
    MAIN(TxtWarnMailYouSet, " which you have set.", " que vous avez définie.", " die u heeft ingesteld.",
         " die Sie festgelegt haben."),
    MAIN(TxtWarnMailSummary, "A brief summary of your account:", "Un bref résumé de votre compte:",
         "Een kort overzicht van uw account:", "Eine kurze Übersicht Ihres Kontos:"),
    MAIN(TxtWarnMailRegards, "Kind regards,", "Cordialement,", "Met vriendelijke groeten,", "Mit freundlichen Grüßen,"),
    MAIN(TxtWarnMailGeneratedBy, "Generated by ", "Généré par ", "Gegenereerd door ", "Erstellt von "),
    MAIN(TxtWarnMailDownloadAt, " - download at " VONDREL_MAKER_SITE, " - téléchargement à " VONDREL_MAKER_SITE,
         " - download op " VONDREL_MAKER_SITE, " - download von " VONDREL_MAKER_SITE),
    MAIN(TxtWarnMailIsMoreThan, " is more then ", " est supérieur à ", " is meer dan ", " ist mehr als "),
    MAIN(TxtWarnMailLimitOf, "limit of ", "limite de ", "limiet van ", "Grenzwert von "),
    MAIN(TxtWarnMailLimits, "limits", "limites", "limieten", "Grenzwerte"),
    MAIN(TxtNewsSiteUnavailable, "News site unavailable", "Site d'actualités indisponible",
         "Nieuwssite niet beschikbaar", "Nachrichtenseite nicht erreichbar"),
    MAIN(TxtBlank, "", "", "", ""),

    // The speed test.
    MAIN(TxtSpeedPressTest, "Press Test to begin", "Appuyez sur Test pour commencer", "Druk op Test om te beginnen",
         "Drücken Sie auf Test, um zu beginnen"),
    MAIN(TxtSpeedGathering, "Gathering information...", "Collecte des informations...", "Informatie wordt verzameld...",
         "Informationen werden gesammelt..."),
    MAIN(TxtSpeedEstimating, "Estimating your speed...", "Estimation de votre vitesse...",
         "Uw snelheid wordt geschat...", "Ihre Geschwindigkeit wird geschätzt..."),
    MAIN(TxtSpeedTestingDown, "Testing downstream...", "Test du flux descendant...", "Downstream wordt getest...",
         "Downstream wird getestet..."),
    MAIN(TxtSpeedTestingUp, "Testing upstream...", "Test du flux montant...", "Upstream wordt getest...",
         "Upstream wird getestet..."),
    MAIN(TxtSpeedFile, "file", "fichier", "bestand", "Datei"),
    MAIN(TxtSpeedDone, "All tests run succesfully", "Tous les tests ont réussi", "Alle tests zijn geslaagd",
         "Alle Tests erfolgreich abgeschlossen"),
    MAIN(TxtSpeedError, "Error during testing. Please try again later...",
         "Erreur pendant le test. Veuillez réessayer plus tard...",
         "Fout tijdens het testen. Probeer het later opnieuw...",
         "Fehler während des Tests. Bitte versuchen Sie es später noch einmal..."),
    MAIN(TxtSpeedPinging, "Pinging ", "Ping vers ", "Pingen naar ", "Ping an "),
    MAIN(TxtSubscriptionOther, "Other", "Autre", "Andere", "Anders"),
    MAIN(TxtGatheringSubscriptions, "Gathering subscription list...", "Récupération de la liste des abonnements...",
         "Abonnementenlijst wordt opgehaald...", "Vertragsliste wird abgerufen..."),
    MAIN(TxtSubscriptionListError, "Error while gathering subscription list",
         "Erreur lors de la récupération de la liste des abonnements",
         "Fout bij het ophalen van de abonnementenlijst", "Fehler beim Abrufen der Vertragsliste"),

    // The disconnect count-down.
    MAIN(TxtDisconnectTitle, "Disconnect...", "Déconnexion...", "Verbinding verbreken...", "Trennen..."),
    MAIN(TxtDisconnectQuestion,
         "Vondrel will disconnect your connection." CRLF "Do you wish to continue?",
         "Vondrel débranchera votre raccordement. " CRLF "souhaitez-vous continuer?",
         "Vondrel zal uw verbinding verbreken." CRLF "Wilt u verdergaan?",
         "Vondrel wird ihre Verbindung Trennen." CRLF "Möchten Sie dies ?"),
    MAIN(TxtDisconnectCountdown, "Disconnect ", "Déconnexion ", "Verbreken ", "Trennen "),
    MAIN(TxtDisconnectCancel, "Cancel", "Annuler", "Annuleren", "Abbrechen"),
    MAIN(TxtDisconnectFailed, "The connection could not be cut.", "La connexion n'a pas pu être coupée.",
         "De verbinding kon niet verbroken worden.", "Die Verbindung konnte nicht getrennt werden."),
    MAIN(TxtDisconnectUnreachable, "NetworkManager cannot be reached on the system bus.",
         "NetworkManager est injoignable sur le bus système.", "NetworkManager is niet bereikbaar op de systeembus.",
         "NetworkManager ist auf dem Systembus nicht erreichbar."),
    MAIN(TxtDisconnectNoDevice, "NetworkManager knows no device for the network adapter ",
         "NetworkManager ne connaît aucun périphérique pour la carte réseau ",
         "NetworkManager kent geen apparaat voor de netwerkadapter ",
         "NetworkManager kennt kein Gerät für den Netzwerkadapter "),
    MAIN(TxtDisconnectNoConnection, "NetworkManager has no active connection.",
         "NetworkManager n'a aucune connexion active.", "NetworkManager heeft geen actieve verbinding.",
         "NetworkManager hat keine aktive Verbindung."),
    MAIN(TxtDisconnectRefused, "NetworkManager refused to cut the connection.",
         "NetworkManager a refusé de couper la connexion.", "NetworkManager weigerde de verbinding te verbreken.",
         "NetworkManager hat das Trennen der Verbindung abgelehnt."),

    // The disk monitor.
    MAIN(TxtDiskVolume, "Volume", "Volume", "Volume", "Laufwerk"),
    MAIN(TxtDiskFree, "Free", "Libre", "Vrij", "Frei"),
    MAIN(TxtDiskTotal, "Total", "Total", "Totaal", "Gesamt"),
    MAIN(TxtDiskUsed, "Used", "Utilisé", "Gebruikt", "Belegt"),
    MAIN(TxtDiskReadWrite, "R/W", "L/E", "L/S", "L/S"),
    MAIN(TxtDiskMbPerSec, "MB/s", "Mo/s", "MB/s", "MB/s"),
    MAIN(TxtAllDrives, "All Drives", "Tous les lecteurs", "Alle schijven", "Alle Laufwerke"),

    // The news-feed editor.
    MAIN(TxtEnterFeedName, "Enter a name for this newsfeed.", "Entrez un nom pour ce fil d'actualités.",
         "Geef een naam in voor deze nieuwsfeed.", "Geben Sie einen Namen für diesen Newsfeed ein."),
    MAIN(TxtEnterFeedLink, "Enter a link to the RSS page.", "Entrez un lien vers la page RSS.",
         "Geef een link naar de RSS-pagina in.", "Geben Sie einen Link zur RSS-Seite ein."),
    MAIN(TxtEnterFeedStartTag, "Enter a start tag.", "Entrez une balise de début.", "Geef een starttag in.",
         "Geben Sie ein Start-Tag ein."),
    MAIN(TxtEnterFeedTitleTags, "Enter the title tags.", "Entrez les balises du titre.", "Geef de titeltags in.",
         "Geben Sie die Titel-Tags ein."),
    MAIN(TxtEnterFeedLinkTags, "Enter the link tags.", "Entrez les balises du lien.", "Geef de linktags in.",
         "Geben Sie die Link-Tags ein."),
    MAIN(TxtMyNewsfeed, "My Newsfeed.", "Mon fil d'actualités.", "Mijn nieuwsfeed.", "Mein Newsfeed."),
    MAIN(TxtNoTrafficService, "The traffic service pellor-trafficd could not be started: no speeds are shown.",
         "Service pellor-trafficd non démarré : aucune vitesse affichée.",
         "Dienst pellor-trafficd niet gestart: geen snelheden getoond.",
         "Dienst pellor-trafficd nicht gestartet: keine Geschwindigkeiten."),
    MAIN(TxtStoreReadOnly, "Settings are read-only: changes will not be kept.",
         "Paramètres en lecture seule : les modifications ne seront pas conservées.",
         "Instellingen zijn alleen-lezen: wijzigingen worden niet bewaard.",
         "Einstellungen sind schreibgeschützt: Änderungen werden nicht gespeichert."),
    MAIN(TxtEveryAdapter, "All adapters", "Toutes les cartes réseau", "Alle netwerkadapters", "Alle Netzwerkadapter"),
    MAIN(TxtNoBrowserFound, "No web browser was found to open the link.",
         "Aucun navigateur web trouvé pour ouvrir le lien.", "Geen webbrowser gevonden om de link te openen.",
         "Kein Webbrowser gefunden, um den Link zu öffnen."),
    MAIN(TxtAccountTextTooLong, "The login and the password may hold at most 256 characters each.",
         "Le nom d'utilisateur et le mot de passe ne peuvent dépasser 256 caractères chacun.",
         "De gebruikersnaam en het wachtwoord mogen elk hoogstens 256 tekens bevatten.",
         "Benutzername und Passwort dürfen jeweils höchstens 256 Zeichen lang sein."),
    MAIN(TxtFolderLinkRefused, "A folder link that others could change is not followed, nothing is written there: ",
         "Lien de dossier modifiable par d'autres non suivi, rien n'y est écrit : ",
         "Maplink die anderen kunnen wijzigen niet gevolgd, er wordt niets geschreven: ",
         "Ordnerlink, den andere ändern können, nicht gefolgt, dort wird nichts geschrieben: "),
});

#undef NODE
#undef MAIN
#undef PROV
#undef CRLF

// The shared text variables, and the program's own texts added on Linux
// (TxtNoTrafficService, TxtStoreReadOnly, TxtUpdateOpenFile, TxtUpdateFilesKept, TxtEveryAdapter,
// TxtNoBrowserFound, TxtAccountTextTooLong, TxtFolderLinkRefused, the five TxtDisconnectFailed ...
// TxtDisconnectRefused, and TxtErrorNoData).
static_assert(kVariableSource.size() == 182, "one row per shared text variable");

// The variables built: their texts in one block, the rows holding offsets
// (marked as the variables' block's).
constexpr auto kVariableConvert = [](const VarSource &row, auto put) {
    // Initializers in braces are evaluated from left to right, so put gets the name first and
    // then, through PutTexts, the texts of index 0 to 3: five texts a row, 910 for the 182 rows.
    // The type of put is left open, so the lambda relies on no more than that it takes a literal
    // and returns what a Text can be made from. A string added to VarSource needs its own put here
    // to reach the block, while values without text, such as section and kind, are simply copied.
    return VarRow{put(row.name), row.field, row.section, row.kind, PutTexts(row.texts, put)};
};
// The size must be a constant before the block can exist, because BuildTextTable takes it as a
// template argument; hence one run over the rows here and another below. Both get the same source
// and the same converter, which keeps the size in step with the contents, so change them together.
// The unit is the char and not the letter: in UTF-8 "Für" takes 4 and "For" takes 3. The value
// follows each edit of a text by itself, with no number to adjust by hand.
constexpr std::size_t kVariableChars = base::TextTableChars<TextBlocks>(kVariableSource, kVariableConvert);
// kVariableMark is 0x80000000, or 2147483648. With fewer characters than that, the highest offset
// is at most 2147483646, which leaves the top bit clear for the mark. Offset 5 can then be written
// as 0x80000005 and turned back into 5 by clearing that bit, while a plain 5 belongs to the
// captions' block. An offset that had the top bit of its own could not be told from a marked one.
// The test runs when the program is built and costs nothing later.
static_assert(kVariableChars < kVariableMark, "the mark stays out of the offsets");
// Being constexpr at namespace scope, this is a constant with static storage that is complete
// before the constructor of any global object runs, so code that early finds the rows filled. Its
// two parts belong together: the rows hold only offsets, which mean nothing without this block.
// TextBlocks has to be the type that Text is made with, and the mark has to be the variables' one,
// since an offset without it would count as one of the captions' block.
constexpr auto kVariablesBuilt =
    base::BuildTextTable<TextBlocks, kVariableChars, kVariableMark>(kVariableSource, kVariableConvert);

} // namespace

// kVariablesBuilt is local to this source file, so this function is the way in for code elsewhere
// that turns an offset into characters. The pointer is the start of the whole block and not of one
// wanted text, and the mark must be taken off an offset before it is added: 0x80000005 stands for
// VariableChars() + 5. The block is constant and lasts as long as the program, so a caller neither
// frees it nor writes to it.
const char *VariableChars() { return kVariablesBuilt.block.chars; }

// The span is a pointer and a length over the static table: nothing is copied, and it stays valid
// until the program ends. The rows of both sections are mixed in it and their texts are raw, with
// "%1" and the maker's marks still inside, so a reader has to look at section and kind itself. A
// Text in a row is an offset, so read a name through c_str() and a language's text through
// texts.get().
std::span<const VarRow> VariableRows() { return kVariablesBuilt.rows; }

// Finds the member's row and makes a new QString from the UTF-8 text of the chosen language. It
// reads no core::LangTexts object, so the result does not depend on which language is applied, if
// any. For &core::LangTexts::TxtYes, Language::DE leads to text[3], "Ja", and Language::FR to
// text[1], "Oui". The language becomes an array index without a check, so it must be one of the
// four enumerators. Marks come back as written: TxtErrorCrc still contains "%MAKERMAIL%", which
// the caller has to replace before showing it.
QString VariableText(QString core::LangTexts::*field, Language language) {
    // A plain walk from the first row, at most 182 comparisons, with no separate index to keep in
    // step with the table. The search goes by member because texts are not unique: TxtTotal and
    // TxtColTotal both read "Total" in English, yet their pointers differ and each finds its own
    // row. The first match ends the walk, so the order of the rows would matter only for a member
    // that had two.
    for (const VarRow &row : kVariablesBuilt.rows)
        if (row.field == field)
            return row.texts.get(language);
    // Reached when no row carries the member, for instance a QString added to core::LangTexts
    // without a row in the table, or a null member pointer, which the row macros cannot produce.
    // The caller gets a null QString and no other sign, so a forgotten row shows up as missing
    // text and not as an error.
    return QString();
}

} // namespace lang
