// Loopback sites of the providers whose usage is fetched per month, written
// from what their modules send and read: each checks the account, sets its
// session cookie on sign-on and wants it back on every later page.
#pragma once

#include "support/httpserver.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUuid>
#include <array>

namespace providertest {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

// A page padded past the request step's 100-character floor.
inline QByteArray monthSitePage(const QByteArray &body) {
    return "<html><head><title>Klantenservice</title></head><body>\n" + body + "\n<!-- " + QByteArray(120, '-') +
           " -->\n</body></html>";
}

// Logins and passwords that must reach a site intact: markup and quote
// characters, accents and blanks, the form's own separators and field
// names, ":" and "@".
inline QList<std::array<QString, 2>> oddAccounts() {
    return {
        {"a<b&c", "p\"q'r"},
        {QString::fromUtf8("jos\u00e9 x"), QString::fromUtf8("\u00e9t\u00e9 100% =&#")},
        {"x&password=y&f_pass=y&Pas=y&login_pass=y", "a:b@c+d/e?"},
    };
}

// A site that takes the request and never answers.
inline HttpResponse silence() {
    HttpResponse r;
    r.mode = HttpResponse::Mode::NeverAnswer;
    return r;
}

inline QByteArray newSessionId() { return QUuid::createUuid().toByteArray(QUuid::Id128); }

// The Cistron user centre: sign-on and the DSL traffic table ("|" cells, one
// row a line) of the month asked in "maand".
struct CistronSite {
    CistronSite() {
        server.route("GET", "/usercentral.cgi", [this](const HttpRequest &r) {
            const QMap<QString, QString> q = r.queryItems();
            if (q.value("action") == "login") {
                if (q.value("verify") != "1" || q.value("login") != login || q.value("password") != password)
                    return HttpResponse::text(monthSitePage("<p>Gebruikersnaam of WACHTWOORD FOUT.</p>"));
                return HttpResponse::text(monthSitePage("<p>Welkom in de usercentral</p>"))
                    .withHeader("Set-Cookie", "uc_session=" + session + "; path=/");
            }
            if (q.value("action") == "dsltraf" && r.header("Cookie").contains("uc_session=" + session))
                return HttpResponse::text(trafficPage);
            return HttpResponse::text(monthSitePage("<p>Log eerst in.</p>"));
        });
    }

    static QByteArray table(const QByteArray &rows) {
        return "<html><head><title>DSL verkeer</title></head><body>\n<pre>\n"
               "| Datum | Upload (GB) | Download (GB) | Totaal (GB)\n" +
               rows + "</pre>\n</body></html>\n";
    }
    // Two day rows (one with a tab and "&nbsp;" around its date), a row of
    // cells that are no numbers, a row of four cells, and the total row.
    static QByteArray defaultTable() {
        return table("| 12-05-2005 | 0.1 | 0.5 | 0.6\n"
                     "|\t13-05-2005&nbsp; | 1.4 | 7.9 | 9.4\n"
                     "| 14-05-2005 | abc |  | 0.25\n"
                     "| 15-05-2005 | 1 | 2\n"
                     "| <b>Total</b> | 1.5 | 8.4 | 10\n");
    }

    HttpServer server;
    QString login, password;
    QByteArray session = newSessionId();
    QByteArray trafficPage = defaultTable();
};

// The Solcon (or Filternet) customer site: the sign-on naming the account's
// connections, the choice of one, and the traffic table of the month asked
// in "jaar" and "maand_".
struct SolconSite {
    SolconSite() {
        server.route("POST", "/index.php", [this](const HttpRequest &r) {
            const QMap<QString, QString> f = r.form();
            if (f.contains("f_user")) {
                if (f.value("f_user") != login || f.value("f_pass") != password || f.value("submit") != "Log In")
                    return HttpResponse::text(monthSitePage("<p>Uw gebruikersnaam en/of wachtwoord is onjuist.</p>"));
                return HttpResponse::text(loginPage).withHeader("Set-Cookie", "PHPSESSID=" + session + "; path=/");
            }
            if (!r.header("Cookie").contains("PHPSESSID=" + session))
                return HttpResponse::text(monthSitePage("<p>Sessie verlopen</p>"));
            chosen = f.value("gebruikersnaam_sid");
            return HttpResponse::text(monthSitePage("<p>Verbinding gekozen</p>"));
        });
        server.route("GET", "/", [this](const HttpRequest &r) {
            if (!r.header("Cookie").contains("PHPSESSID=" + session) || chosen != expectedChoice)
                return HttpResponse::text(monthSitePage("<p>Kies eerst een verbinding</p>"));
            return HttpResponse::text(trafficPage);
        });
    }

