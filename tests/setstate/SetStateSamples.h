// What the remembered-state tests share: sample states, whole-file reading and writing, the log
// captured to a file of the test's own, and readable output for the state's types.
#pragma once

#include "SetState.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>
#include <vector>

struct SampleState {
    const char* label;
    SetState state;
};

// From nothing remembered to every field set, with the texts that break naive writers.
std::vector<SampleState> SampleStates();

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// The names in folder, sorted, without "." and "..".
QStringList NamesIn(const QString& folder);

// Points the process's log at a file of its own for the object's life.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // The lines logged so far, without their time stamps.
    QStringList Lines() const;

private:
    QTemporaryDir dir_;
};

void PrintTo(const Mark& mark, std::ostream* os);
void PrintTo(const SetState& state, std::ostream* os);
