#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// Runs a program of the build as another user of the machine (through
// setpriv), as a test that acts as two users needs to. The build may lie
// where that user may not enter (a clone in a folder only its owner may
// enter, root's home folder), so what is run is copied first into a folder
// of the test's own that the user may enter: the program, the libraries it
// loads from beside itself (the build's) or from folders the user cannot
// reach, and the files its environment
// names (the sanitizers' suppressions). Where no such folder can be had,
// ready() is false and why() says why, for the test to skip with.
class OtherUserProgram
{
public:
    // Copies `program` into `folder` (made, and opened to everyone to
    // enter and read), which must lie where everyone may enter.
    OtherUserProgram(const QString &program, const QString &folder)
        : m_folder(QDir::cleanPath(folder))
    {
        m_why = prepared(program);
        m_ready = m_why.isEmpty();
    }

    bool ready() const { return m_ready; }
    QString why() const { return m_why; }

    // Starts the copy as the user `user` of the group `group`, with the
    // supplementary groups `groups` (none: none at all), under the umask
    // `mask`, with `args`; its working folder is the copy's folder.
    void start(QProcess &p, uint user, uint group, const QStringList &groups, int mask, const QStringList &args) const
    {
        QStringList as{QStringLiteral("--reuid"), QString::number(user), QStringLiteral("--regid"),
                       QString::number(group)};
        as << (groups.isEmpty() ? QStringList{QStringLiteral("--clear-groups")}
                                : QStringList{QStringLiteral("--groups"), groups.join(u',')});
        p.setProcessEnvironment(m_environment);
        p.setWorkingDirectory(m_folder);
        p.start(QStringLiteral("setpriv"),
                as
                    + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                  QStringLiteral("umask %1 && exec \"$0\" \"$@\"").arg(mask, 3, 8, QChar(u'0')),
                                  m_program}
                    + args);
    }

private:
    // Copies what is run; why it cannot be, or empty.
    QString prepared(const QString &program)
    {
        if (!QDir().mkpath(m_folder) || !QFile::setPermissions(m_folder, Everyone | QFile::ExeOther))
            return QStringLiteral("%1 cannot be made").arg(m_folder);
        if (const QString shut = shutFolder(m_folder); !shut.isEmpty())
            return QStringLiteral("no folder of the test's own can be reached by another user: %1 may not be "
                                  "entered by everyone")
                .arg(shut);
        m_program = copied(program);
        if (m_program.isEmpty())
            return QStringLiteral("%1 cannot be copied into %2").arg(program, m_folder);
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {program});
        if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
            return QStringLiteral("the libraries of %1 cannot be listed (ldd)").arg(program);
        static const QRegularExpression library(QStringLiteral("=> (/\\S+)"));
        for (const QString &line : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(u'\n')) {
            const QRegularExpressionMatch m = library.match(line);
            // The build's own libraries go with the program (it finds them
            // beside itself), and any other the user cannot reach.
            const bool needed = m.hasMatch()
                                && (QFileInfo(m.captured(1)).absolutePath() == QFileInfo(program).absolutePath()
                                    || !shutFolder(m.captured(1)).isEmpty());
            if (needed && copied(m.captured(1)).isEmpty())
                return QStringLiteral("%1 cannot be copied into %2").arg(m.captured(1), m_folder);
        }
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("LD_LIBRARY_PATH"), m_folder);
        for (const QString &key : m_environment.keys()) {
            if (!key.endsWith(QLatin1String("SAN_OPTIONS")))
                continue;
            QStringList options = m_environment.value(key).split(u':');
            for (QString &option : options) {
                if (option.startsWith(QLatin1String("suppressions=")))
                    option = QStringLiteral("suppressions=") + copied(option.mid(13));
            }
            m_environment.insert(key, options.join(u':'));
        }
        return {};
    }

    static constexpr QFile::Permissions Everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther;

    // The first folder on the way to `path` that not everyone may enter, or
    // `path` itself where not everyone may read it; empty where everyone may.
    static QString shutFolder(const QString &path)
    {
        QString at = QFileInfo(path).absoluteFilePath();
        struct stat st = {};
        if (::stat(QFile::encodeName(at).constData(), &st) != 0 || !(st.st_mode & S_IROTH))
            return at;
        while (at != u"/") {
            at = QFileInfo(at).absolutePath();
            if (::stat(QFile::encodeName(at).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
                return at;
        }
        return {};
    }

    // `file` copied into the folder, readable (and, as it was, runnable) by
    // everyone; empty where it cannot be.
    QString copied(const QString &file) const
    {
        const QString copy = m_folder + u'/' + QFileInfo(file).fileName();
        QFile::remove(copy);
        if (!QFile::copy(file, copy))
            return {};
        const bool runnable = QFileInfo(file).isExecutable();
        QFile::setPermissions(
            copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther
                      | (runnable ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther : QFile::Permissions()));
        return copy;
    }

    QString m_folder;
    QString m_program;
    QProcessEnvironment m_environment;
    bool m_ready = false;
    QString m_why;
};