    static QByteArray loginPageNaming(const QByteArray &options) {
        return monthSitePage("<form method=\"post\" action=\"index.php\">Kies uw gebruikersnaam:\n"
                        "<select name=\"gebruikersnaam_sid\">\n" +
                        options + "</select>\n<input type=\"submit\" value=\"Kies\"></form>");
    }
    static QByteArray row(const QList<QByteArray> &cells) {
        return "<tr>\n\t<td>" + cells.join("</td>\n\t<td>") + "</td>\n</tr>\n";
    }
    // The connection row (limit 30720 MB), the fair-use row (20 GB), the
    // heading, day rows (one padded, one not), rows that are no day rows,
    // and the total row.
    static QByteArray defaultTable() {
        return monthSitePage("<table>\n" + row({"Gebruikersnaam", "Pakket", "Snelheid", "Status", "Limiet (MB)"}) +
                        row({"jan", "ADSL Connect", "8 Mb", "actief", "30720"}) +
                        row({"Fair use limiet", "20 GB"}) + row({"Datum", "Upload", "Download", "Totaal"}) +
                        row({" 1 ", "15", "2", "17"}) + row({" 12 ", "1.5", "abc", "1.5"}) +
                        row({"7", "15", "2", "17"}) + row({"&nbsp;", "1", "1", "2"}) +
                        row({"32", "1", "1", "2"}) + row({"", "1", "1", "2"}) + row({"3", "1", "1"}) +
                        row({"Totaal", "31.5", "4", "2048"}) + "</table>");
    }

    HttpServer server;
    QString login, password;
    QString chosen, expectedChoice = "1002";
    QByteArray session = newSessionId();
    QByteArray loginPage = loginPageNaming("<option value='1001'>ADSL Lite (jan)</option>\n"
                                           "<option value='1002'>ADSL Connect (jan)</option>\n");
    QByteArray trafficPage = defaultTable();
};

// The Speedlinq statistics service: every page behind HTTP Basic
// authorization (401 "Authorization Required" otherwise); the list page names
// the account's statistics, the traffic table gives the days of the month
// starting at the Unix seconds of "day".
struct SpeedlinqSite {
    SpeedlinqSite() {
        server.route("GET", "/list.cgi", [this](const HttpRequest &r) {
            if (!authorized(r))
                return refused();
            return HttpResponse::text(listPage);
        });
        server.route("GET", "/cgi-bin/anystat/traffic", [this](const HttpRequest &r) {
            if (!authorized(r))
                return refused();
            const QMap<QString, QString> q = r.queryItems();
            if (q.value("id") != identifier || q.value("range") != "month" || q.value("group") != "mday")
                return HttpResponse::text(monthSitePage("<p>Onbekende statistiek</p>"));
            return HttpResponse::text(trafficPage);
        });
    }

    bool authorized(const HttpRequest &r) const {
        return r.header("Authorization") == "Basic " + (login + ":" + password).toUtf8().toBase64();
    }
    static HttpResponse refused() {
        HttpResponse r = HttpResponse::text(monthSitePage("<title>401 Authorization Required</title>"
                                                     "<h1>Authorization Required</h1>"));
        r.status = 401;
        r.reason = "Authorization Required";
        return r;
    }
    static QByteArray row(const QList<QByteArray> &cells) {
        return "<tr>\n\t<td>" + cells.join("</td>\t<td>") + "</td>\n</tr>\n";
    }
    // Day rows (one padded, one with a cell that is no number), a heading
    // word where a day belongs, a row of another shape and the "&nbsp;" total
    // row.
    static QByteArray defaultTable() {
        return monthSitePage("<table>\n<tr><th>Dag</th><th>Download (MB)</th><th>Upload (MB)</th></tr>\n" +
                        row({"1", "120", "30"}) + row({"Datum", "1", "1"}) + row({" 5 ", "1.5", "abc"}) +
                        row({"6", "1", "1", "1"}) + row({"&nbsp;", "1500", "200"}) + "</table>");
    }

