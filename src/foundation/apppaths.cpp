// Where the program lives: its folder, its name and the user's configuration folder.
#include "foundation/general.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace General {

namespace {

// The running executable's full path: Qt's view when an application object exists, else the
// kernel's link.
QString ExecutablePath()
{
    if (QCoreApplication::instance() != nullptr) {
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty())
            return path;
    }
    const QString link = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return link;
}

std::string ToBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

std::string ExecutableFolder()
{
    const QString path = ExecutablePath();
    if (!path.isEmpty())
        return ToBytes(QFileInfo(path).absolutePath());
    // No way to find the executable: use the configuration folder rather than the working
    // directory, so that nothing is resolved against wherever the program was started.
    return UserConfigFolder();
}

std::string ProgramName()
{
    const QString path = ExecutablePath();
    QString name = path.isEmpty() ? QString() : QFileInfo(path).completeBaseName();
    if (name.isEmpty() && QCoreApplication::instance() != nullptr)
        name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("program");
    return ToBytes(name);
}

std::string UserConfigFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config");
    if (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    return ToBytes(folder);
}

} // namespace General
