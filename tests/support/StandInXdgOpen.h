#pragma once

// A stand-in for xdg-open, first on PATH while it exists, so that the
// desktop opener runs a real program: it writes the URL it was given to a
// file and exits with the status it was made with (xdg-open exits with 3
// when it finds no browser: "no method available for opening").

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace tessaly::test {

class StandInXdgOpen {
public:
    explicit StandInXdgOpen(int exitStatus)
        : m_oldPath(qgetenv("PATH"))
    {
        QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
        if (!script.open(QIODevice::WriteOnly))
            qFatal("cannot write the stand-in xdg-open");
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_dir.filePath(QStringLiteral("opened")).toUtf8()
                     + "'\nexit " + QByteArray::number(exitStatus) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
    }
    ~StandInXdgOpen() { qputenv("PATH", m_oldPath); }
    StandInXdgOpen(const StandInXdgOpen&) = delete;
    StandInXdgOpen& operator=(const StandInXdgOpen&) = delete;

    // The URLs the stand-in has been run with, in order.
    QList<QUrl> opened() const
    {
        QFile file(m_dir.filePath(QStringLiteral("opened")));
        QList<QUrl> urls;
        if (!file.open(QIODevice::ReadOnly))
            return urls;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                urls << QUrl(QString::fromUtf8(line));
        }
        return urls;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

} // namespace tessaly::test