    HttpServer server;
    QString login, password;
    QString identifier = "4711";
    QByteArray listPage = monthSitePage("<ul><li><a href=\"/cgi-bin/anystat/index?id=4711\">jan</a></li></ul>");
    QByteArray trafficPage = defaultTable();
};

// The Zeelandnet secure customer site (HTTPS): the sign-on, the usage
// overview of the current month (page=202) or of "periode" month-year
// (show=1) with its limit, total, period and a link per day, and the page of
// each day (show=5) with its byte rows.
struct ZeelandnetSite {
    ZeelandnetSite() : server(true) {
        server.route("POST", "/login/index.php", [this](const HttpRequest &r) {
            const QMap<QString, QString> f = r.form();
            if (f.value("login_name") != login || f.value("login_pass") != password ||
                f.value("login_type") != "abonnee" || f.value("action") != "login")
                return HttpResponse::text(monthSitePage("<p>Onjuiste gebruikersnaam of wachtwoord.</p>"));
            return HttpResponse::text(monthSitePage("<p>U bent ingelogd als klant.</p>"))
                .withHeader("Set-Cookie", "zn_session=" + session + "; path=/; Secure");
        });
        server.route("GET", "/pip/index.php", [this](const HttpRequest &r) {
            if (!r.header("Cookie").contains("zn_session=" + session))
                return HttpResponse::text(monthSitePage("<p>Log eerst in</p>"));
            const QMap<QString, QString> q = r.queryItems();
            if (q.value("page") != "202")
                return HttpResponse::text(monthSitePage("<p>Onbekende pagina</p>"));
            if (q.value("show") == "5")
                return HttpResponse::text(dayPage(q.value("dag").toInt(), q.value("mnd"), q.value("jr")));
            if (q.value("show") == "1")
                return HttpResponse::text(overview(q.value("periode")));
            return HttpResponse::text(overview(currentPeriod));
        });
    }

    // An overview: the limit, one link per day of days, the total and the
    // period; periode is "m-yyyy".
    QByteArray overview(const QString &periode) const {
        const QByteArray m = periode.section('-', 0, 0).toLatin1();
        const QByteArray y = periode.section('-', 1, 1).toLatin1();
        QByteArray links;
        for (int day = 1; day <= days; ++day)
            links += "<tr>\n\t<td><a href=\"?page=202&show=5&dag=" + QByteArray::number(day) + "&mnd=" + m +
                     "&jr=" + y + "\">" + QByteArray::number(day) + "</a></td>\n\t<td align=\"center\">" +
                     QByteArray::number(day * 10) + " MB</td>\n</tr>\n";
        return monthSitePage("<h2>Verbruik</h2>\n<p>" + limitLine + "</p>\n<table>\n<tr><td>Dag</td><td>Verbruik</td></tr>\n" +
                        links + totalRow + "</table>\n<p>" + periodLabel + " &nbsp;(" + period + ")</p>");
    }

    QByteArray dayPage(int day, const QString &m, const QString &y) const {
        const QByteArray cells = dayCells.value(day, "<td>0</td><td>0 kB</td>|<td>0</td><td>0 kB</td>");
        // Without a "|", the page has no sent row.
        const QList<QByteArray> rows = cells.split('|');
        const QByteArray sentRow =
            rows.size() < 2 ? QByteArray() : "</tr>\n<tr><td>Bytes verstuurd</td>" + rows.value(1);
        return monthSitePage("<table>\n<tr><td>Bytes ontvangen</td>" + rows.value(0) + sentRow +
                        "</tr>\n</table>\n<a href=\"?page=202&show=5&dag=" + QByteArray::number(day) + "&mnd=" +
                        m.toLatin1() + "&jr=" + y.toLatin1() + "\">Ververs</a>");
    }

