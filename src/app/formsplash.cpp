/*
 * Runs a modal window that ends on a timer, a click or a key. Form_Load starts the timer, and each
 * of these events reaches Unload, which calls done; done runs Form_Unload before QDialog ends the
 * modal display. Presses and keys on the child widgets come in through eventFilter and join the
 * same handlers. The loaded flag ties Form_Unload to Form_Load, so the clean-up runs once for a
 * load however often done is called.
 */
#include "app/formsplash.h"

#include "foundation/ui/keys.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

formSplash::formSplash(QWidget* parent) : ModalForm(parent)
{
    setObjectName("formSplash");
    setWindowTitle("Splash Screen");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    frameSplash = new QFrame(this);
    frameSplash->setObjectName("frameSplash");
    frameSplash->setFrameShape(QFrame::Box);
    frameSplash->setFrameShadow(QFrame::Sunken);

    imageSplash = new QLabel(frameSplash);
    imageSplash->setObjectName("imageSplash");
    imageSplash->setPixmap(VersionPicture(96));
    labels = VersionLabels::Create(frameSplash);

    auto* text = new QVBoxLayout;
    text->addWidget(labels.labelTitle);
    text->addWidget(labels.labelRevision);
    text->addWidget(labels.labelPartNumber);
    text->addStretch();
    text->addWidget(labels.labelCopyright);
    text->addWidget(labels.labelCompanyName);
    auto* inner = new QHBoxLayout(frameSplash);
    inner->addWidget(imageSplash, 0, Qt::AlignTop);
    inner->addSpacing(16);
    inner->addLayout(text, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frameSplash);

    for (QWidget* w : {static_cast<QWidget*>(frameSplash), static_cast<QWidget*>(imageSplash),
                       static_cast<QWidget*>(labels.labelTitle),
                       static_cast<QWidget*>(labels.labelRevision),
                       static_cast<QWidget*>(labels.labelPartNumber),
                       static_cast<QWidget*>(labels.labelCopyright),
                       static_cast<QWidget*>(labels.labelCompanyName)})
        w->installEventFilter(this);

    timerSplash = new QTimer(this);
    timerSplash->setObjectName("timerSplash");
    // Only the interval is set here; the count starts in Form_Load, with the showing and not with
    // the construction.
    timerSplash->setInterval(SplashInterval);
    connect(timerSplash, &QTimer::timeout, this, [this] { timerSplash_Timer(); });
}

formSplash::~formSplash() = default;




void formSplash::Form_Load()
{
    labels.Fill();
    loaded = true;
    timerSplash->start();
}

void formSplash::Form_Unload()
{
    // A QTimer repeats unless made single-shot, so left running it would call Unload again every
    // 3000 ms after the close.
    timerSplash->stop();
    loaded = false;
}

void formSplash::Form_Click()
{
    Unload();
}

void formSplash::Form_KeyDown(int& /*keyCode*/, int shift)
{
    // A key pressed together with Shift, Ctrl or Alt is ignored.
    if (shift == 0)
        Unload();
}

void formSplash::timerSplash_Timer()
{
    Unload();
}

void formSplash::Unload()
{
    done(QDialog::Accepted);
}

void formSplash::done(int result)
{
    if (loaded)
        Form_Unload();
    QDialog::done(result);
}

bool formSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        Form_Click();
        // Returning true ends the delivery; a press the child ignored would otherwise pass up to
        // its parent and run Form_Click again.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void formSplash::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own key handling is bypassed, so Escape and Enter follow the same rule as other
    // keys: Shift+Enter leaves the window open.
    int keyCode = KeyCodes::KeyCodeOf(*event);
    Form_KeyDown(keyCode, KeyCodes::ShiftStateOf(event->modifiers()));
    event->accept();
}

void formSplash::mousePressEvent(QMouseEvent* event)
{
    Form_Click();
    event->accept();
}
