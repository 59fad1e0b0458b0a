// Opening a file of the programs for reading only when it is a regular file.
// A FIFO at its place would hold the open until some writer came (the
// program frozen at start), a device would be acted on: neither is opened,
// and the reader can say why.
#pragma once

#include <QString>

class QFile;

namespace platform {

enum class ReadableFile {
    Opened,
    Missing,    // nothing at the path
    NotRegular, // a FIFO, a device, a folder... (a link to one included)
    Failed,     // no right to read it, or another error
};

// Opens path (a link to a regular file is followed) for reading into file
// when it is a regular file: it is looked at first, then opened without
// waiting (O_NONBLOCK) and looked at again through its descriptor. Anything
// but Opened leaves file closed, with the reason in *why.
ReadableFile OpenRegularFile(QFile &file, const QString &path, QString *why = nullptr);

// After a file of the folder folderFd named name could not be opened for
// writing (the programs' writers refuse whatever is no regular file; a link
// is replaced): true when something that is no regular file and no link
// stands there.
bool StandsNotRegular(int folderFd, const QString &name);

} // namespace platform