    HttpServer server;
    QString login, password;
    QByteArray session = newSessionId();
    QString currentPeriod = "5-2007";
    int days = 3;
    QByteArray limitLine = "Uw data-limiet: 10240 MB per maand";
    QByteArray totalRow = "<tr><td>Totaal</td><td align=\"center\">3072 MB</td></tr>\n";
    QByteArray periodLabel = "<b>Periode</b>";
    QByteArray period = "1 mei 2007 t/m 31 mei 2007";
    // Per day: the received row's cells, "|", the sent row's cells.
    QMap<int, QByteArray> dayCells = {
        {1, "<td>3145728</td><td>3072 kB</td>|<td>1048576</td><td>1024 kB</td>"},
        {2, "<td>1572864</td><td>1.5</td>|<td>524288</td><td>512 KB</td>"},
        {3, "<td>?</td><td>abc</td>|<td>0</td><td></td>"},
    };
};

// The TU Delft account service (HTTPS): the form page with two hidden "File"
// values, the sign-on answering with the records' form, and the connection
// records of the month asked as "yyyy-mm" (a text page: one record a line).
struct TudelftSite {
    TudelftSite() : server(true) {
        server.route("GET", "/cgi-bin/wwwacc.pl", HttpResponse::text(monthSitePage(
            "<form method=\"post\" action=\"/cgi-bin/wwwacc.pl\">\n"
            "<input type=\"hidden\" name=\"File\" value=\"aanmeld.frm\">\n"
            "<h1>Informatie gebruik Service Account</h1>\n"
            "<input type=\"hidden\" name=\"File\" value=\"acc&2+=\">\n"
            "Gebruiker: <input name=\"Usr\"> Wachtwoord: <input name=\"Pas\" type=\"password\"></form>")));
        server.route("POST", "/cgi-bin/wwwacc.pl", [this](const HttpRequest &r) {
            const QMap<QString, QString> f = r.form();
            if (f.contains("Usr")) {
                const QList<QByteArray> files = fileValues(r.body);
                if (files != QList<QByteArray>{"aanmeld.frm", "acc%262%2B%3D"} || f.value("Usr") != login ||
                    f.value("Pas") != password || f.value("Send") != "Send")
                    return HttpResponse::text(monthSitePage("<p>Ongeldige gebruikersnaam of wachtwoord.</p>"));
                return HttpResponse::text(monthSitePage("<form method=\"post\">\n"
                                                   "<input type=\"hidden\" name=\"File\" value=\"sessie 81\">\n"
                                                   "<select name=\"maand\"></select></form>"))
                    .withHeader("Set-Cookie", "wwwacc=" + session + "; path=/; Secure");
            }
            if (!r.header("Cookie").contains("wwwacc=" + session) || f.value("File") != "sessie 81")
                return HttpResponse::text(monthSitePage("<p>Sessie verlopen</p>"));
            return HttpResponse::text(records);
        });
    }

    static QList<QByteArray> fileValues(const QByteArray &body) {
        QList<QByteArray> out;
        for (const QByteArray &pair : body.split('&'))
            if (pair.startsWith("File="))
                out << pair.mid(5);
        return out;
    }

    // Records of May 2007: one before the "Fttd" heading, the heading line
    // itself a record, one of another year, an eight-word line without
    // units, and the totals line.
    static QByteArray defaultRecords() {
        return "<html><body><h1>Informatie gebruik Service Account</h1>\n<pre>\n"
               "Nr Host Datum Tijd Adres Poort Duur Upload Download\r\n"
               "0 vpn 01-mei-2007 08:00 10.0.0.1 eth0 1'00\" 1MB 1MB\r\n"
               "1 Fttd-12 02-mei-2007 10:15 131.180.1.2 eth0 5'30\" 1.5MB 300kb\r\n"
               "2\tfttd-12  12-apr-2006 09:00 131.180.1.2 eth0 1'00\" 2GB 2GB\n"
               "3 fttd-12 03-mei-2007 23:59 131.180.1.2 eth0 12'05\" 2560kb 1gb\n"
               "Totaal: 2 verbindingen in mei 2007 1.5GB 300MB\n"
               "Dit is een regel van precies acht woorden\n"
               "Let op: de uploadlimiet is 50 GB per week&nbsp;maand\n"
               "</pre></body></html>\n";
    }

    HttpServer server;
    QString login, password;
    QByteArray session = newSessionId();
    QByteArray records = defaultRecords();
};

} // namespace providertest
