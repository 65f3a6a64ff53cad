/*
 * Stores a SetState as versioned JSON and reads it back without trusting what it finds. Read loads
 * a bounded number of bytes and passes them to Parse, where one TypedReader goes through all the
 * readers and remembers the first value of a wrong type. Such a value rejects the whole text,
 * while a number of the right type but out of range is dropped or, for a zoom's centre, clamped.
 * Content that is rejected is renamed out of the way by SetAside, and the caller gets no state.
 * Json and Parse must agree on every key and type.
 */
#include "SetStateFile.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "NativeName.h"
#include "WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

void Log(const QString& text) {
    LogText(LogSafeText(text.toStdString()));
}

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(NativeName::Shown(path));
}

QString TypeName(QJsonValue::Type type) {
    switch (type) {
    case QJsonValue::Bool:
        return "true or false";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "a text";
    case QJsonValue::Array:
        return "a list";
    case QJsonValue::Object:
        return "an object";
    default:
        return "known";
    }
}

// The values of a JSON text, each of the type it must have; the first value of another type is
// the problem that makes the whole text untrusted.
class TypedReader {
public:
    // The value of key in object, when present; nothing when absent or of another type.
    std::optional<QJsonValue> Get(const QJsonObject& object, const QString& key,
                                  QJsonValue::Type type, const QString& where = {}) {
        // An absent key reads as Undefined and is no problem, so optional keys may be left out. An
        // explicit null has the type Null and fails like any other wrong type.
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return std::nullopt;
        if (value.type() != type) {
            Fail(QString("\"%1\"%2 is not %3").arg(key, where, TypeName(type)));
            return std::nullopt;
        }
        return value;
    }
    std::optional<QJsonObject> Object(const QJsonValue& value, const QString& what) {
        if (!value.isObject()) {
            Fail(what + " is not " + TypeName(QJsonValue::Object));
            return std::nullopt;
        }
        return value.toObject();
    }
    void Fail(const QString& problem) {
        // Reading goes on after a problem, so later ones must not overwrite the first, which is
        // the one reported.
        if (problem_.isEmpty())
            problem_ = problem;
    }
    const QString& Problem() const { return problem_; }

private:
    QString problem_;
};

// The whole number value holds, if it is one within limit either side.
std::optional<std::int64_t> Whole(double value, double limit) {
    // The range check comes before the cast, because converting a double that the integer type
    // cannot hold is undefined. 1500.0 gives 1500, while 1.5 gives nothing.
    if (!std::isfinite(value) || std::abs(value) > limit || value != std::trunc(value))
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// The cell index value holds, or -1 when it holds none.
int Cell(double value) {
    const auto whole = Whole(value, std::numeric_limits<int>::max());
    return whole && *whole >= 0 ? static_cast<int>(*whole) : -1;
}

// A value that is not finite is caught first, since a NaN would pass through std::clamp unchanged.
// 1.7 becomes 1.0, and the fallback 0.5 is the picture's middle.
double Fraction(double value) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.5;
}

// An offset that is not a number fails the whole text through the reader, but one with a fraction
// or beyond kMaxOffset_ms is only skipped, and its channel stays unshifted.
void ReadOffsets(TypedReader& reader, const QJsonObject& root, SetState& state) {
    const auto offsets = reader.Get(root, "offsets_ms", QJsonValue::Object);
    if (!offsets)
        return;
    const QJsonObject object = offsets->toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto value = reader.Get(object, it.key(), QJsonValue::Double, " in \"offsets_ms\"");
        if (!value)
            continue;
        const auto offset_ms =
            Whole(value->toDouble(), static_cast<double>(SetStateFile::kMaxOffset_ms));
        if (offset_ms)
            state.SetOffsetMs(it.key(), *offset_ms);
    }
}

// Marks go in through Add, so the file's order does not matter, and of two entries within
// kSameTime_s the later note wins. A missing note becomes an empty one, and a mark without a time
// is skipped.
void ReadMarks(TypedReader& reader, const QJsonObject& root, SetState& state) {
    const auto marks = reader.Get(root, "marks", QJsonValue::Array);
    if (!marks)
        return;
    for (const QJsonValue& item : marks->toArray()) {
        const auto mark = reader.Object(item, "A mark");
        // An item that is no object has already failed the whole text, so reading the rest would
        // change nothing.
        if (!mark)
            return;
        const auto time_s = reader.Get(*mark, "time_s", QJsonValue::Double, " of a mark");
        const auto note = reader.Get(*mark, "note", QJsonValue::String, " of a mark");
        // Add drops a time that is negative or not finite.
        if (time_s)
            state.marks.Add(time_s->toDouble(), note ? note->toString() : QString());
    }
}

