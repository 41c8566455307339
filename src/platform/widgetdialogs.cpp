#include "platform/widgetdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

namespace Platform {
namespace {

QString Text(const std::string& bytes)
{
    QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString PathText(const std::string& bytes)
{
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string PathBytes(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QMessageBox::Icon ToQtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ToQtButton(MsgResult result)
{
    switch (result) {
    case MsgResult::OK:
        return QMessageBox::Ok;
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Abort:
        return QMessageBox::Abort;
    case MsgResult::Retry:
        return QMessageBox::Retry;
    case MsgResult::Ignore:
        return QMessageBox::Ignore;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QWidget* DialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The modal windows of the program's own open now (ExecModalWindow), innermost last.
std::vector<QPointer<QDialog>>& OpenModalWindows()
{
    static std::vector<QPointer<QDialog>> windows;
    return windows;
}

// Keeps a box of the program's own (a message box, an input box, the file dialog) out of the
// operator's way until he aims at it. The box is shown without activation and takes no focus; where the window system activates it all the same
// (one that activates every window shown), the activation goes back to the window that had it,
// so the window in front keeps its focus and every key. A mouse button pressed on the box is the
// operator's aim: from then on the box takes the focus and its keys as any box.
class OwnWorkBoxGuard final : public QObject {
public:
    explicit OwnWorkBoxGuard(QDialog& box) : box_(box), front_(QApplication::activeWindow())
    {
        box_.setWindowModality(Qt::NonModal);
        box_.setAttribute(Qt::WA_ShowWithoutActivating);
        box_.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        qApp->installEventFilter(this);
    }
    // Answered: the window that had the keys gets them back (after the box's own activation,
    // should the window system not have given it yet), unless the operator has gone to another
    // window meanwhile.
    ~OwnWorkBoxGuard() override
    {
        qApp->removeEventFilter(this);
        const QWidget* active = QApplication::activeWindow();
        if (!front_.isNull() && front_->isVisible() && (aimed_ || active == nullptr || active == &box_))
            front_->activateWindow();
    }
    OwnWorkBoxGuard(const OwnWorkBoxGuard&) = delete;
    OwnWorkBoxGuard& operator=(const OwnWorkBoxGuard&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (aimed_ || watched == nullptr || !watched->isWidgetType())
            return false;
        const auto* widget = static_cast<const QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            if (widget == &box_ || box_.isAncestorOf(widget))
                TakeAim();
            break;
        case QEvent::WindowActivate:
            if (widget == &box_)
                GiveActivationBack();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void TakeAim()
    {
        aimed_ = true;
        if (QWindow* window = box_.windowHandle())
            window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        box_.activateWindow();
    }

    // From the event loop: the activation is being delivered now.
    void GiveActivationBack()
    {
        QTimer::singleShot(0, this, [this] {
            if (aimed_ || front_.isNull() || !front_->isVisible() || QApplication::activeWindow() != &box_)
                return;
            front_->activateWindow();
        });
    }

    QDialog& box_;
    QPointer<QWidget> front_;
    bool aimed_ = false;
};

// Shows a box as its origin asks and returns its result once it is answered: modal, with the
// keys, for the operator's own act; shown without his keys for the program's own work, waiting
// here (events go on) until an act aimed at it answers it.
int ShowAsAsked(QDialog& box, Origin origin)
{
    if (origin != Origin::OwnWork)
        return box.exec();
    const OwnWorkBoxGuard guard(box);
    QEventLoop waiting;
    QObject::connect(&box, &QDialog::finished, &waiting, &QEventLoop::quit);
    box.show();
    if (box.isVisible())
        waiting.exec();
    return box.result();
}

// A trailing "(...)" of a description, which Qt would otherwise read as the patterns.
QString WithoutPatternSuffix(QString description)
{
    description = description.trimmed();
    if (description.endsWith(QLatin1Char(')'))) {
        const auto open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            description = description.left(open).trimmed();
    }
    return description;
}

} // namespace

QString QtNameFilters(const std::string& filter)
{
    QStringList filters;
    for (const auto& entry : ParseFileFilter(filter)) {
        QStringList patterns;
        for (const auto& pattern : entry.patterns)
            patterns << (pattern == "*.*" ? QStringLiteral("*") : Text(pattern));
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        QString description = WithoutPatternSuffix(Text(entry.description));
        if (description.isEmpty())
            description = patterns.join(QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

MsgResult WidgetDialogService::MsgBox(const MsgBoxRequest& request)
{
    QMessageBox box(DialogParent());
    box.setWindowTitle(Text(request.title));
    // Texts come from files and modems: never interpret them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(Text(request.text));
    box.setIcon(ToQtIcon(request.icon));

    const auto answers = ButtonsOf(request.buttons);
    const MsgResult preferred = DefaultAnswer(request.buttons, request.defaultButton);
    std::vector<std::pair<QAbstractButton*, MsgResult>> buttons;
    for (const MsgResult answer : answers) {
        QPushButton* button = box.addButton(ToQtButton(answer));
        buttons.emplace_back(button, answer);
        if (answer == preferred)
            box.setDefaultButton(button);
        if (answer == MsgResult::Cancel || answers.size() == 1)
            box.setEscapeButton(button);
    }
    if (request.closer != nullptr)
        request.closer->SetCloseAction([&box] { box.done(QDialog::Rejected); });
    const auto answerGiven = [&box, &buttons, &answers, preferred] {
        const QAbstractButton* clicked = box.clickedButton();
        for (const auto& [button, answer] : buttons)
            if (button == clicked)
                return answer;
        // Closed without a button: Cancel where the set has one, else its default.
        for (const MsgResult answer : answers)
            if (answer == MsgResult::Cancel)
                return answer;
        return preferred;
    };
    // A box is answered as the operator answers it: a box waiting for that goes on at once,
    // while this call returns only once the boxes shown meanwhile have.
    QMetaObject::Connection toldAnswer;
    if (request.answered)
        toldAnswer = QObject::connect(&box, &QDialog::finished, &box,
                                      [&request, &answerGiven] { request.answered(answerGiven()); });
    ShowAsAsked(box, request.origin);
    QObject::disconnect(toldAnswer);
    if (request.closer != nullptr)
        request.closer->SetCloseAction({});
    return answerGiven();
}

std::optional<std::string> WidgetDialogService::InputBox(const InputBoxRequest& request)
{
    QInputDialog dialog(DialogParent());
    dialog.setWindowTitle(Text(request.title));
    dialog.setLabelText(Text(request.prompt));
    dialog.setTextValue(Text(request.defaultText));
    if (request.answered)
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&request] { request.answered(); });
    if (ShowAsAsked(dialog, request.origin) != QDialog::Accepted)
        return std::nullopt;
    const QByteArray bytes = dialog.textValue().toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<std::string> WidgetDialogService::FileDialog(const FileDialogRequest& request)
{
    QFileDialog dialog(DialogParent(), Text(request.title), PathText(request.initialFolder));
    const bool save = request.mode == FileDialogMode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!save && request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    const QString filters = QtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        const QStringList list = filters.split(QStringLiteral(";;"));
        dialog.setNameFilters(list);
        const int index = request.filterIndex - 1;
        if (index >= 0 && index < list.size())
            dialog.selectNameFilter(list.at(index));
    }
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(PathText(request.defaultExtension));
    if (!request.fileName.empty())
        dialog.selectFile(PathText(request.fileName));
    // The desktop's own file dialog is not a window of this program's: one of the program's own
    // work is this program's dialog, so that it takes no keys until the operator aims at it.
    if (request.origin == Origin::OwnWork)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (request.answered)
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&request] { request.answered(); });
    if (ShowAsAsked(dialog, request.origin) != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return PathBytes(chosen.constFirst());
}

int ExecModalWindow(QDialog& dialog)
{
    OpenModalWindows().emplace_back(&dialog);
    const std::function<void()> closed = [counted = ModalWindowOpened(), window = QPointer<QDialog>(&dialog)] {
        counted();
        std::erase_if(OpenModalWindows(),
                      [&window](const QPointer<QDialog>& open) { return open.isNull() || open == window; });
    };
    // Closed as the operator closes it, so that a box waiting for that goes on at once, while
    // exec returns only once what ran behind the window has returned.
    const auto connection = QObject::connect(&dialog, &QDialog::finished, &dialog, closed);
    const int result = dialog.exec();
    QObject::disconnect(connection);
    closed();
    return result;
}

int ModalWindowOf(const QObject* receiver)
{
    const auto& windows = OpenModalWindows();
    if (windows.empty())
        return 0;
    for (const QObject* object = receiver; object != nullptr; object = object->parent())
        for (std::size_t place = windows.size(); place-- > 0;)
            if (windows[place].data() == object)
                return static_cast<int>(place + 1);
    return 0;
}

void InstallWidgetDialogs()
{
    static WidgetDialogService service;
    SetDialogService(&service);
}

} // namespace Platform
