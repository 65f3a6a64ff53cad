// The name of a local file as the file system knows it (bytes, not always valid text), from the
// URL that a drop or the open dialog gives. Thread-safe as far as the file system is not changed
// meanwhile.
#pragma once

#include <QUrl>
#include <optional>
#include <string>

// The bytes of the local file the URL names: the percent-encoded bytes of its path, which keep a
// byte that is no UTF-8. Where those name no file, the URL was made from text, in which Qt turns
// such a byte into U+FFFD: the name is then the one entry of its folder that reads as that text,
// and there is none when no entry or several do.
std::optional<std::string> LocalFileName(const QUrl& url);