void ReadZooms(TypedReader& reader, const QJsonObject& root, SetState& state) {
    const auto zooms = reader.Get(root, "zooms", QJsonValue::Array);
    if (!zooms)
        return;
    for (const QJsonValue& item : zooms->toArray()) {
        const auto entry = reader.Object(item, "A zoom");
        if (!entry)
            return;
        const auto cell = reader.Get(*entry, "cell", QJsonValue::Double, " of a zoom");
        const auto zoom = reader.Get(*entry, "zoom", QJsonValue::Double, " of a zoom");
        const auto x = reader.Get(*entry, "centre_x", QJsonValue::Double, " of a zoom");
        const auto y = reader.Get(*entry, "centre_y", QJsonValue::Double, " of a zoom");
        const int index = cell ? Cell(cell->toDouble()) : -1;
        // A missing zoom becomes NaN, which fails both comparisons below, so the negated range
        // test skips the entry. Testing for below the minimum or above the maximum instead would
        // let NaN through.
        const double factor = zoom ? zoom->toDouble() : std::nan("");
        if (index < 0 || !(factor >= SetStateFile::kMinZoom && factor <= SetStateFile::kMaxZoom))
            continue;
        // A later entry for the same cell replaces the earlier one.
        state.zooms[index] = {factor, Fraction(x ? x->toDouble() : 0.5),
                              Fraction(y ? y->toDouble() : 0.5)};
    }
}

// Cell's -1 stands for a missing, negative, fractional or too large number alike, and all of them
// leave the cell unset.
std::optional<int> ReadCell(TypedReader& reader, const QJsonObject& root, const QString& key) {
    const auto value = reader.Get(root, key, QJsonValue::Double);
    const int index = value ? Cell(value->toDouble()) : -1;
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

// A grid time at key: finite and not negative, else none.
std::optional<double> ReadTime(TypedReader& reader, const QJsonObject& root, const QString& key) {
    const auto value = reader.Get(root, key, QJsonValue::Double);
    if (!value || !std::isfinite(value->toDouble()) || value->toDouble() < 0.0)
        return std::nullopt;
    return value->toDouble();
}

// Moves what has the name path aside under a name of its own, so that it is neither read again
// nor lost: whatever it is, a link or a FIFO too, it is renamed as it is, never opened or copied.
void SetAside(const QString& path, const QString& problem, const QDateTime& now) {
    const QString first = SetStateFile::SetAsideName(path, now);
    // A name taken this second, even by a link to nowhere, sends us to the next number.
    const WholeFile::Result moved = WholeFile::MoveAside(path, [&](int number) {
        // The first try uses the plain name; later ones cut the five characters of ".json" and put
        // the number before it, so a name ending in Z.json is followed by Z-2.json. Only the file
        // name is returned, because MoveAside stays within the entry's folder.
        return QFileInfo(number == 1 ? first : first.chopped(5) + QString("-%1.json").arg(number))
            .fileName();
    });
    // The caller is not told of a failed rename. The log line carries both the problem with the
    // file and the reason it could not be moved.
    if (!moved.Written()) {
        Log("Could not set aside the remembered state " + Shown(path) + " (" + problem +
            "): " + moved.reason);
        return;
    }
    Log("Set aside the remembered state " + Shown(path) + " as " +
        QFileInfo(moved.path).fileName() + ": " + problem);
}

} // namespace

