#pragma once
// The readings archive: every valid reading kept in a database, so that a
// meter's history can be looked at later. SQLite through Qt SQL (a file, WAL
// mode, several writers at once), or PostgreSQL for a company that collects
// from many machines ("postgresql://user:password@host:port/database").
//
// A reading is kept whole: the meter (ID, manufacturer, version, medium), its
// address, the route, the time (UTC), status and access number, every record
// as typed values, and the raw telegrams so that it can be decoded again.
// One transaction per reading. The schema carries its version; older ones
// are migrated forward, a newer one is opened for reading only.

#include "decode/record.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace archive {

inline constexpr int kSchemaVersion = 1;

// The file name of the default archive, in the user's data folder.
QString defaultLocation();

struct StoredRecord {
    QString quantity; // "Volume", "Energy", ...; the unit's own text where it names the quantity
    QString unit;     // "m3", "kWh", ...
    int exponent = 0; // the value is raw * 10^exponent in the unit
    int storage = 0;
    int tariff = 0;
    int subunit = 0;
    QString function;            // "instantaneous", "maximum", "minimum", "error"
    std::optional<double> value; // scaled to the unit; none for texts and dates
    QString text;                // digits, texts and dates (ISO 8601) as text
};

struct StoredReading {
    QString meterId; // 8 digits
    QString manufacturer;
    int version = 0;
    int medium = 0;
    std::optional<int> address;
    QString route;    // "serial", "converter", "gateway", "listen", "cli"
    QDateTime readAt; // UTC
    int status = 0;
    int access = 0;
    bool complete = true;
    QByteArrayList telegrams;
    std::vector<StoredRecord> records;
};

// The reading a set of telegrams makes; nothing when they do not decode.
std::optional<StoredReading> readingFromTelegrams(const QByteArrayList &telegrams, const QDateTime &readAt,
                                                  const QString &route, bool complete);

class ReadingArchive {
public:
    ReadingArchive();
    ~ReadingArchive();
    ReadingArchive(const ReadingArchive &) = delete;
    ReadingArchive &operator=(const ReadingArchive &) = delete;

    // A file path or a postgresql:// URL. False (with error()) when it cannot
    // be used; a newer schema opens for reading only (writable() false).
    bool open(const QString &location);
    void close();
    bool isOpen() const;
    bool writable() const { return m_writable; }
    QString error() const { return m_error; }

    // One transaction; false (with error()) when it could not be kept.
    bool store(const StoredReading &reading);

    // A meter's readings, newest first, between from and to (UTC; open ends
    // when invalid), with their records.
    std::vector<StoredReading> history(const QString &meterId, const QDateTime &from = {},
                                       const QDateTime &to = {}) const;

private:
    bool createOrMigrate();
    bool fail(const QString &what);

    struct Statements;
    std::unique_ptr<Statements> m_statements;
    QString m_connection;
    bool m_postgres = false;
    bool m_writable = false;
    QString m_error;
};

} // namespace archive
