// Loopback sites of the providers whose usage is fetched per month, written
// from what their modules send and read: each checks the account, sets its
// session cookie on sign-on and wants it back on every later page.
#pragma once

#include "support/httpserver.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace providertest {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

// A page padded past the request step's 100-character floor.
inline QByteArray sitePage(const QByteArray &body) {
    return "<html><head><title>Klantenservice</title></head><body>\n" + body + "\n<!-- " + QByteArray(120, '-') +
           " -->\n</body></html>";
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
                    return HttpResponse::text(sitePage("<p>Gebruikersnaam of WACHTWOORD FOUT.</p>"));
                return HttpResponse::text(sitePage("<p>Welkom in de usercentral</p>"))
                    .withHeader("Set-Cookie", "uc_session=" + session + "; path=/");
            }
            if (q.value("action") == "dsltraf" && r.header("Cookie").contains("uc_session=" + session))
                return HttpResponse::text(trafficPage);
            return HttpResponse::text(sitePage("<p>Log eerst in.</p>"));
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

} // namespace providertest
