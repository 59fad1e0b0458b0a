/*
 * Turns the running traffic state into compact JSON text and back. Writing makes two passes over
 * the windows: the first merges the times of their readings into one sorted list, the second
 * writes each window against that list, so both directions depend on the list being complete
 * before a window is handled. StateWriter appends the pieces straight into the caller's buffer and
 * lends its scratch vectors to the window encoder. Reading parses the whole document, checks it by
 * version, and builds a fresh state that is returned only when its required parts hold together.
 */
#include "trafficd/statetext.h"

#include "trafficd/varint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <limits>

namespace trafficd {

namespace {

// Numbers of 64 bits travel as JSON strings, since a JSON number read as a double is exact only up
// to 2^53. A missing member or a value that is not a string gives an empty string here, which
// fails to parse and so comes back as nullopt.
std::optional<quint64> toNum(const QJsonValue &v) {
    bool ok = false;
    const quint64 out = v.toString().toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return out;
}

std::optional<qint64> toSigned(const QJsonValue &v) {
    bool ok = false;
    const qint64 out = v.toString().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return out;
}

// A figure of a day: within what a day can hold, either way.
bool dayFigure(const std::optional<qint64> &v) {
    // A figure that did not parse fails here too, so callers may dereference it once this has
    // passed.
    return v && *v <= qint64(kMostBytesInADay) && *v >= -qint64(kMostBytesInADay);
}

// The readings of a window, against the sorted times of every window's
// readings: a run of readings at the next times with the value unchanged
// (an idle counter's whole window) is one number; any other reading is the
// times it skipped and its change from the reading before.
void encodeReadings(const CounterWindow &window, const std::vector<qint64> &times, std::vector<Reading> &scratch,
                    std::vector<quint8> &out) {
    window.readings().decode(scratch);
    out.clear();
    // The first reading is compared with the final reading's value, so a counter idle since then
    // starts a run at once. For times 100, 160, 220, 280, a final value of 500 and readings 500 at
    // 100, 500 at 160 and 700 at 280, the output is 5 (a run of 2), then 2 (one time skipped),
    // then the zigzag of 200.
    quint64 value = window.finalReading().value;
    qint64 place = -1;
    quint64 run = 0;
    const auto flush = [&] {
        if (run)
            putVarint(out, run << 1 | 1);
        run = 0;
    };
    // The readings are in the order read: each one's place in times lies at
    // or after the one before's.
    size_t at = 0;
    for (const Reading &r : scratch) {
        while (at < times.size() && times[at] < r.ms)
            ++at;
        // Counts the listed times passed over since the last reading; starting place at -1 makes
        // it 0 for a reading at the very first time. Each reading's time must be in times and
        // later than the one before it, or this unsigned count would wrap.
        const quint64 skip = quint64(qint64(at) - place - 1);
        if (skip == 0 && r.value == value) {
            ++run;
        } else {
            // The pending run has to go out before this reading, because the decoder gives out
            // places in the order of the tokens.
            flush();
            putVarint(out, skip << 1);
            // The subtraction is unsigned and may wrap when the value fell; the decoder's addition
            // wraps back the same way, so the exact value returns.
            putVarint(out, zigzag(r.value - value));
        }
        value = r.value;
        place = qint64(at);
    }
    // A run that lasts to the end of the window has no later change to write it out.
    flush();
}

// Undoes encodeReadings: an odd token repeats the current value at the next token >> 1 times, an
// even one skips token >> 1 times and is followed by a change of value. It gives nullopt when a
// number is cut short or a reading would fall past the end of times.
std::optional<std::vector<Reading>> decodeReadings(const QByteArray &in, quint64 finalValue,
                                                   const std::vector<qint64> &times) {
    std::vector<Reading> out;
    quint64 value = finalValue;
    qint64 place = -1;
    qsizetype at = 0;
    const auto put = [&](quint64 skip) {
        // The skip is compared with the list's size first, so that a huge one from a damaged text
        // is refused before it is cast to signed and added to place.
        if (skip >= quint64(times.size()) || place + 1 + qint64(skip) >= qint64(times.size()))
            return false;
        place += 1 + qint64(skip);
        out.push_back(Reading{value, times[size_t(place)]});
        return true;
    };
    while (at < in.size()) {
        quint64 token = 0;
        if (!readVarint(in, at, token))
            return std::nullopt;
        if (token & 1) {
            // However long a run the token claims, put fails once the times are used up, so the
            // loop and the vector stay bounded by the size of times.
            for (quint64 k = token >> 1; k > 0; --k)
                if (!put(0))
                    return std::nullopt;
            continue;
        }
        quint64 change = 0;
        if (!readVarint(in, at, change))
            return std::nullopt;
        value += unzigzag(change);
        if (!put(token >> 1))
            return std::nullopt;
    }
    return out;
}

// The text of the running state, written as it goes (a JSON document built
// first would cost some times the windows' memory at every save).
class StateWriter {
public:
    explicit StateWriter(QByteArray &text) : out(text) {}
    QByteArray &out;
    // Scratch room of the windows' readings, kept from one to the next.
    std::vector<Reading> readings;
    std::vector<quint8> encoded;

