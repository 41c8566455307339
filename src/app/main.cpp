// The program's entry point.
#include "app/fontwarmup.h"
#include "app/mdimain.h"
#include "link/ui/formsocketdialog.h"
#include "platform/widgetbusypointer.h"
#include "platform/widgetapplication.h"
#include "platform/widgetdialogs.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    // The font configuration is read while the application object is made.
    const FontWarmUp fontWarmUp;
    Platform::WidgetApplication app(argc, argv);
    ConfigureApplication();
    Platform::InstallWidgetDialogs();
    Platform::InstallWidgetBusyPointer();
    LinkUi::InstallSocketDialog();

    // The command line as one text after the program's name.
    QStringList words = QCoreApplication::arguments();
    if (!words.isEmpty())
        words.removeFirst();
    Main(words.join(' ').toLocal8Bit().toStdString());
    return QApplication::exec();
}
