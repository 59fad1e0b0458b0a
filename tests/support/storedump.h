// Reads a store file directly, as another tool would: every row, and the
// change counter that tells whether anyone wrote to it.
#pragma once

#include <QString>
#include <map>
#include <sqlite3.h>
#include <tuple>

namespace testsupport {

// hive, key, name -> data
using StoreRows = std::map<std::tuple<QString, QString, QString>, QString>;

class StoreReader {
public:
    explicit StoreReader(const QString &path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    ~StoreReader() { sqlite3_close(db_); }
    StoreReader(const StoreReader &) = delete;
    StoreReader &operator=(const StoreReader &) = delete;

    StoreRows rows() const {
        StoreRows out;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT hive, key, name, data FROM registry", -1, &st, nullptr) != SQLITE_OK)
            return out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto text = [st](int col) {
                return QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(st, col)),
                                         sqlite3_column_bytes(st, col));
            };
            out[{text(0), text(1), text(2)}] = text(3);
        }
        sqlite3_finalize(st);
        return out;
    }

    // Changes committed by other connections since the previous call differ.
    long long dataVersion() const {
        sqlite3_stmt *st = nullptr;
        long long v = -1;
        if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }

private:
    sqlite3 *db_ = nullptr;
};

} // namespace testsupport
