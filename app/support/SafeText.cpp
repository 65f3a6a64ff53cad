#include "SafeText.h"

#include "LogSafeText.h"
#include "Logger.h"
#include "NativeName.h"

namespace {

// The kept bytes of a file name go in as themselves, so that they come out as \xNN.
std::string Escaped(const QString& text) {
    return LogSafeText(NativeName::Encode(text).toStdString());
}

} // namespace

QString SafeText::Shown(const QString& text) {
    return QString::fromStdString(Escaped(text));
}

void SafeText::Log(const QString& text) {
    LogText(Escaped(text));
}
