// Makes in a test's own folder what a file of ours may meet at its name instead of itself: a link,
// a FIFO, a character device. Each returns an empty text when made, else why not.
#pragma once

#include <QString>

// A symbolic link at at pointing to target (which need not exist).
QString MakeLink(const QString& target, const QString& at);
// A FIFO at at: opening it for reading blocks until a writer comes.
QString MakeFifo(const QString& at);
// A character device at at that reads as zeros without end, the numbers of the system's zero
// device (making it takes root): the size it says is 0.
QString MakeEndlessDevice(const QString& at);