    // Every piece goes through here: the text's room doubles as it fills
    // (QByteArray's own appending makes room for little more than each
    // piece, and a text of a megabyte would be copied at every few pieces).
    void append(QByteArrayView bytes) {
        if (out.capacity() - out.size() < bytes.size())
            out.reserve(std::max(2 * out.capacity(), out.size() + bytes.size()));
        out.append(bytes);
    }
    void append(char c) { append(QByteArrayView(&c, 1)); }
    void raw(const char *text) { append(QByteArrayView(text)); }
    template <class Number> void number(Number v) {
        // The longest 64-bit decimal takes 20 characters, sign included. to_chars adds no
        // terminating zero, hence the explicit length below.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        append(QByteArrayView(buffer, end - buffer));
    }
    template <class Number> void quoted(Number v) {
        append('"');
        number(v);
        append('"');
    }
    void string(const QString &text) {
        append('"');
        for (const char c : text.toUtf8()) {
            if (c == '"' || c == '\\') {
                append('\\');
                append(c);
            } else if (quint8(c) < 0x20) {
                raw("\\u00");
                append("0123456789abcdef"[(c >> 4) & 0xf]);
                append("0123456789abcdef"[c & 0xf]);
            } else {
                append(c);
            }
        }
        append('"');
    }
};

// [final value, final time, readings, closed, read still for, wide, [speeds]]
void writeWindow(StateWriter &w, const CounterWindow &window, const std::vector<qint64> &times) {
    w.raw("[");
    w.quoted(window.finalReading().value);
    w.raw(",");
    w.quoted(window.finalReading().ms);
    w.raw(",\"");
    encodeReadings(window, times, w.readings, w.encoded);
    // fromRawData only borrows the scratch vector, which stays unchanged until toBase64 has made
    // its own bytes. Base64 holds no quote or backslash, so it needs no escaping.
    w.append(QByteArray::fromRawData(reinterpret_cast<const char *>(w.encoded.data()), qsizetype(w.encoded.size()))
                 .toBase64());
    w.raw("\",");
    w.number(qint64(window.closed()));
    w.raw(",");
    // Kept as a length of time before the final reading rather than as a time; windowFromJson
    // subtracts it from the final time to get the moment back.
    w.quoted(window.finalReading().ms - window.finalStill());
    w.raw(window.wide() ? ",true" : ",false");
    // The highest speeds reported and rates carried of the last minutes:
    // [[minute, reported], ...], [[minute, carried], ...].
    const Capability &c = window.capability();
    // Default capabilities are left out altogether, and the reader tells by the array having no
    // seventh element. When written, the order is reported, then sustained, as in the reader's
    // into array.
    if (c != Capability{}) {
        w.raw(",[");
        bool firstOfTwo = true;
        for (const LatelyMax *m : {&c.reported, &c.sustained}) {
            w.raw(firstOfTwo ? "[" : ",[");
            firstOfTwo = false;
            bool first = true;
            for (const auto &[minute, value] : m->held()) {
                w.raw(first ? "[" : ",[");
                first = false;
                w.quoted(minute);
                w.raw(",");
                w.quoted(value);
                w.raw("]");
            }
            w.raw("]");
        }
        w.raw("]");
    }
    w.raw("]");
}

// Fills w only at the very end, so a false return leaves it as it was. Elements that are absent
// read as undefined values and fail the checks on their type or number, so the array's length
// needs no check of its own.
bool windowFromJson(const QJsonValue &v, const std::vector<qint64> &times, CounterWindow &w) {
    const QJsonArray a = v.toArray();
    const auto value = toNum(a.at(0));
    const auto ms = toSigned(a.at(1));
    if (!value || !ms || !a.at(2).isString())
        return false;
    const auto readings = decodeReadings(QByteArray::fromBase64(a.at(2).toString().toLatin1()), *value, times);
    if (!readings)
        return false;
    const qint64 closed = a.at(3).toInteger(-1);
    // How long the counter had read the final value by then.
    const auto still = toNum(a.at(4));
    // The closed count may not exceed the readings there are. The bound of 2^62 keeps the length
    // of stillness within qint64 for the cast further down.
    if (closed < 0 || quint64(closed) > readings->size() || !still || *still > quint64(1) << 62)
        return false;
    if (!a.at(5).isBool())
        return false;
    Capability c;
    if (a.size() > 6) {
        const QJsonArray both = a.at(6).toArray();
        LatelyMax *const into[] = {&c.reported, &c.sustained};
        for (int k = 0; k < 2; ++k) {
            std::vector<std::pair<qint64, quint64>> held;
            for (const QJsonValue &minuteValue : both.at(k).toArray()) {
                const auto minute = toSigned(minuteValue.toArray().at(0));
                const auto value = toNum(minuteValue.toArray().at(1));
                if (!minute || !value)
                    return false;
                held.emplace_back(*minute, *value);
            }
            into[k]->setHeld(held);
        }
    }
    // Read in order, after the final reading.
    qint64 after = *ms;
    // Equal times pass this check, so the first reading may share the final reading's time; one
    // before it is refused.
    for (const Reading &r : *readings) {
        if (r.ms < after)
            return false;
        after = r.ms;
    }
    w.restore(Reading{*value, *ms}, *ms - qint64(*still), *readings, size_t(closed), c, a.at(5).toBool());
    return true;
}

} // namespace

// Replaces the contents of text and leaves it ending in the object's closing brace, which
// stampStateText relies on. Anything added to the format must keep that brace the last byte.
void writeStateText(const TrafficState &state, QByteArray &text) {
    text.resize(0); // its room stays
    StateWriter w(text);
    // The times of every reading kept, once: the readings of all windows
    // were taken at the same samples, so each window adds few or none.
    std::vector<qint64> times, merged;
    for (const auto &[key, c] : state.last) {
        for (const CounterWindow *window : {&c.rx, &c.tx}) {
            window->readings().decode(w.readings);
            merged.clear();
            size_t at = 0;
            // Merges this window's readings into the sorted list, each time once. With times 10,
            // 30 and readings at 20, 30: 10 is copied, 20 added, 30 copied from the list, and the
            // reading at 30 then finds itself already last. The result is 10, 20, 30.
            for (const Reading &r : w.readings) {
                while (at < times.size() && times[at] <= r.ms)
                    merged.push_back(times[at++]);
                if (merged.empty() || merged.back() != r.ms)
                    merged.push_back(r.ms);
            }
            merged.insert(merged.end(), times.begin() + qsizetype(at), times.end());
            times.swap(merged);
        }
    }
    QByteArray timeBytes;
    qint64 before = 0;
    for (const qint64 t : times) {
        // Each time is stored as its distance from the one before, the first as its distance from
        // 0. Steps between samples are far smaller than full times and take fewer varint bytes;
        // zigzag is there for a first time below zero.
        putVarint(timeBytes, zigzag(quint64(t - before)));
        before = t;
    }
    w.raw("{\"v\":4,\"day\":");
    w.string(state.day.toString(Qt::ISODate));
    w.raw(",\"sent\":");
    w.quoted(state.sent);
    w.raw(",\"received\":");
    w.quoted(state.received);
    // Written only when true, since an absent member reads back as false.
    if (state.again)
        w.raw(",\"again\":true");
    w.raw(",\"boot\":");
    w.string(state.boot);
    w.raw(state.haveBaseline ? ",\"baseline\":true" : ",\"baseline\":false");
    w.raw(",\"times\":\"");
    w.append(timeBytes.toBase64());
    w.raw("\"");
    // [index, name, address (null when unknown), received, sent]
    w.raw(",\"interfaces\":[");
    bool first = true;
    for (const auto &[key, c] : state.last) {
        w.raw(first ? "[" : ",[");
        first = false;
        w.number(key.identity.index);
        w.raw(",");
        w.string(c.name);
        w.raw(",");
        if (key.identity.addressLength >= 0)
            w.string(key.identity.addressText());
        else
            w.raw("null");
        w.raw(",");
        writeWindow(w, c.rx, times);
        w.raw(",");
        writeWindow(w, c.tx, times);
        w.raw("]");
    }
    w.raw("]");
    if (state.sampleMs >= 0) {
        w.raw(",\"sampleMs\":");
        w.quoted(state.sampleMs);
    }
    w.raw(",\"pending\":[");
    first = true;
    for (const FinishedDay &d : state.pending) {
        w.raw(first ? "[" : ",[");
        first = false;
        w.string(d.day.toString(Qt::ISODate));
        w.raw(",");
        w.quoted(d.sent);
        w.raw(",");
        w.quoted(d.received);
        if (d.again)
            w.raw(",true");
        w.raw("]");
    }
    w.raw("]");
    w.raw("}");
}

// The text must come from writeStateText and carry no stamp yet: the last byte is dropped without
// a look, and a second call would add a second stamp member. An ending of "pending":[]} with stamp
// 42 becomes "pending":[],"stamp":"42"}.
void stampStateText(QByteArray &text, qint64 stamp) {
    // The stamp is the text's last member.
    text.chop(1);
    StateWriter w(text);
    w.raw(",\"stamp\":");
    w.quoted(stamp);
    w.raw("}");
}

QByteArray stateText(const TrafficState &state, qint64 stamp) {
    QByteArray text;
    writeStateText(state, text);
    if (stamp >= 0)
        stampStateText(text, stamp);
    return text;
}

std::optional<TrafficState> stateFromText(const QByteArray &text) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // A missing or non-numeric version reads as 0 and is refused by the range check.
    const int version = o.value(QStringLiteral("v")).toInt();
    if (version < 1 || version > 4)
        return std::nullopt;
    TrafficState s;
    s.day = QDate::fromString(o.value(QStringLiteral("day")).toString(), Qt::ISODate);
    const auto sent = toSigned(o.value(QStringLiteral("sent")));
    const auto received = toSigned(o.value(QStringLiteral("received")));
    if (!s.day.isValid() || !dayFigure(sent) || !dayFigure(received))
        return std::nullopt;
    // Before windows were kept, the figures were never below zero.
    if (version < 4 && (*sent < 0 || *received < 0))
        return std::nullopt;
    s.sent = *sent;
    s.received = *received;
    s.again = o.value(QStringLiteral("again")).toBool();
    s.boot = o.value(QStringLiteral("boot")).toString();
    s.haveBaseline = o.value(QStringLiteral("baseline")).toBool();
    // Unlike the day's figures, a missing or unusable sample time does not reject the text; the
    // state just keeps its default. Version 1 texts have any such member ignored.
    const auto sampleMs = toNum(o.value(QStringLiteral("sampleMs")));
    if (version >= 2 && sampleMs && *sampleMs <= quint64(std::numeric_limits<qint64>::max()))
        s.sampleMs = qint64(*sampleMs);
    // Before windows were kept: the last readings alone, taken at sampleMs
    // (unknown: 0), each the final reading of its window.
    const auto lastReadings = [&s](const QString &name, const LinkIdentity &identity, quint64 rx, quint64 tx) {
        // Reads s.sampleMs when called, so the sample time has to be set before any interface is
        // handled. Both directions start at the same time, and an unknown one, being negative, is
        // raised to 0.
        InterfaceCounters c;
        c.name = name;
        const qint64 at = std::max<qint64>(s.sampleMs, 0);
        c.rx.start(Reading{rx, at});
        c.tx.start(Reading{tx, at});
        s.last[InterfaceKey{name, identity}] = std::move(c);
    };
    if (version == 1) {
        // Counters by name alone: found again by name, then by index.
        const QJsonObject counters = o.value(QStringLiteral("counters")).toObject();
        for (auto it = counters.begin(); it != counters.end(); ++it) {
            const QJsonArray pair = it.value().toArray();
            const auto rx = toNum(pair.at(0));
            const auto tx = toNum(pair.at(1));
            if (!rx || !tx)
                return std::nullopt;
            lastReadings(it.key(), LinkIdentity{}, *rx, *tx);
        }
    } else if (version <= 3) {
        for (const QJsonValue &v : o.value(QStringLiteral("interfaces")).toArray()) {
            const QJsonArray a = v.toArray();
            // The fallback of -2 marks an index that is missing or no integer, as -1 is itself
            // accepted.
            const int index = a.at(0).toInt(-2);
            const QString name = a.at(1).toString();
            const auto rx = toNum(a.at(2));
            const auto tx = toNum(a.at(3));
            if (index < -1 || name.isEmpty() || !rx || !tx)
                return std::nullopt;
            // Version 2 kept no address: unknown.
            LinkIdentity identity;
            identity.index = index;
            // An entry of version 3 without a fifth element is taken as having no known address,
            // but one that is there must be a string.
            if (version >= 3 && a.size() > 4) {
                if (!a.at(4).isString())
                    return std::nullopt;
                identity.setAddressText(a.at(4).toString());
            }
            lastReadings(name, identity, *rx, *tx);
        }
    } else {
        std::vector<qint64> times;
        const QByteArray timeBytes = QByteArray::fromBase64(o.value(QStringLiteral("times")).toString().toLatin1());
        qint64 at = 0;
        for (qsizetype i = 0; i < timeBytes.size();) {
            quint64 change = 0;
            if (!readVarint(timeBytes, i, change))
                return std::nullopt;
            at += qint64(unzigzag(change));
            // The list must rise strictly. The windows name their readings only by place in it, so
            // a repeated or backward time would put readings out of order in every window that
            // uses it.
            if (!times.empty() && at <= times.back())
                return std::nullopt;
            times.push_back(at);
        }
        for (const QJsonValue &v : o.value(QStringLiteral("interfaces")).toArray()) {
            const QJsonArray a = v.toArray();
            const int index = a.at(0).toInt(-2);
            const QString name = a.at(1).toString();
            // An explicit null stands for an unknown address and is accepted; an element that is
            // absent is undefined rather than null, and rejects the text.
            if (index < -1 || name.isEmpty() || !(a.at(2).isString() || a.at(2).isNull()))
                return std::nullopt;
            LinkIdentity identity;
            identity.index = index;
            if (a.at(2).isString())
                identity.setAddressText(a.at(2).toString());
            InterfaceCounters c;
            c.name = name;
            // Received comes before sent, as the writer puts them. One bad window rejects the
            // whole state rather than dropping a single interface.
            if (!windowFromJson(a.at(3), times, c.rx) || !windowFromJson(a.at(4), times, c.tx))
                return std::nullopt;
            s.last[InterfaceKey{name, identity}] = std::move(c);
        }
    }
    for (const QJsonValue &v : o.value(QStringLiteral("pending")).toArray()) {
        const QJsonArray a = v.toArray();
        FinishedDay d;
        d.day = QDate::fromString(a.at(0).toString(), Qt::ISODate);
        // Finished days are read as unsigned, so a negative figure is refused here although the
        // running day's may be below zero in version 4. The upper bound is the same.
        const auto ds = toNum(a.at(1));
        const auto dr = toNum(a.at(2));
        if (!d.day.isValid() || !ds || !dr || *ds > kMostBytesInADay || *dr > kMostBytesInADay)
            return std::nullopt;
        d.sent = *ds;
        d.received = *dr;
        d.again = a.at(3).toBool();
        s.pending.push_back(d);
    }
    // A missing or out-of-range stamp leaves the default in place and the rest of the state is
    // still returned.
    const auto stamp = toNum(o.value(QStringLiteral("stamp")));
    if (stamp && *stamp <= quint64(std::numeric_limits<qint64>::max()))
        s.stamp = qint64(*stamp);
    return s;
}

QString TrafficState::toText(qint64 withStamp) const { return QString::fromUtf8(stateText(*this, withStamp)); }

std::optional<TrafficState> TrafficState::fromText(const QString &text) { return stateFromText(text.toUtf8()); }

} // namespace trafficd
