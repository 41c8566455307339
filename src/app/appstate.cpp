/*
 * Builds paths beside the executable; the current folder stands in while no application object
 * exists.
 */
#include "app/appstate.h"

#include <QCoreApplication>
#include <QDir>

namespace AppState {

std::string ProgramFolder()
{
    if (QCoreApplication::instance() == nullptr)
        return QDir::currentPath().toLocal8Bit().toStdString();
    return QCoreApplication::applicationDirPath().toLocal8Bit().toStdString();
}

std::string InProgramFolder(const std::string& fileName)
{
    std::string folder = ProgramFolder();
    // A root folder already ends in a slash and gets no second one.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + fileName;
}

} // namespace AppState
