// Totals of three outside download programs, read from their own files and
// sent as signature texts: FlashFXP's transfer totals (its statistics file,
// setting "FlashFxpPath"), NewsBin's received bytes (the NBI file named by
// its store value "NBIFile") and NewsLeecher's (its Base64-coded server
// files next to "NewsLeecherPath"). Nothing here writes to those files.
// Files are read line by line as Windows-1252, lines ended by CR LF or LF.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace stats {

// "0 KB" up to 1000 bytes, then whole KB above 1000, whole MB above
// 1000000 and whole GB above 1000000000 (decimal thresholds, 1024 divisors,
// halves to even, plain digits). bytes is read by its leading number.
QString FormatKBytes(const QString &bytes);
QString FormatKBytes(double bytes);

// "dd/mm/yyyy" of a date serial (days since 30/12/1899, read by its leading
// number), counted in 64-bit seconds so dates after 2038 come out right.
// Dates up to 1970 give 01/01/1970; "" for a date no calendar can hold.
QString DateSerialToText(const QString &serial);

// Standard Base64 (A-Z a-z 0-9 + /, "=" padding); each byte becomes one
// Windows-1252 character. nullopt for text that is not well-formed Base64
// (a length that is no multiple of four, a character outside the alphabet,
// padding anywhere but at the end).
std::optional<QString> Base64Decode(const QString &text);

// FlashFXP's totals: downloaded, uploaded, site-to-site, and the date since
// which they run.
struct FlashFxpRecord {
    QString downloaded, uploaded, fxp, since;
    bool operator==(const FlashFxpRecord &) const = default;
};

// Reads the totals from the file at path: each key ("FD=", "FU=", "X=",
// "LR=", any letter case) counts only at the start of a line, its first
// line wins, and the search begins at the "[#Total#]" line when the file has
// one. A key not found gives "-1". False, with record untouched, when the
// file cannot be read.
bool ReadFlashFXPStats(FlashFxpRecord &record, const QString &path);
// The same for the file of the setting "FlashFxpPath".
bool ReadFlashFXPStats(FlashFxpRecord &record);

// "Download: <d> / Upload: <u> / FxP: <x> / Since: <date>"; the four values
// empty when the file cannot be read.
QString GetFlashFXPText();

// The FlashFXP signature: the text is read on every call and handed to
// send (kind "flashfxp") when its signature is on and the text changed
// since the last one sent in this run.
class FlashFxpSignature {
public:
    QString LastFlashFXPText;
    void UpdateFlashFXPStats(const std::function<void(const QString &kind, const QString &text)> &send);
};

// "NewsBin / Received: <size>": the sum of the "BytesDownloaded=" lines of
// the file named by NewsBin's store value.
QString GetNewsBinStats();
// "NewsLeecher / Received: <size>": the sum of the decoded "bytesReceived§"
// lines of 000000.dat to 000009.dat in the folder of "NewsLeecherPath".
QString GetNewsLeecherStats();

// Where NewsBin names its last NBI file in the store.
inline constexpr const char *kNewsBinKey = "Software\\DJI Interprises\\Newsbin50\\LastNBI";
inline constexpr const char *kNewsBinValue = "NBIFile";

} // namespace stats
