/*
 * Shows a modal window for as long as a SocketDialogJob works. Run loads the job, queues its
 * activation and enters the modal loop; the activation runs the job inside that loop and then
 * closes the dialog, after which the job is unloaded. The Cancel button, plain Escape and the
 * close box only ask the job to cancel, and finished_ keeps the window open until the job has
 * returned.
 */
#include "link/ui/formsocketdialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

formSocketDialog::formSocketDialog(SocketDialogJob& job, QWidget* parent)
    : QDialog(parent)
    , job_(job)
    , labelDialog_(new QLabel(QStringLiteral("....."), this))
    , buttonCancel_(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setObjectName(QStringLiteral("formSocketDialog"));
    setWindowTitle(QString());
    setModal(true);
    labelDialog_->setObjectName(QStringLiteral("labelDialog"));
    labelDialog_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labelDialog_->setMinimumWidth(260);
    buttonCancel_->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel_->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelDialog_);
    layout->addWidget(buttonCancel_, 0, Qt::AlignHCenter);

    connect(buttonCancel_, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
    buttonCancel_->installEventFilter(this);
}

void formSocketDialog::Run(const std::string& labelText)
{
    labelDialog_->setText(QString::fromLatin1(labelText.data(), static_cast<qsizetype>(labelText.size())));
    // Cleared for each run, so that a dialog used again waits for its new job.
    finished_ = false;
    Form_Load();
    // The job runs once the dialog is up, inside its modal loop.
    QTimer::singleShot(0, this, [this] { Form_Activate(); });
    exec();
    Form_Unload();
}

void formSocketDialog::Form_Load()
{
    job_.Form_Load();
}

void formSocketDialog::Form_Activate()
{
    if (finished_)
        return;
    job_.Form_Activate();
    finished_ = true;
    done(QDialog::Accepted);
}

void formSocketDialog::buttonCancel_Click()
{
    job_.Cancel();
}

void formSocketDialog::Form_KeyDown(int keyCode, Qt::KeyboardModifiers shift)
{
    // Other modifier flags, such as the keypad's, are masked out and do not stop Escape from
    // counting as plain.
    const auto held = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (keyCode == Qt::Key_Escape && held == Qt::NoModifier)
        job_.Cancel();
}

void formSocketDialog::Form_Unload()
{
    job_.Form_Unload();
}

bool formSocketDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            Form_KeyDown(key->key(), key->modifiers());
            // Escape with Shift, Ctrl or Alt cancels nothing, yet it is kept from the watched
            // button as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void formSocketDialog::keyPressEvent(QKeyEvent* event)
{
    Form_KeyDown(event->key(), event->modifiers());
    if (event->key() == Qt::Key_Escape)
        event->accept(); // the dialog closes itself when its job is done, not on Escape
    else
        QDialog::keyPressEvent(event);
}

void formSocketDialog::closeEvent(QCloseEvent* event)
{
    if (!finished_) {
        // Closing the window while it waits is a cancel; it closes when the job returns.
        job_.Cancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void formSocketDialog::reject()
{
    // Passing this on early would end exec, and Run would unload the job while it is still
    // working.
    if (!finished_) {
        job_.Cancel();
        return;
    }
    QDialog::reject();
}

namespace LinkUi {

void InstallSocketDialog()
{
    // The dialog holds a reference to the job, so the job must live until Run returns.
    SocketDialog::SetPresenter([](SocketDialogJob& job, const std::string& labelText) {
        formSocketDialog dialog(job);
        dialog.Run(labelText);
    });
}

} // namespace LinkUi
