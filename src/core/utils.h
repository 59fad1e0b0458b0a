// Small stateless text, number, file and address routines shared by every
// part of the program.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace core {

// "True" when path names an existing file (hidden ones included; "*" and "?"
// in the last part of the path match as wildcards), else "False". Folders do
// not count.
QString FileExistsText(const QString &path);

// True when path names an existing folder, or an existing file (same
// wildcards as FileExistsText).
bool FolderExists(const QString &path);

// The size text of a figure in MB, given as it is kept ("." decimals, as in
// the files). unit "0": mb's digits as kept, with the user's decimal mark
// when mb is a kept number (any other text unchanged), followed by " MB".
// unit "1": the leading number of mb in GB, rounded half to even to 2
// decimals (1 decimal above 1000 GB), in the user's locale, followed by
// " GB". Any other unit: empty text.
QString FormatSize(const QString &mb, const QString &unit);
// FormatSize's unit for a stored GB/MB flag: "1" for GB, "0" for MB, and the
// empty unit (an empty size text) for a stored text that is neither.
QString SizeUnit(std::optional<bool> gigabytes);

// Loaded windows named formName (any letter case); 0 when no window
// registry is installed.
int CountLoadedForms(const QString &formName);

// The narrow encoder: "/", " ", "?" and "&" become "%2F", "%20", "%3F" and
// "%26"; every other character is kept.
QString UrlEncode(const QString &text);

// False for an address that cannot be reached from the Internet: not four
// dotted parts, 10/8, 172.16/12, 192.168/16, 169.254/16, 127/8 and 0.0.0.0.
// Each of the four is read by its leading number (" 10" and "010" read 10).
bool IsRoutableAddress(const QString &ip);

// The temporary folder with a trailing "/".
QString GetTempFolder();

// The text up to its first NUL character (the whole text when it has none).
QString TrimAtNul(const QString &buffer);

// length random capitals "A" to "Z" from a securely seeded generator; empty
// for length 0 or less.
QString RandomString(int16_t length);

} // namespace core