QByteArray SetStateFile::Json(const SetState& state) {
    QJsonObject offsets;
    // SetOffsetMs keeps zeros out, but the map is public and may hold one put there directly, so
    // they are left out here too.
    for (const auto& [channel, offset_ms] : state.offsets_ms)
        if (offset_ms != 0)
            offsets.insert(channel, static_cast<qint64>(offset_ms));
    QJsonArray marks;
    for (const Mark& mark : state.marks.Items())
        marks.append(QJsonObject{{"time_s", mark.time_s}, {"note", mark.note}});
    QJsonArray zooms;
    for (const auto& [cell, zoom] : state.zooms)
        zooms.append(QJsonObject{{"cell", cell},
                                 {"zoom", zoom.zoom},
                                 {"centre_x", zoom.centre_x},
                                 {"centre_y", zoom.centre_y}});
    QJsonObject root{{"version", kVersion},  {"offsets_ms", offsets},
                     {"marks", marks},       {"last_position_s", state.last_position_s},
                     {"speed", state.speed}, {"labels_shown", state.labels_shown},
                     {"zooms", zooms}};
    // An unset cell is left out rather than written as null, which Parse would reject as a wrong
    // type.
    if (state.enlarged_cell)
        root.insert("enlarged_cell", *state.enlarged_cell);
    if (state.audible_cell)
        root.insert("audible_cell", *state.audible_cell);
    // Absent when not set: a viewer that knows no in and out points reads the file as before.
    if (state.in_out.in_s)
        root.insert("in_s", *state.in_out.in_s);
    if (state.in_out.out_s)
        root.insert("out_s", *state.in_out.out_s);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The version is settled before any other key is read, as it decides what the rest means. The
// state starts from its defaults, so each value that is missing or out of range leaves its default
// in place.
SetStateFile::Parsed SetStateFile::Parse(const QByteArray& json) {
    if (json.trimmed().isEmpty())
        return {{}, "the file is empty"};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return {{}, QString("not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset)};
    if (!document.isObject())
        return {{}, "not a JSON object"};
    const QJsonObject root = document.object();

    TypedReader reader;
    const auto version = reader.Get(root, "version", QJsonValue::Double);
    // Get returns nothing both for an absent version and for one of a wrong type; only the second
    // leaves a problem in the reader, which tells the two messages apart.
    if (!version)
        return {{}, reader.Problem().isEmpty() ? "no \"version\"" : reader.Problem()};
    if (version->toDouble() != kVersion) {
        const QString shown = QString::number(version->toDouble());
        return {{},
                version->toDouble() > kVersion
                    ? "version " + shown + " is newer than this viewer knows"
                    : "version " + shown + " is not known"};
    }

    SetState state;
    ReadOffsets(reader, root, state);
    ReadMarks(reader, root, state);
    if (const std::optional<double> position_s = ReadTime(reader, root, "last_position_s"))
        state.last_position_s = *position_s;
    // A speed outside kMinSpeed to kMaxSpeed is ignored and playback stays at 1.0.
    if (const auto speed = reader.Get(root, "speed", QJsonValue::Double))
        if (const double value = speed->toDouble(); value >= kMinSpeed && value <= kMaxSpeed)
            state.speed = value;
    state.enlarged_cell = ReadCell(reader, root, "enlarged_cell");
    state.audible_cell = ReadCell(reader, root, "audible_cell");
    if (const auto labels = reader.Get(root, "labels_shown", QJsonValue::Bool))
        state.labels_shown = labels->toBool();
    ReadZooms(reader, root, state);
    state.in_out.in_s = ReadTime(reader, root, "in_s");
    state.in_out.out_s = ReadTime(reader, root, "out_s");
    // One check after all the readers is enough, since the reader keeps its first problem. The
    // state filled so far is then discarded, never returned in part.
    if (!reader.Problem().isEmpty())
        return {{}, reader.Problem()};
    return {state, {}};
}

// Returns a state only when the file was read and parsed without a problem. A missing file is
// silent, and every other failure is logged, here or by SetAside, so an empty result alone does
// not tell the caller which it was.
std::optional<SetState> SetStateFile::Read(const QString& path, const QDateTime& now) {
    BoundedFile::Whole file = BoundedFile::Read(path, BoundedFile::Links::Refuse, kMaxFileBytes);
    switch (file.status) {
    case BoundedFile::Status::Missing:
        return std::nullopt;
    // A failed read says nothing about the content, so the file keeps its name and may be read
    // another time.
    case BoundedFile::Status::Failed:
        Log("Could not read the remembered state " + Shown(path) + ": " + file.problem);
        return std::nullopt;
    case BoundedFile::Status::NotAFile:
    // There are no bytes to parse in these two cases, so the entry is moved aside with the problem
    // BoundedFile gave.
    case BoundedFile::Status::TooLarge:
        SetAside(path, file.problem, now);
        return std::nullopt;
    case BoundedFile::Status::Open:
        break;
    }
    Parsed parsed = Parse(file.bytes);
    // An empty problem is the only sign of success: the state in a rejected Parsed is a default
    // one and must not be used.
    if (parsed.problem.isEmpty())
        return std::move(parsed.state);
    SetAside(path, parsed.problem, now);
    return std::nullopt;
}

QString SetStateFile::Write(const QString& path, const SetState& state) {
    return AtomicFile::Write(path, Json(state));
}

// Only the last suffix is dropped, so a.b.json keeps a.b in front of the set-aside part. The time
// is in UTC to the second and has no colons, which Windows does not allow in file names. The name
// must end in ".json", as SetAside cuts exactly that to add a number.
QString SetStateFile::SetAsideName(const QString& path, const QDateTime& when) {
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + ".set-aside-" +
                               when.toUTC().toString("yyyyMMdd'T'HHmmss'Z'") + ".json");
}
